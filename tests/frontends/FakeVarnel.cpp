// A stand-in for Varnel.dll with the same exports, for testing the front ends alone. Its
// "script" is a list of commands, one a line, that say what the run does:
//   message TEXT        report TEXT through the message callback
//   arguments           report the strings the run received
//   query PROPOSAL      ask through the query callback, then report "Chosen: [FOLDER]"; a stop
//                       asked for meanwhile ends the run as the library does
//   wait-for-stop       report "Waiting", then wait (at most 30 seconds) until the front end asks
//                       the run to stop, and end it as the library does; report "Not stopped"
//                       when it does not
//   uninstaller FOLDER  write "uninstall script" to FOLDER\UnInstall.xml and copy this library
//                       to FOLDER\Varnel.dll, as a run that leaves an uninstaller behind does
//   fail [TEXT]         end the run with a false result and TEXT as the error text
//   load NAME           load the library NAME the ordinary way, and report "Loaded NAME" or
//                       "Cannot load NAME"
//   security            report "Folder security: SDDL" for the folder this library lies in
//                       (owner and access list)
//   rendezvous FOLDER   leave a file of this process in FOLDER and wait (at most 30 seconds) until
//                       another process has left one too; report "Met" or "Alone"
//   remove-script       delete the script, as a successful uninstall run does
//   end CODE            end this process at once with exit code CODE, as a kill from outside
//                       does
//   result CODE         the run's result code, which RunResult gives afterwards
//   options             report "Options N" with the options SetRunOptions gave
// A script that cannot be opened fails with "Cannot open file %s".
#define VARNEL_BUILDING_LIBRARY
#include "VarnelImports.h"

#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <fstream>
#include <string>

#include "UniqueHandle.h"

namespace {
TMsgProc MsgProc = nullptr;
TQueryProc QueryProc = nullptr;
std::string ErrorText;
int32_t ResultCode = 0;
// Set by the front end's thread and, to stop a run, by its console control handler's thread.
std::atomic<uint32_t> Options{0};

bool StopAsked() { return (Options.load() & VarnelOptionStop) != 0; }

bool WaitForStop()
{
    for (int waited = 0; waited < 300 && !StopAsked(); ++waited) Sleep(100);
    return StopAsked();
}

void Report(const std::string& text)
{
    if (MsgProc) MsgProc(text.c_str());
}

std::string Shown(const char* text) { return text ? "[" + std::string(text) + "]" : "null"; }

std::string OwnFileName()
{
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<const char*>(&Report), &self);
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
    return std::string(path, length);
}

void LeaveUninstaller(const std::string& folder)
{
    std::ofstream(folder + "\\UnInstall.xml", std::ios::binary) << "uninstall script";
    CopyFileA(OwnFileName().c_str(), (folder + "\\Varnel.dll").c_str(), FALSE);
}

void Query(const std::string& proposal)
{
    char buffer[VarnelQueryBufferSize] = {};
    proposal.copy(buffer, VarnelQueryBufferSize - 1);
    if (QueryProc) QueryProc(buffer);
    if (StopAsked()) return;
    Report("Chosen: [" + std::string(buffer) + "]");
}

std::string OwnFolderSecurity()
{
    std::string folder = OwnFileName();
    folder.erase(folder.find_last_of('\\'));
    DWORD size = 0;
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    GetFileSecurityA(folder.c_str(), parts, nullptr, 0, &size);
    std::string descriptor(size, '\0');
    char* text = nullptr;
    if (!GetFileSecurityA(folder.c_str(), parts, descriptor.data(), size, &size) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1, parts, &text, nullptr))
        return "unreadable";
    const UniqueLocalMemory owned(text);
    return text;
}

int ArrivedCount(const std::string& folder)
{
    int count = 0;
    WIN32_FIND_DATAA entry;
    const UniqueFind find(FindFirstFileA((folder + "\\arrived-*").c_str(), &entry));
    if (!find) return 0;
    do ++count; while (FindNextFileA(find.get(), &entry));
    return count;
}

bool Rendezvous(const std::string& folder)
{
    std::ofstream(folder + "\\arrived-" + std::to_string(GetCurrentProcessId()));
    for (int waited = 0; waited < 300; ++waited) {
        if (ArrivedCount(folder) >= 2) return true;
        Sleep(100);
    }
    return false;
}

VarnelBool Run(const char* scriptFile, const char* dataFile, const char* installPath)
{
    std::ifstream script(scriptFile ? scriptFile : "", std::ios::binary);
    if (!script) {
        ErrorText = "Cannot open file " + std::string(scriptFile ? scriptFile : "");
        return VarnelFalse;
    }
    bool removeScript = false;
    ResultCode = 0;
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string command = line.substr(0, line.find(' '));
        const std::string argument = line.size() > command.size() ? line.substr(command.size() + 1) : "";
        if (command == "message") Report(argument);
        if (command == "arguments")
            Report("Script " + Shown(scriptFile) + " data " + Shown(dataFile) + " path " + Shown(installPath));
        if (command == "query") Query(argument);
        if (command == "wait-for-stop") {
            Report("Waiting");
            if (!WaitForStop()) Report("Not stopped");
        }
        if ((command == "query" || command == "wait-for-stop") && StopAsked()) {
            ErrorText = VarnelStoppedText;
            return VarnelFalse;
        }
        if (command == "uninstaller") LeaveUninstaller(argument);
        if (command == "load") {
            const UniqueModule library(LoadLibraryA(argument.c_str()));
            Report((library ? "Loaded " : "Cannot load ") + argument);
        }
        if (command == "security") Report("Folder security: " + OwnFolderSecurity());
        if (command == "rendezvous") Report(Rendezvous(argument) ? "Met" : "Alone");
        if (command == "remove-script") removeScript = true;
        if (command == "end") TerminateProcess(GetCurrentProcess(), std::stoul(argument));
        if (command == "result") ResultCode = std::stoi(argument);
        if (command == "options") Report("Options " + std::to_string(Options.load()));
        if (command == "fail") {
            ErrorText = argument;
            return VarnelFalse;
        }
    }
    script.close();  // the script cannot be deleted while it is open
    if (removeScript) DeleteFileA(scriptFile);
    return VarnelTrue;
}
}

extern "C" {

VARNEL_API VarnelBool VARNEL_CALL Install(const char* scriptFile, const char* dataFile, const char* installPath)
{
    return Run(scriptFile, dataFile, installPath);
}

VARNEL_API VarnelBool VARNEL_CALL UnInstall(const char* scriptFile) { return Run(scriptFile, nullptr, nullptr); }

VARNEL_API const char* VARNEL_CALL ErrorStr() { return ErrorText.c_str(); }

VARNEL_API void VARNEL_CALL SetMsgProc(TMsgProc proc) { MsgProc = proc; }

VARNEL_API void VARNEL_CALL SetQueryProc(TQueryProc proc) { QueryProc = proc; }

VARNEL_API int32_t VARNEL_CALL RunResult() { return ResultCode; }

VARNEL_API void VARNEL_CALL SetRunOptions(uint32_t options) { Options.store(options); }

}  // extern "C"
