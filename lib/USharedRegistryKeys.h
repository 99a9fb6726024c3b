// Registry keys that every product shares: the root itself, the few keys below it that hold the
// system's and all products' settings, the class keys every program's files and objects are
// registered under, and the machine's System tree. An uninstall never deletes one of them, even
// when the script marks it deletable; the keys below them belong to whoever created them. Plain
// text rules, without the registry: the package builder's check uses them too.
#pragma once

#include <cstdint>
#include <string>

// The root keys by the values the script gives them.
constexpr int32_t ClassesRootKey = static_cast<int32_t>(0x80000000u);
constexpr int32_t LocalMachineKey = static_cast<int32_t>(0x80000002u);
constexpr int32_t UsersKey = static_cast<int32_t>(0x80000003u);

// True when path (below rootKey, with or without leading, trailing or repeated backslashes, in
// any letter case) names:
// - the root key itself, Software, Software\Classes, Software\Microsoft, Software\Policies,
//   Software\Wow6432Node (and the same three below it), System, Control Panel or Environment;
// - a direct child of the classes (HKEY_CLASSES_ROOT\X, Software\Classes\X and
//   Software\Wow6432Node\Classes\X, HKEY_CLASSES_ROOT\Wow6432Node\X): CLSID, Interface, TypeLib,
//   AppID, file types such as .txt, and every other class name;
// - below HKEY_LOCAL_MACHINE, System or any key inside it.
// Below HKEY_USERS the first level is a user's own root: it is shared itself, and the rules
// apply below it.
bool IsSharedRegistryKey(const std::string& path, int32_t rootKey);
