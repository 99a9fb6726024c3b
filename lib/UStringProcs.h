// String routines of the engine.
#pragma once

#include <string>

// Reads the token of Text that starts at Position (counted from 1) and ends before the next
// Separator or at the end of Text, and moves Position past that separator. The caller sets
// Position to 1 before the first call and passes it back unchanged. False, with an empty token
// and Position unchanged, once Position lies beyond the end of Text; so a separator at the very
// end yields no further token, while two separators in a row yield an empty one.
bool ExtractToken(const std::string& text, int& position, std::string& token, char separator);
