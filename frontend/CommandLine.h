// What a program's command line asks for. Arguments that begin with "/" or "-" are options: a
// folder never begins so, and one that really does can still be typed at the prompt. Options
// may come in any order, before or after the folder.
#pragma once

#include <string>
#include <vector>

struct TCommand {
    enum class TKind {
        Run,      // run; Folder is the installation folder, empty when none was given
        Usage,    // show the usage and end
        Refused,  // end with Reason, before anything is extracted or changed
    };
    TKind Kind = TKind::Run;
    std::string Folder;
    std::string Reason;
    bool Silent = false;  // "/S": nobody watches; nothing is asked, nothing is waited for
    std::string LogFile;  // "/LOG=<file>": empty when none was asked for
    bool AllowDowngrade = false;  // "/ALLOWDOWNGRADE": an older version may replace a newer one
    // The options as the program hands them on to a copy of itself: "/S", "/LOG=<file>".
    std::vector<std::string> Options() const;
};

// Whether a program takes the installation folder as an argument (Install.exe, which also takes
// /ALLOWDOWNGRADE) or not (UnInstall.exe).
enum class TFolderArgument { Taken, Ignored };

// Reads the arguments after the program's name, as the run-time library split them (white
// space separates, double quotes group and are removed). "/S", "/LOG=<file>" and, with a
// folder, "/ALLOWDOWNGRADE" (any case) are taken wherever they stand; of the other options, the first decides: "/?", "-h" and
// "--help" ask for the usage, any other is refused. The log file is read even from a refused
// command line, so that the refusal can be logged. The first argument that is no option is
// the folder, which must be a full path, when the program takes one; later ones are ignored.
TCommand ReadCommand(const std::vector<std::string>& arguments, TFolderArgument folder);

// The line that says why a folder is refused: it is not a full path.
std::string NotFullPathReason(const std::string& folder);
