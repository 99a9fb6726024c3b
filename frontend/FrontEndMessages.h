// The texts of the two console programs, Install.exe and UnInstall.exe, each written once: the
// banner, the prompts, the outcome lines, the reasons a program ends on its own and the lines of
// the run's log. Users, deployment tools and tests read them word for word, so a change of
// wording is a change of the product. Texts the platform layer already shows come from its
// catalogue, never from a copy here; the library's own texts reach these programs only through
// its error result.
#pragma once

#include "PlatformMessages.h"

// Both programs (FrontEnd.h)
inline constexpr const char* SBannerMaker = "Made with the Varnel installer kit";
inline constexpr const char* SBannerRule = "===============================";  // 31 equals signs
inline constexpr const char* SPressReturn = "Press return to exit";
inline constexpr const char* SCannotLoadLibrary = "Can't load installation DLL";
inline constexpr const char* SCannotCallLibrary = "Can't call into installation DLL";
inline constexpr const char* SUnexpectedError = "Unexpected error";
// The lines on standard error of an error that ends a program: its code, then its text.
inline constexpr const char* SErrorLine = "Error %s: %s";
inline constexpr const char* SInOutErrorLine = "I/O error %s: %s";

// The command line (CommandLine.h)
inline constexpr const char* SUnknownOption = "Unknown option %s (/? shows the usage)";
inline constexpr const char* SCommandFolderNotFull =
    "The installation folder must be a full path (C:\\... or \\\\server\\share\\...): %s";
inline constexpr const char* SLogNotFullPath = "The log file must be a full path (/LOG=C:\\...\\file.log): %s";

// The run's log (RunLog.h). SLogNotCreated wraps SCannotOpenLog with the system's error number.
inline constexpr const char* SCannotOpenLog = "Cannot create the log file %s";
inline constexpr const char* SLogNotCreated = "%s (system error %s)";
inline constexpr const char* SLogCommandLine = "Command line: %s";
inline constexpr const char* SLogStarted = "Started: %s";
inline constexpr const char* SLogOutcome = "Outcome: %s";
inline constexpr const char* SLogExitCode = "Exit code: %s";
inline constexpr const char* SLogEnded = "Ended: %s";
// What SLogOutcome names, one for each kind of exit code.
inline constexpr const char* SOutcomeSucceeded = "succeeded";
inline constexpr const char* SOutcomeFailed = "failed";
inline constexpr const char* SOutcomeRestartRequired = "succeeded; a restart finishes it";
inline constexpr const char* SOutcomeOtherVersion = "refused: another version is installed";
inline constexpr const char* SOutcomeNotCarriedOut = "not carried out (refused or could not run)";
inline constexpr const char* SOutcomeStopped = "cancelled by the user";
inline constexpr const char* SOutcomeInOutError = "ended by an input or output error";

// Install.exe (InstallProgram.h, InstallCommandLine.h)
inline constexpr const char* SInstallTitle = "Pakvane Install Program v2";
inline constexpr const char* SInstallFatalPrefix = "INSTALL FAILED: ";
inline constexpr const char* SInstallFailedPrefix = "Install failed: ";
inline constexpr const char* SSuccess = "Success";
inline constexpr const char* SInstallRestartToFinish =
    "Restart Windows to finish: files in use are replaced at the next restart";
inline constexpr const char* SInstallStopped = "Install cancelled by the user";
inline constexpr const char* SLibraryAbsent = "Installation library not present";
inline constexpr const char* SDataAbsent = "No files to install are present";
inline constexpr const char* SScriptAbsent = "No installation information found";
inline constexpr const char* SQueryLine1 = "Please enter the path where program is to be installed";
inline constexpr const char* SQueryLine2 = "or press return to accept the following path:";
inline constexpr const char* SNoFolderAnswer =
    "The input ended at the folder prompt: pass the installation folder on the command line, or /S to "
    "install into the proposed folder";
inline constexpr const char* SInstallUsage =
    "Installs the product that this program carries.\r\n"
    "\r\n"
    "Usage: %s [folder] [/S] [/LOG=file] [/ALLOWDOWNGRADE]\r\n"
    "  folder          the installation folder, a full path such as C:\\Programs\\Product or\r\n"
    "                  \\\\server\\share\\Product, in double quotes when it holds blanks.\r\n"
    "                  Without it the package proposes a folder and may ask for one.\r\n"
    "  /S              silent: asks nothing and waits for nothing; the folder is the one given,\r\n"
    "                  else the proposed one, and a licence counts as accepted.\r\n"
    "  /LOG=file       writes the whole run to the file (a full path), as it goes.\r\n"
    "  /ALLOWDOWNGRADE install even when a newer version of the product is installed.\r\n"
    "  /?, -h, --help  show this text.\r\n"
    "\r\n"
    "Exit codes: 0 installed; 3010 installed, a restart finishes it (files in use are\r\n"
    "replaced then); 1 the installation failed; 1638 refused, a newer version is installed;\r\n"
    "1602 the user refused the licence or stopped the install; 2 the installer could not run\r\n"
    "or refused its command line (or no folder could be asked for: pass one, or /S); any\r\n"
    "other number: an input or output error (the system's error code).\r\n";

// The data file beside a large package (InstallProgram.h)
inline constexpr const char* SCheckingDataFile = "Checking the data file %s";
inline constexpr const char* SDataFileMissing =
    "The data file %s is missing: copy it beside the installer, as it was shipped";
inline constexpr const char* SDataFileUnreadable = "The data file %s cannot be read: %s";
inline constexpr const char* SDataFileShort = "The data file %s is incomplete (%s of its %s bytes): copy or download it again";
inline constexpr const char* SDataFileChanged =
    "The data file %s is not the one this installer was built with (its size or digest differs): "
    "copy or download both files again";

// UnInstall.exe (UnInstall.cpp, UnInstallCopy.h)
inline constexpr const char* SUninstallTitle = "Pakvane Uninstall Program v2";
inline constexpr const char* SUninstallFatalPrefix = "UNINSTALL FAILED: ";
inline constexpr const char* SUninstallFailedPrefix = "Uninstall failed: ";
inline constexpr const char* SUninstallSuccessPrefix = "Success: ";
inline constexpr const char* SUninstallRestartToFinish =
    "Restart Windows to finish: files in use are removed at the next restart";
inline constexpr const char* SNoOutcome = "The uninstall ended without reporting its outcome";
inline constexpr const char* SUninstallUsage =
    "Removes the product installed in this program's folder.\r\n"
    "\r\n"
    "Usage: %s [/S] [/LOG=file]\r\n"
    "  /S              silent: waits for nothing at the end.\r\n"
    "  /LOG=file       writes the whole run to the file (a full path), as it goes.\r\n"
    "  /?, -h, --help  show this text.\r\n"
    "\r\n"
    "Exit codes: 0 removed; 3010 removed, a restart finishes it (files in use go then);\r\n"
    "1 the uninstall failed; 2 the uninstaller could not run or refused its command line; any\r\n"
    "other number: an input or output error (the system's error code).\r\n";

// The texts with which a program ends on its own, without the library's verdict: what the user
// guide's list of the programs' messages explains, each with its cause (a test holds the two
// together). They follow "INSTALL FAILED: ", "UNINSTALL FAILED: " or "Uninstall failed: ", or
// stand alone. Errors of the kit itself (out of memory, an unexpected exception) are not in it.
inline constexpr const char* ProgramErrorMessages[] = {
    // the command line and the log
    SUnknownOption, SCommandFolderNotFull, SLogNotFullPath, SCannotOpenLog,
    // a damaged package, or a library of another kit
    SLibraryAbsent, SDataAbsent, SScriptAbsent, SCannotLoadLibrary, SCannotCallLibrary,
    // the data file beside a large package
    SDataFileMissing, SDataFileUnreadable, SDataFileShort, SDataFileChanged,
    // nobody answers, or the user stops the run
    SNoFolderAnswer, SInstallStopped,
    // the uninstaller's copy, and the console or a file failing under the program
    SNoOutcome, SInOutErrorLine,
};
