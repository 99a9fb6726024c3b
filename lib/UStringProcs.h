// String routines of the engine.
#pragma once

#include <string>

// Reads the token of Text that starts at Position (counted from 1) and ends before the next
// Separator or at the end of Text, and moves Position past that separator. The caller sets
// Position to 1 before the first call and passes it back unchanged. False, with an empty token
// and Position unchanged, once Position lies beyond the end of Text; so a separator at the very
// end yields no further token, while two separators in a row yield an empty one.
bool ExtractToken(const std::string& text, int& position, std::string& token, char separator);

// True when a file of this name addresses a device instead: CON, PRN, AUX, NUL, COM1 to COM9
// or LPT1 to LPT9, in any case, with or without an extension or a stream, and with trailing
// dots or blanks (which the system drops). The name is one component, without a folder.
bool IsDeviceName(const std::string& name);
