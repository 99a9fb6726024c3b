#include "USharedRegistryKeys.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// In upper case, names joined by single backslashes.
const char* const SharedKeys[] = {
    "SOFTWARE",
    "SOFTWARE\\CLASSES",
    "SOFTWARE\\MICROSOFT",
    "SOFTWARE\\POLICIES",
    "SOFTWARE\\WOW6432NODE",
    "SOFTWARE\\WOW6432NODE\\CLASSES",
    "SOFTWARE\\WOW6432NODE\\MICROSOFT",
    "SOFTWARE\\WOW6432NODE\\POLICIES",
    "SYSTEM",
    "CONTROL PANEL",
    "ENVIRONMENT",
};

// The key's names in upper case, without the empty ones that repeated, leading and trailing
// backslashes would give: the registry knows no empty key name.
std::vector<std::string> KeyNames(const std::string& path)
{
    std::vector<std::string> names;
    std::string name;
    for (char c : path + "\\") {
        if (c != '\\') {
            name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        } else if (!name.empty()) {
            names.push_back(name);
            name.clear();
        }
    }
    return names;
}

std::string Joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last)
{
    std::string path;
    for (auto name = first; name != last; ++name)
        path += (path.empty() ? "" : "\\") + *name;
    return path;
}

}  // namespace

bool IsSharedRegistryKey(const std::string& path, bool perUserRoot)
{
    const std::vector<std::string> names = KeyNames(path);
    const size_t userLevels = perUserRoot ? 1 : 0;
    if (names.size() <= userLevels)
        return true;
    const std::string below = Joined(names.begin() + static_cast<std::ptrdiff_t>(userLevels), names.end());
    return std::find(std::begin(SharedKeys), std::end(SharedKeys), below) != std::end(SharedKeys);
}
