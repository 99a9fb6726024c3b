// Text comparison: as the user's locale sees it, and by ASCII letters alone.
#pragma once

#include <string>

// The text with the ASCII letters A-Z in lower case and every other byte as it is. The names of
// the script (parameters, macros) match through it, so that they match alike under every locale:
// under a Turkish one, the locale's comparison may not take "ID" for "id".
std::string AsciiLowerCase(std::string text);

// True when the two texts are equal ignoring case, by the user's default locale
// (CompareStringA with NORM_IGNORECASE). Used for file names, which Windows compares so.
bool SameTextLocale(const std::string& a, const std::string& b);

// A key that is equal for two texts exactly when SameTextLocale holds for them: the locale's
// sort key ignoring case (LCMapStringA with LCMAP_SORTKEY | NORM_IGNORECASE), so texts can be
// found through a hash table instead of being compared one by one.
std::string TextKeyLocale(const std::string& text);
