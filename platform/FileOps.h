// Single file operations whose outcome callers may ignore: clean-up steps report failure
// through their result only.
#pragma once

#include <string>

// The folder of the running program's executable file, up to and including its last
// backslash or colon.
std::string ProgramFolder();

// Copies source over target, replacing an existing file. False when the copy failed.
bool CopyFileReplacing(const std::string& source, const std::string& target);

// Deletes one file. False when it could not be deleted (or did not exist).
bool DeleteFileQuietly(const std::string& path);
