#include "FrontEnd.h"

#include <windows.h>

#include <vector>

const char* const SBannerMaker = "Made with the Varnel installer kit";
const char* const SBannerRule = "===============================";
const char* const SPressReturn = "Press return to exit";

std::string ExtractFolder(const std::string& path)
{
    const std::string::size_type backslash = path.find_last_of('\\');
    if (backslash == std::string::npos) return path;
    return path.substr(0, backslash + 1);
}

std::string ProgramFileName()
{
    // GetModuleFileNameA cuts the path to the buffer without saying so except through the
    // length, so the buffer grows until the path fits with room to spare.
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

void WriteBanner(const std::string& title)
{
    TConsole& console = StandardConsole();
    console.WriteLine(title);
    console.WriteLine(SBannerMaker);
    console.WriteLine(SBannerRule);
    console.WriteLine();
}

void VARNEL_CALL ConsoleMessage(const char* text)
{
    try {
        StandardConsole().WriteLine(text ? text : "");
    } catch (const EInOutError& error) {
        StopOnInOutError(error);
    }
}

void WaitForReturn()
{
    TConsole& console = StandardConsole();
    console.WriteLine();
    console.Write(SPressReturn);
    console.ReadLine();
}

void ReportInOutError(const EInOutError& error)
{
    const std::string line =
        "I/O error " + std::to_string(error.ErrorCode()) + ": " + error.Message() + "\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void StopOnInOutError(const EInOutError& error)
{
    ReportInOutError(error);
    ExitProcess(error.ErrorCode());
}
