#include "TextCompare.h"

#ifdef _WIN32
#include <windows.h>

bool SameTextLocale(const std::string& a, const std::string& b)
{
    return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                          b.data(), static_cast<int>(b.size())) == CSTR_EQUAL;
}
#else
// The package builder also runs on Linux, where no locale tables of Windows exist; there the
// comparison folds ASCII letters only, which covers every parameter name a script uses.
#include <strings.h>

bool SameTextLocale(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
#endif
