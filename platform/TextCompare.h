// Text comparison as the user's locale sees it.
#pragma once

#include <string>

// True when the two texts are equal ignoring case, by the user's default locale
// (CompareStringA with NORM_IGNORECASE). Used for parameter names of the markup.
bool SameTextLocale(const std::string& a, const std::string& b);
