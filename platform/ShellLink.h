// Shortcut files (.lnk) through the shell's link interface.
#pragma once

#include <string>

#include "Exception.h"

// Its error code is the HRESULT of the COM call that failed (a file error comes as
// HRESULT_FROM_WIN32 of the system's code).
class EShellLink : public Exception { public: using Exception::Exception; };

// What a shortcut holds. Empty texts are left out of the file.
struct TShellLink {
    std::string Target;
    std::string Arguments;
    std::string WorkingFolder;
    std::string IconFile;
    int IconIndex = 0;
    std::string Description;
};

// Writes the shortcut to File, over a file already there. Raises EShellLink "Cannot create
// shortcut %s" naming File, with the failed call's HRESULT, when the shell cannot make or save it.
void SaveShellLink(const TShellLink& link, const std::string& file);

// Reads a shortcut back; false when File is no shortcut the shell can load.
bool LoadShellLink(const std::string& file, TShellLink& link);
