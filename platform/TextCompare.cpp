#include "TextCompare.h"

std::string AsciiLowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

#ifdef _WIN32
#include <windows.h>

bool SameTextLocale(const std::string& a, const std::string& b)
{
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}

std::string TextKeyLocale(const std::string& text)
{
    // LCMapStringA refuses an empty source; the empty text gets the empty key.
    if (text.empty()) return std::string();
    const DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int size = LCMapStringA(LOCALE_USER_DEFAULT, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return text;
    std::string key(static_cast<size_t>(size), '\0');
    LCMapStringA(LOCALE_USER_DEFAULT, flags, text.data(), static_cast<int>(text.size()), &key[0], size);
    return key;
}
#else
// The package builder also runs on Linux, where no locale tables of Windows exist; there the
// comparison folds ASCII letters only, which covers every parameter name a script uses.
#include <strings.h>

bool SameTextLocale(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string TextKeyLocale(const std::string& text)
{
    return AsciiLowerCase(text);
}
#endif
