// Path texts as the front ends take them apart: no file system is asked.
#pragma once

#include <string>

// Path followed by one backslash, unless it is empty or already ends with one.
std::string WithTrailingBackslash(const std::string& path);

// Path up to and including its last backslash; a path without a backslash is returned unchanged.
std::string ExtractFolder(const std::string& path);

// What follows the last backslash; the whole path when it holds none.
std::string ExtractFileName(const std::string& path);

// True for a path that names its drive or share: "X:\" or "X:/" with a letter X, or a UNC path
// "\\server\..." (also "\\?\..." and "\\.\..."). A relative path, one that is relative to the
// current folder of a drive ("C:App") or to the current drive's root ("\App") is not.
bool IsFullPath(const std::string& path);
