#include "UProtectedFolders.h"

#include <vector>

#include "KnownFolders.h"
#include "Path.h"
#include "PathNames.h"
#include "UPathMacros.h"
#include "UStringProcs.h"

namespace {

const char* const LongPathPrefix = "\\\\?\\";
const char* const DevicePathPrefix = "\\\\.\\";
const char* const LongUncPrefix = "\\\\?\\UNC\\";

std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix)
{
    return AsciiUpper(text.substr(0, prefix.size())) == AsciiUpper(prefix);
}

// "\\?\C:\x" and "\\.\C:\x" name C:\x, "\\?\UNC\server\share" names \\server\share.
std::string WithoutLongPathPrefix(const std::string& path)
{
    if (StartsWithIgnoringCase(path, LongUncPrefix))
        return "\\\\" + path.substr(std::string(LongUncPrefix).size());
    if (StartsWithIgnoringCase(path, LongPathPrefix) || StartsWithIgnoringCase(path, DevicePathPrefix))
        return path.substr(std::string(LongPathPrefix).size());
    return path;
}

std::vector<std::string> SplitAtBackslashes(const std::string& path)
{
    std::vector<std::string> names;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = path.find('\\', start);
        names.push_back(path.substr(start, end - start));
        if (end == std::string::npos)
            return names;
        start = end + 1;
    }
}

// The system drops the dots and blanks at the end of every name it is given.
std::string WithoutTrailingDotsAndBlanks(const std::string& name)
{
    const std::string::size_type last = name.find_last_not_of(". ");
    return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

bool IsUncPath(const std::string& path)
{
    return path.size() > 1 && path[0] == '\\' && path[1] == '\\';
}

// A drive root ("C:\"), or a network path of a server and at most a share.
bool IsRoot(const std::string& normalised)
{
    if (IsUncPath(normalised))
        return SplitAtBackslashes(normalised.substr(2)).size() <= 2;
    return normalised.size() <= 3;
}

// Whether a name of the resolved path is empty or only dots and blanks: "C:\App\... " is no
// folder a product would choose, and what the system makes of it is not worth guessing.
bool HasNamelessPart(const std::string& full)
{
    const std::string::size_type first = IsUncPath(full) ? 2 : 3;
    if (full.size() <= first)
        return false;
    std::string rest = full.substr(first);
    if (!rest.empty() && rest.back() == '\\')
        rest.pop_back();
    for (const std::string& name : SplitAtBackslashes(rest))
        if (WithoutTrailingDotsAndBlanks(name).empty())
            return true;
    return false;
}

std::string ResolvedFullPath(const std::string& folder)
{
    std::string path = folder;
    for (char& c : path)
        if (c == '/') c = '\\';
    path = WithoutLongPathPrefix(path);
    // A short name such as PROGRA~1 is the same folder as its long name.
    return IsFullPath(path) ? LongPathName(FullPathName(path)) : std::string();
}

// The folders the system and the profiles own, and those the path macros stand for.
std::vector<std::string> ProtectedFolders()
{
    std::vector<std::string> folders = SystemOwnedFolders();
    if (PathMacros) {
        for (int index = 1; index < TPathMacros::MacroCount; ++index)
            folders.push_back(PathMacros->MacroValues[index]);
        folders.push_back(PathMacros->ExpandMacros("[Program Files]\\Common Files"));
    }
    return folders;
}

}  // namespace

std::string NormalisedFolder(const std::string& folder)
{
    const std::string full = ResolvedFullPath(folder);
    if (full.empty())
        return std::string();
    const std::string::size_type first = IsUncPath(full) ? 2 : 3;
    std::string result = full.substr(0, first);
    for (const std::string& name : SplitAtBackslashes(full.substr(first))) {
        const std::string kept = WithoutTrailingDotsAndBlanks(name);
        if (kept.empty())
            continue;
        if (result.size() > first)
            result += '\\';
        result += kept;
    }
    if (IsUncPath(result) && result.size() > 2 && result.back() == '\\')
        result.pop_back();
    return result;
}

bool IsUnownedFolder(const std::string& folder)
{
    const std::string full = ResolvedFullPath(folder);
    const std::string normalised = NormalisedFolder(folder);
    if (normalised.empty() || HasNamelessPart(full) || IsRoot(normalised))
        return true;
    const std::string key = AsciiUpper(normalised);
    for (const std::string& protectedFolder : ProtectedFolders()) {
        const std::string other = NormalisedFolder(protectedFolder);
        if (!other.empty() && AsciiUpper(other) == key)
            return true;
    }
    return false;
}
