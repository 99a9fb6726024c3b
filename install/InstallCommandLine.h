// What Install.exe's command line asks for. Arguments that begin with "/" or "-" are options:
// a folder never begins so, and one that really does can still be typed at the prompt.
#pragma once

#include <string>
#include <vector>

struct TInstallCommand {
    enum class TKind {
        Install,  // install; Folder is the installation folder, empty when none was given
        Usage,    // show the usage and end
        Refused,  // end with Reason, before anything is extracted
    };
    TKind Kind = TKind::Install;
    std::string Folder;
    std::string Reason;
    bool AllowDowngrade = false;  // /ALLOWDOWNGRADE: an older version may replace a newer one
};

// Reads the arguments after the program's name, as the run-time library split them (white
// space separates, double quotes group and are removed). "/ALLOWDOWNGRADE" (any case) allows an
// older version over a newer one; of the other options the first decides: "/?", "-h" and
// "--help" ask for the usage, any other is refused. Otherwise the first argument is the
// folder, which must be a full path; later ones are ignored.
TInstallCommand ReadInstallCommand(const std::vector<std::string>& arguments);

// A folder as typed at the prompt or pasted there: blanks around it and one pair of double
// quotes around the rest are dropped.
std::string FolderFromAnswer(const std::string& answer);

// The line that says why a folder is refused: it is not a full path.
std::string NotFullPathReason(const std::string& folder);

// The usage text, naming the program by ProgramName; lines end with CR LF.
std::string UsageText(const std::string& programName);
