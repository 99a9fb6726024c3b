/*
 * Edits semicolon-separated lists as plain text; adding does not look for an entry already there,
 * and the membership test is a removal that changed something.
 */
#include "UListVariable.h"

#include <windows.h>

namespace {
const wchar_t Separator = L';';

// Strips trailing slashes of both kinds, so an entry made only of them becomes empty and matches
// nothing.
std::wstring ComparedForm(std::wstring entry)
{
    while (!entry.empty() && (entry.back() == L'\\' || entry.back() == L'/')) entry.pop_back();
    if (!entry.empty()) CharUpperBuffW(&entry[0], static_cast<DWORD>(entry.size()));
    return entry;
}
}

bool ListHasEntry(const std::wstring& list, const std::wstring& entry)
{
    return RemoveListEntry(list, entry) != list;
}

std::wstring AddListEntry(const std::wstring& list, const std::wstring& entry)
{
    if (list.empty()) return entry;
    // "a;" plus "b" gives "a;b;", and removing "b" gives "a;" again.
    if (list.back() == Separator) return list + entry + Separator;
    return list + Separator + entry;
}

std::wstring RemoveListEntry(const std::wstring& list, const std::wstring& entry)
{
    const std::wstring wanted = ComparedForm(entry);
    if (wanted.empty()) return list;
    std::wstring result;
    bool first = true;  // no entry kept yet: a removed entry then takes the separator after it
    bool skipSeparator = false;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(Separator, start);
        const std::wstring part = list.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (ComparedForm(part) == wanted) {
            skipSeparator = first;
        } else {
            if (!first && !skipSeparator) result += Separator;
            skipSeparator = false;
            result += part;
            // A flag rather than a test for an empty result, because an empty entry counts as
            // kept: "b;;a" without "b" is ";a".
            first = false;
        }
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return result;
}
