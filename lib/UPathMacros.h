// The path macros: the four bracketed names a path in the installation script may begin with,
// their values on this machine, and the installation folder kept in macro form.
#pragma once

#include <string>

#include "Exception.h"
#include "UMessages.h"

// Raised by ExpandMacros only.
class EPathMacros : public Exception { public: using Exception::Exception; };

// Its texts: SInvalidMacro, SMacroLoopsBack and SMacroNoFolder in UMessages.h.

class TPathMacros {
public:
    static constexpr int MacroCount = 11;
    // The first of the macros that stand for the shell's known folders; those before it are the
    // four every script has always had, and keep their indexes.
    static constexpr int FirstKnownFolder = 4;
    // The names in table order; the index decides ties in CompactPath.
    static const char* const MacroNames[MacroCount];

    // "[Install Path]" empty; "[Program Files]" the Windows folder's drive followed by
    // ":\Program Files"; "[Windows]" and "[System]" the folders the system reports. The known
    // folders stay empty until ReadKnownFolders: the table is made while the library loads,
    // when the shell must not be called.
    TPathMacros();

    // Asks the shell for the known folders' values: the user's and all users' Start menu
    // programs folders, the desktop, roaming and local application data, ProgramData and the
    // user's programs folder. Every run calls it before it reads a path.
    void ReadKnownFolders();

    // The path with its leading macro replaced by the macro's value, again and again until it no
    // longer begins with one; macros later in the path stay as they are. Raises EPathMacros for a
    // leading bracketed name that is not a macro, for a macro that comes back while its own
    // value is being expanded (an installation folder that leads back to "[Install Path]"), and
    // for a known folder that the system does not name.
    std::string ExpandMacros(const std::string& path) const;
    // Text with every macro in it replaced by its expanded value, wherever it stands, as a
    // command line needs ("[Install Path]\App.exe" "%1"). A bracketed name that is no macro
    // stays as it is.
    std::string ExpandMacrosInText(const std::string& text) const;
    // The installation folder as stored: compacted, possibly beginning with another macro.
    std::string InstallPathMacro() const { return MacroValues[0]; }
    // Stores the installation folder in compacted form; the old folder takes no part in it.
    void SetInstallPath(const std::string& path);
    // The path with the first occurrence (in any ASCII letter case) of the longest macro value it
    // contains replaced by that macro's name; on equal lengths the earlier macro wins.
    std::string CompactPath(const std::string& path) const;

    // True when the path begins with "[Install Path]", in any ASCII letter case: expanding it
    // needs the installation folder.
    static bool BeginsWithInstallPath(const std::string& path);

    std::string MacroValues[MacroCount];

private:
    static std::string LeadingMacro(const std::string& path);
    static int MacroIndex(const std::string& name);
};

// The library's one macro table: created when the library is loaded and freed when it is
// unloaded, so the installation folder set by one run stays until the next SetInstallPath.
extern TPathMacros* PathMacros;
void CreatePathMacros();
void FreePathMacros();
