#include "VarnelLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

#include "TestSupport.h"

std::vector<std::string> VarnelLibrary::messages;
std::vector<std::string> VarnelLibrary::queries;
std::optional<std::string> VarnelLibrary::queryAnswer;

namespace {

template <typename Proc>
Proc Bind(HMODULE module, const char* name)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

VarnelLibrary::VarnelLibrary()
{
    messages.clear();
    queries.clear();
    queryAnswer.reset();
    const std::string path = TestProgramFolder() + "\\Varnel.dll";
    module_ = LoadLibraryA(path.c_str());
    if (!module_) {
        ADD_FAILURE() << "cannot load " << path;
        return;
    }
    Install = Bind<TInstallProc>(module_, "Install");
    UnInstall = Bind<TUnInstallProc>(module_, "UnInstall");
    ErrorStr = Bind<TErrorStrProc>(module_, "ErrorStr");
    SetMsgProc = Bind<TSetMsgProcProc>(module_, "SetMsgProc");
    SetQueryProc = Bind<TSetQueryProcProc>(module_, "SetQueryProc");
}

VarnelLibrary::~VarnelLibrary()
{
    if (module_)
        FreeLibrary(module_);
}

void VarnelLibrary::RecordCallbacks()
{
    SetMsgProc(RecordMessage);
    SetQueryProc(AnswerQuery);
}

void VARNEL_CALL VarnelLibrary::RecordMessage(const char* text)
{
    messages.emplace_back(text);
}

void VARNEL_CALL VarnelLibrary::AnswerQuery(char* buffer)
{
    queries.emplace_back(buffer);
    if (queryAnswer) {
        std::memcpy(buffer, queryAnswer->data(), queryAnswer->size());
        buffer[queryAnswer->size()] = '\0';
    }
}

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const std::string& name)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return std::nullopt;
    char data[1024];
    DWORD size = sizeof data - 1;
    DWORD type = 0;
    LONG result = RegQueryValueExA(handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(handle);
    if (result != ERROR_SUCCESS || type != REG_SZ)
        return std::nullopt;
    data[size] = '\0';
    return std::string(data);
}

bool RegistryKeyExists(HKEY root, const std::string& key)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
        return false;
    RegCloseKey(handle);
    return true;
}

std::optional<uint32_t> ReadRegistryDword(HKEY root, const std::string& key, const std::string& name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueA(root, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}
