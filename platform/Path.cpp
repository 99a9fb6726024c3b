/*
 * Takes paths apart by looking at their characters alone. The splitting functions look only for
 * backslashes, while IsFullPath accepts forward slashes too, so "C:/App" is full, yet
 * ExtractFolder returns it whole.
 */
#include "Path.h"

namespace {
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}

std::string WithTrailingBackslash(const std::string& path)
{
    if (path.empty() || path.back() == '\\') return path;
    return path + "\\";
}

std::string ExtractFolder(const std::string& path)
{
    const std::string::size_type backslash = path.find_last_of('\\');
    if (backslash == std::string::npos) return path;
    return path.substr(0, backslash + 1);
}

std::string ExtractFileName(const std::string& path)
{
    const std::string::size_type backslash = path.find_last_of('\\');
    return backslash == std::string::npos ? path : path.substr(backslash + 1);
}

bool IsFullPath(const std::string& path)
{
    if (path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && IsSeparator(path[2]))
        return true;
    // The shortest network form, "\\a\b", has five characters; a third separator would mean an
    // empty server name.
    if (path.size() < 5 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || IsSeparator(path[2]))
        return false;
    // "\\server\share": a server name, one separator, then a share name.
    std::string::size_type serverEnd = 2;
    while (serverEnd < path.size() && !IsSeparator(path[serverEnd]))
        ++serverEnd;
    // "\\server\" fails here, since nothing follows the separator after the server name.
    return serverEnd + 1 < path.size() && !IsSeparator(path[serverEnd + 1]);
}
