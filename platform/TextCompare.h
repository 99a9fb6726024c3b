// Text comparison as the user's locale sees it.
#pragma once

#include <string>

// True when the two texts are equal ignoring case, by the user's default locale
// (CompareStringA with NORM_IGNORECASE). Used for parameter names of the markup.
bool SameTextLocale(const std::string& a, const std::string& b);

// A key that is equal for two texts exactly when SameTextLocale holds for them: the locale's
// sort key ignoring case (LCMapStringA with LCMAP_SORTKEY | NORM_IGNORECASE), so texts can be
// found through a hash table instead of being compared one by one.
std::string TextKeyLocale(const std::string& text);
