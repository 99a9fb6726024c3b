// Path texts as the front ends take them apart: no file system is asked.
#pragma once

#include <string>

// Path followed by one backslash, unless it is empty or already ends with one.
std::string WithTrailingBackslash(const std::string& path);

// Path up to and including its last backslash; a path without a backslash is returned unchanged.
std::string ExtractFolder(const std::string& path);

// What follows the last backslash; the whole path when it holds none.
std::string ExtractFileName(const std::string& path);

// True for a full path: a drive letter with a colon and a separator ("C:\App", "C:/App"), or
// a network path with a server and a share ("\\server\share"; also "\\?\C:\..."). A
// drive-relative path such as "C:App", a rooted one such as "\App" and a relative one depend on
// the current folder.
bool IsFullPath(const std::string& path);
