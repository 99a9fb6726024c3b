// Single file operations whose outcome callers may ignore: clean-up steps report failure
// through their result only.
#pragma once

#include <cstdint>
#include <string>

// The folder of the running program's executable file, up to and including its last
// backslash or colon.
std::string ProgramFolder();

// Copies source over target, replacing an existing file. False when the copy failed.
bool CopyFileReplacing(const std::string& source, const std::string& target);

// Deletes one file. False when it could not be deleted (or did not exist).
bool DeleteFileQuietly(const std::string& path);

// Sets a file's attribute bits. False when the system refused.
bool SetAttributesQuietly(const std::string& path, uint32_t attributes);

// Removes an empty folder. False when it could not be removed.
bool RemoveFolderQuietly(const std::string& path);

// Moves source over target, replacing an existing target. False when the move failed.
bool MoveFileReplacing(const std::string& source, const std::string& target);

// Creates a new, empty file with a unique name in folder and returns its path; empty when
// no file could be created there.
std::string CreateTemporaryFileIn(const std::string& folder);
