/*
 * Loads the library under test, looks up its exports as function pointers and collects what its
 * callbacks receive. The callbacks are plain functions without a context argument, so the records
 * are static and shared by all instances; each load empties them. RecordCallbacks calls through
 * the pointers that Load fills, so it needs a load that succeeded, and it has to be called again
 * after Reload.
 */
#include "VarnelLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

#include "DynamicLibrary.h"
#include "TestSupport.h"

std::vector<std::string> VarnelLibrary::messages;
std::vector<std::string> VarnelLibrary::queries;
std::optional<std::string> VarnelLibrary::queryAnswer;

void VarnelLibrary::Load()
{
    messages.clear();
    queries.clear();
    queryAnswer.reset();
    const std::string path = TestProgramFolder() + "\\Varnel.dll";
    module_ = LoadDynamicLibrary(path);
    if (!module_) {
        ADD_FAILURE() << "cannot load " << path;
        return;
    }
    Install = FindExportAs<TInstallProc>(module_.get(), InstallExportName);
    UnInstall = FindExportAs<TUnInstallProc>(module_.get(), UnInstallExportName);
    ErrorStr = FindExportAs<TErrorStrProc>(module_.get(), ErrorStrExportName);
    SetMsgProc = FindExportAs<TSetMsgProcProc>(module_.get(), SetMsgProcExportName);
    SetQueryProc = FindExportAs<TSetQueryProcProc>(module_.get(), SetQueryProcExportName);
    RunResult = FindExportAs<TRunResultProc>(module_.get(), RunResultExportName);
    SetRunOptions = FindExportAs<TSetRunOptionsProc>(module_.get(), SetRunOptionsExportName);
}

void VarnelLibrary::Reload()
{
    // The old module goes first: loading while it is still held would only count it again.
    module_.reset();
    // Load returns early when the library cannot be loaded; without these resets the pointers
    // would then still lead into the unloaded module.
    Install = nullptr;
    UnInstall = nullptr;
    ErrorStr = nullptr;
    SetMsgProc = nullptr;
    SetQueryProc = nullptr;
    RunResult = nullptr;
    SetRunOptions = nullptr;
    Load();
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
    // The proposal is recorded before an answer overwrites the buffer.
    queries.emplace_back(buffer);
    if (queryAnswer) {
        std::memcpy(buffer, queryAnswer->data(), queryAnswer->size());
        buffer[queryAnswer->size()] = '\0';
    }
}
