// Path names as the system resolves them, without touching the file system.
#pragma once

#include <string>

// The full form of path (GetFullPathNameA): relative to the current folder when it is not
// full, with "." and ".." resolved and forward slashes and repeated separators turned into
// single backslashes. The path need not exist. Empty when the system cannot resolve it.
std::string FullPathName(const std::string& path);

// The long form of an existing path (GetLongPathNameA): every 8.3 short name, such as
// PROGRA~1, replaced by the long one. A path that does not exist comes back unchanged.
std::string LongPathName(const std::string& path);
