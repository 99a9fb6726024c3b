// Registry keys that every product shares: the root itself and the few keys below it that
// hold the system's and all products' settings. An uninstall never deletes one of them, even
// when the script marks it deletable; the keys below them belong to whoever created them.
#pragma once

#include <string>

// True when path (below the root key, with or without leading, trailing or repeated
// backslashes, in any letter case) names the root key itself, Software, Software\Classes,
// Software\Microsoft, Software\Policies, Software\Wow6432Node (and the same three below it),
// System, Control Panel or Environment. Below HKEY_USERS (perUserRoot) the first level is a
// user's own root: it is shared itself, and the list applies below it.
bool IsSharedRegistryKey(const std::string& path, bool perUserRoot);
