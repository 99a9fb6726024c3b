// Entries of a list variable such as PATH: texts separated by semicolons. Entries are compared
// without regard to case and to trailing backslashes, as Windows finds folders.
#pragma once

#include <string>

// True when List holds Entry.
bool ListHasEntry(const std::wstring& list, const std::wstring& entry);

// List with Entry at its end. A list that ends with a separator keeps it after the entry, so
// that removing the entry again gives back the list as it was.
std::wstring AddListEntry(const std::wstring& list, const std::wstring& entry);

// List without any entry equal to Entry. Each goes with the separator before it (with the one
// after it when it is the first entry); every other character stays as it was.
std::wstring RemoveListEntry(const std::wstring& list, const std::wstring& entry);
