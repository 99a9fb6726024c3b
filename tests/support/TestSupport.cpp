/*
 * Gives each test a folder of its own, together with whole-file access, sorted listings, polling
 * and the test program's own path. A scratch folder's name is built from the program and the
 * running test, so its constructor clears what an earlier run left before creating it anew.
 * Removal goes through one recursive wide-character routine that reports no failures.
 */
#include "TestSupport.h"

#include <algorithm>

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "ProgramRun.h"
#include "UniqueHandle.h"

namespace {
std::string CurrentTestName()
{
    // Outside a running test, as in suite-wide set-up, there is no current test and the name is
    // "global".
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "global";
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// Test paths are plain ASCII, so a byte-wise widening is exact. An absolute path takes the
// "\\?\" prefix, which lifts the MAX_PATH limit, so that a faulty run's over-long paths can go too.
std::wstring LongPath(const std::string& path)
{
    const std::wstring wide(path.begin(), path.end());
    // The prefix is valid only before a full path, so "C:\a" takes it and "a\b" stays as it is.
    const bool absolute = path.size() > 2 && path[1] == ':' && path[2] == '\\';
    return absolute ? L"\\\\?\\" + wide : wide;
}

void RemoveTreeWide(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // A read-only entry would refuse deletion. The tests below use the attributes read before this
    // change.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    // A link to a folder goes alone: what it points to is not the test's.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        WIN32_FIND_DATAW entry;
        UniqueFind find(FindFirstFileW((path + L"\\*").c_str(), &entry));
        if (find) {
            do {
                const std::wstring name = entry.cFileName;
                if (name != L"." && name != L"..") RemoveTreeWide(path + L"\\" + name);
            } while (FindNextFileW(find.get(), &entry));
        }
    }
    // Only an empty folder can be removed, so its children go first, and the search handle is
    // closed by the end of its block above.
    RemoveDirectoryW(path.c_str());
}

std::string TestProgramPath()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, length);
}
}

ScratchFolder::ScratchFolder()
{
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    // The program's name keeps apart the tests of two programs that ctest runs at once.
    path_ = std::string(current) + "\\scratch\\" + TestProgramName() + "." + CurrentTestName();
    // Creating a folder that exists fails, so leftovers go first; the check below then also
    // reports a tree that could not be removed.
    RemoveTree(path_);
    CreateDirectoryA((std::string(current) + "\\scratch").c_str(), nullptr);
    if (!CreateDirectoryA(path_.c_str(), nullptr))
        throw std::runtime_error("cannot create scratch folder " + path_);
}

ScratchFolder::~ScratchFolder() { RemoveTree(path_); }

void ScratchFolder::Empty() const
{
    for (const std::string& name : FolderEntries(path_)) RemoveTree(*this / name);
}

std::string ReadWholeFile(const std::string& path)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) throw std::runtime_error("cannot open " + path);
    return ReadToEnd(file.get());
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!file) throw std::runtime_error("cannot create " + path);
    DWORD written = 0;
    WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void RemoveTree(const std::string& path) { RemoveTreeWide(LongPath(path)); }

std::string TestProgramFolder()
{
    const std::string program = TestProgramPath();
    return program.substr(0, program.find_last_of('\\'));
}

bool WaitUntil(const std::function<bool()>& condition, unsigned timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        if (condition()) return true;
        // The condition may have come true between the question and the look at the clock, so it
        // is asked once more. A timeout of 0 therefore still asks twice.
        if (GetTickCount64() >= end) return condition();
        Sleep(50);
    }
}

std::string TestProgramName()
{
    const std::string program = TestProgramPath();
    const std::string file = program.substr(program.find_last_of('\\') + 1);
    // A name without a dot is kept whole, because rfind then gives npos.
    return file.substr(0, file.rfind('.'));
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    UniqueFind find(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (!find) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(find.get(), &found));
    // The order of a folder search depends on the file system; sorting makes results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::string KnownFolderOf(const KNOWNFOLDERID& id)
{
    PWSTR path = nullptr;
    std::string text;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        for (const wchar_t* c = path; *c; ++c) text += static_cast<char>(*c);
    // The buffer must be freed whether the call succeeded or not, and a null pointer is accepted.
    CoTaskMemFree(path);
    return text;
}
