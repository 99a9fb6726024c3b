// Helpers shared by the test programs: scratch folders, whole-file reads and writes, and the
// messages of expected errors.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <shtypes.h>

// A folder of the current test's own, emptied when created and removed when destroyed: the
// folder "scratch\<program>.<suite>.<test>" under the current folder. Its path is absolute and
// ends without a backslash.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }
    // Removes everything in the folder, for a new case of the same test.
    void Empty() const;

private:
    std::string path_;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// The names in a folder, sorted, without "." and ".."; empty for a missing folder.
std::vector<std::string> FolderEntries(const std::string& folder);
// Removes a file, or a folder and everything in it, clearing read-only attributes first; test
// clean-up only. Paths below an absolute one may be longer than MAX_PATH. A link to a folder is
// removed itself, never entered.
void RemoveTree(const std::string& path);

// What ErrorMessageOf gives for an action that raises nothing.
inline const std::string NoError = "<no error>";

// The message of the error of type Error (one of the project's exception classes) that Action
// raises; NoError when it raises none. Any other exception passes on.
template <typename Error>
std::string ErrorMessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Error& error) {
        return error.Message();
    }
    return NoError;
}

// Asks Condition every 50 ms until it holds or TimeoutMs have passed, and returns its last
// answer: for what another process does a moment after the test's last step, without a fixed
// wait.
bool WaitUntil(const std::function<bool()>& condition, unsigned timeoutMs = 30000);

// The path of a known folder of the account that runs the test, read straight from the shell;
// empty when the shell names none.
std::string KnownFolderOf(const KNOWNFOLDERID& id);

// The folder that holds the running test program.
std::string TestProgramFolder();
// The running test program's file name without its extension, such as "e2e_tests".
std::string TestProgramName();
