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

// A direct child of the classes: the names of a class key, with the classes' own path before it.
bool IsClassName(const std::vector<std::string>& names, bool classesRoot)
{
    const std::vector<std::vector<std::string>> classes = {
        {"SOFTWARE", "CLASSES"}, {"SOFTWARE", "WOW6432NODE", "CLASSES"}};
    if (classesRoot)
        return names.size() == 1 || (names.size() == 2 && names[0] == "WOW6432NODE");
    for (const std::vector<std::string>& prefix : classes)
        if (names.size() == prefix.size() + 1 && std::equal(prefix.begin(), prefix.end(), names.begin()))
            return true;
    return false;
}

}  // namespace

bool IsSharedRegistryKey(const std::string& path, int32_t rootKey)
{
    const std::vector<std::string> all = KeyNames(path);
    const size_t userLevels = rootKey == UsersKey ? 1 : 0;
    if (all.size() <= userLevels)
        return true;
    const std::vector<std::string> names(all.begin() + static_cast<std::ptrdiff_t>(userLevels), all.end());
    if (std::find(std::begin(SharedKeys), std::end(SharedKeys), Joined(names.begin(), names.end())) !=
        std::end(SharedKeys))
        return true;
    if (rootKey == LocalMachineKey && names[0] == "SYSTEM")
        return true;
    return IsClassName(names, rootKey == ClassesRootKey);
}
