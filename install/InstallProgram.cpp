#include "InstallProgram.h"

#include <cstring>

#include "Console.h"
#include "Format.h"
#include "FrontEnd.h"
#include "Resource.h"

const char* const SInstallTitle = "Pakvane Install Program v2";
const char* const SLibraryAbsent = "Installation library not present";
const char* const SDataAbsent = "No files to install are present";
const char* const SScriptAbsent = "No installation information found";
const char* const SCannotLoadLibrary = "Can't load installation DLL";
const char* const SCannotCallLibrary = "Can't call into installation DLL";

namespace {
const char* const SFatalPrefix = "INSTALL FAILED: ";
const char* const SSuccess = "Success";
const char* const SInstallFailedPrefix = "Install failed: ";
const char* const SQueryLine1 = "Please enter the path where program is to be installed";
const char* const SQueryLine2 = "or press return to accept the following path:";

// The longest answer taken at the folder prompt; the query buffer holds 260 characters.
constexpr std::size_t MaxAnswerLength = 255;

// GetProcAddress hands out a generic function pointer; the entry point's real type is known
// only by its name. The detour through void* keeps the compiler's cast check quiet.
template <typename Entry>
Entry EntryPoint(HMODULE library, const char* name)
{
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

[[noreturn]] void RaiseFileError(const char* format, const std::string& fileName, DWORD errorCode)
{
    throw EInOutError(FormatText(format, {fileName}), errorCode);
}

// Writes Size bytes to a new file, replacing any file of that name, in one write.
void WriteNewFile(const std::string& fileName, const void* data, DWORD size)
{
    UniqueFile file(CreateFileA(fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) RaiseFileError("Cannot create file %s", fileName, GetLastError());
    DWORD written = 0;
    if (!WriteFile(file.get(), data, size, &written, nullptr))
        RaiseFileError("Cannot write file %s", fileName, GetLastError());
    if (written != size) RaiseFileError("Cannot write file %s", fileName, ShortWriteErrorCode);
    if (!CloseHandle(file.release())) RaiseFileError("Cannot close file %s", fileName, GetLastError());
}

// A date long before any run: an extracted script carries it, so that a script written
// over it by the run can be told apart even when both writes fall in the same clock tick.
FILETIME ExtractionStamp()
{
    SYSTEMTIME stamp{};
    stamp.wYear = 1980;
    stamp.wMonth = 1;
    stamp.wDay = 2;
    stamp.wHour = 12;
    FILETIME time{};
    SystemTimeToFileTime(&stamp, &time);
    return time;
}

// The file's last-write time; zero when it cannot be read (the file is gone).
FILETIME LastWriteTime(const std::string& fileName)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(fileName.c_str(), GetFileExInfoStandard, &data)) return FILETIME{};
    return data.ftLastWriteTime;
}
}

int TInstallProgram::Run(const std::string& installPath)
{
    WriteBanner(SInstallTitle);
    SetPaths(ProgramFileName());
    if (!ExtractResource(LibraryResourceId, LibraryPath)) return FatalError(SLibraryAbsent);
    if (!ExtractResource(DataResourceId, DataPath)) return FatalError(SDataAbsent);
    if (!ExtractResource(ScriptResourceId, ScriptPath)) return FatalError(SScriptAbsent);
    StampExtractedScript();
    if (const char* failure = BindLibrary(LibraryPath)) return FatalError(failure);
    SetMsgProc(ConsoleMessage);
    SetQueryProc(ConsoleQueryPath);
    ReportOutcome(Install(ScriptPath.c_str(), DataPath.c_str(), installPath.c_str()));
    UnloadLibrary();
    DeleteExtractedFiles();
    WaitForReturn();
    return 0;
}

void TInstallProgram::SetPaths(const std::string& programFileName)
{
    const std::string folder = ExtractFolder(programFileName);
    LibraryPath = folder + "Varnel.dll";
    ScriptPath = folder + "UnInstall.xml";
    DataPath = folder + "Install.xml";
}

bool TInstallProgram::ExtractResource(int id, const std::string& fileName)
{
    const std::optional<TResourceBytes> resource = FindProgramResource(id);
    if (!resource) return false;
    WriteNewFile(fileName, resource->Data, resource->Size);
    return true;
}

const char* TInstallProgram::BindLibrary(const std::string& path)
{
    library_.reset(LoadLibraryA(path.c_str()));
    if (!library_) return SCannotLoadLibrary;
    Install = EntryPoint<TInstallProc>(library_.get(), "Install");
    SetMsgProc = EntryPoint<TSetMsgProcProc>(library_.get(), "SetMsgProc");
    SetQueryProc = EntryPoint<TSetQueryProcProc>(library_.get(), "SetQueryProc");
    ErrorStr = EntryPoint<TErrorStrProc>(library_.get(), "ErrorStr");
    if (!Install || !SetMsgProc || !SetQueryProc || !ErrorStr) return SCannotCallLibrary;
    return nullptr;
}

void TInstallProgram::UnloadLibrary()
{
    Install = nullptr;
    SetMsgProc = nullptr;
    SetQueryProc = nullptr;
    ErrorStr = nullptr;
    library_.reset();
}

int TInstallProgram::FatalError(const std::string& text)
{
    UnloadLibrary();
    TConsole& console = StandardConsole();
    console.WriteLine(SFatalPrefix + text);
    console.WriteLine(SPressReturn);
    console.ReadLine();
    return 0;
}

void TInstallProgram::ReportOutcome(VarnelBool result)
{
    if (result != 0) {
        StandardConsole().WriteLine(SSuccess);
        return;
    }
    const char* error = ErrorStr();
    StandardConsole().WriteLine(SInstallFailedPrefix + std::string(error ? error : ""));
}

// When the installation folder is the program's own folder, the run writes the uninstall script
// over the extracted script (and its library copy is the extracted library itself). Those two
// files then belong to the installation and must stay. The stamp makes the run's write visible:
// whatever the run writes gets the current time, never the old stamp.
void TInstallProgram::StampExtractedScript()
{
    const FILETIME stamp = ExtractionStamp();
    UniqueFile file(CreateFileA(ScriptPath.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file) SetFileTime(file.get(), nullptr, nullptr, &stamp);
    file.reset();
    // Compared with what the file system kept, not with the stamp itself: a file system may
    // round the time, or refuse the stamp, and the comparison must still hold.
    extractedScriptTime_ = LastWriteTime(ScriptPath);
}

bool TInstallProgram::ScriptReplacedByRun() const
{
    const FILETIME now = LastWriteTime(ScriptPath);
    const bool exists = now.dwLowDateTime != 0 || now.dwHighDateTime != 0;
    return exists && CompareFileTime(&now, &extractedScriptTime_) != 0;
}

void TInstallProgram::DeleteExtractedFiles()
{
    const bool keepUninstaller = ScriptReplacedByRun();
    if (!keepUninstaller) DeleteFileA(LibraryPath.c_str());
    if (!keepUninstaller) DeleteFileA(ScriptPath.c_str());
    DeleteFileA(DataPath.c_str());
}

void VARNEL_CALL ConsoleQueryPath(char* buffer)
{
    try {
        TConsole& console = StandardConsole();
        console.WriteLine(SQueryLine1);
        console.WriteLine(SQueryLine2);
        console.WriteLine(buffer);
        const std::string answer = console.ReadLine(MaxAnswerLength);
        if (answer.empty()) return;
        std::memcpy(buffer, answer.data(), answer.size());
        buffer[answer.size()] = '\0';
    } catch (const EInOutError& error) {
        StopOnInOutError(error);
    }
}
