// The engine's texts, each written once: errors that end a run, the lines of its report and its
// warnings. They reach the user word for word (after "Install failed: ", in the report, in the
// log), and tests compare them byte for byte. Texts the platform layer or the readers already
// show come from their catalogues, never from a copy here.
#pragma once

#include "PlatformMessages.h"
#include "USharedMessages.h"
#include "VarnelApi.h"

// The script and the installation (UInstaller.h)
inline constexpr const char* SInvalidVersion = "Invalid install file version";
inline constexpr const char* SNoRegistrationId =
    "Error in install file: the project has no id, so no uninstaller can be registered";
inline constexpr const char* SBadDisplayVersion =
    "Error in install file: displayversion '%s' is not a version of dotted numbers such as 2.4.1";
inline constexpr const char* SOtherProduct =
    "The folder %s holds the uninstaller of another product, %s (id %s); choose another folder";
inline constexpr const char* SUnreadableUninstallScript =
    "WARNING: The uninstall script in %s cannot be read (%s); it is replaced";
inline constexpr const char* SDowngrade =
    "Version %s of %s is installed; this package holds the older version %s. Uninstall the installed "
    "version first, or run the package with /ALLOWDOWNGRADE";
inline constexpr const char* SEntryNotOurs =
    "The entry %s in the list of installed programs belongs to the installation in %s; it stays";
inline constexpr const char* SCantEditPath = "You can't edit the path for this installation";
inline constexpr const char* SUnsupportedSubtag = "Unsupported subtag <%s> found in <%s>";
inline constexpr const char* SProjectName = "Project name: %s";
inline constexpr const char* SInstallationPath = "Installation path: %s";
inline constexpr const char* SUninstallingProject = "Uninstalling Project: %s";
inline constexpr const char* SUninstallingFrom = "  from: %s";

// The checks before anything changes (UInstallerChecks.h). The "what" texts fill the first %s
// of SNotFullPath.
inline constexpr const char* SGroupFolderWhat = "The group folder";
inline constexpr const char* SProgramWhat = "The program";
inline constexpr const char* SComServerWhat = "The COM server";
inline constexpr const char* SLicencePlugInWhat = "The licence plug-in";
inline constexpr const char* SLicenceTextWhat = "The licence text";
inline constexpr const char* SFolderNotOwned =
    "Error in uninstall file: refusing to delete all contents of \"%s\": %s is a drive, share or system folder";
inline constexpr const char* SInstallFolderNotFull = "The installation folder must be a full path: %s";
inline constexpr const char* SKeepingSharedKey = "WARNING: Keeping the shared registry key %s";
inline constexpr const char* SNotFullPath = "%s must be a full path: %s";
inline constexpr const char* SNameOutsideFolder =
    "Error in install file: the file name \"%s\" must name a file inside its group's folder";

// Groups and their files
inline constexpr const char* SInvalidOverwrite = "Error in install file: invalid overwrite info";
inline constexpr const char* SNegativeSizeOrPosition = "Error in install file: negative size or position for %s";
inline constexpr const char* SRestoredKeptCopy = "Restored previous version: %s";
inline constexpr const char* SReplacedAtRestart = "In use, replaced at the next restart: %s";
inline constexpr const char* SDeleting = "Deleting: %s";
inline constexpr const char* SDeletedAtRestart = "In use, deleted at the next restart: %s";
inline constexpr const char* SFileKept = "WARNING: Kept %s: it cannot be deleted";
inline constexpr const char* SKeptCopyNotRestored = "WARNING: Could not restore the previous version %s";
inline constexpr const char* SSkippingLinkedFolder = "WARNING: Skipping %s: %s is a junction or symbolic link";
inline constexpr const char* SFolderStays = "WARNING: Could not remove the folder %s";

// Upgrades
inline constexpr const char* SUpgrading = "Upgrading the version installed in %s";
inline constexpr const char* SDeletingOldFile = "Deleting old version's file: %s";
inline constexpr const char* SOldFileKept = "WARNING: Kept old version's file %s: it cannot be deleted";
inline constexpr const char* SRemovingOldFolder = "Removing old version's empty folder %s";
inline constexpr const char* SDeletingOldKey = "Deleting old version's registry key: %s";
inline constexpr const char* SUninstallingOld = "Uninstalling the version installed in %s";
inline constexpr const char* SOldNotUninstalled = "WARNING: The version in %s was not uninstalled: %s";
inline constexpr const char* SRemovingEmptyFolder = "Removing empty folder %s";

// Registry
inline constexpr const char* SCantCreateRegKey = "Can't create registry key %s";
inline constexpr const char* SUnknownRegDataType = "Encountered unknown registry data type";
inline constexpr const char* SNoBinaryData = "No data for binary registry entry";
inline constexpr const char* SInvalidBinaryData = "Invalid binary data definition string";
inline constexpr const char* SBinaryDataLength = "Binary definition string has incorrect length";
inline constexpr const char* SKeepingValue = "  Keeping existing value: %s";
inline constexpr const char* SRegKeyWithoutName = "Error in install file: a <regkey> in %s has no name";

// Shortcuts and environment lists
inline constexpr const char* SShortcutIncomplete = "Error in install file: <shortcut> %s needs %s";
inline constexpr const char* SListEntryIncomplete = "Error in install file: <envlist> needs %s";
inline constexpr const char* SNotTextValue = "Error in install file: %s in %s is not a text value";
inline constexpr const char* SListEntryNotRemoved = "WARNING: Could not remove %s from %s: %s";

// Programs
inline constexpr const char* SCantExecute = "WARNING: Can't execute\r\n%s";
inline constexpr const char* SExecuting = "Executing: %s";
inline constexpr const char* SExecutionFailed = "Execution failed";
inline constexpr const char* SCouldNotStart = "WARNING: Could not start %s";
inline constexpr const char* SEndedWithCode = "WARNING: The program ended with exit code %s: %s";

// Plug-ins: COM servers and the licence dialog
inline constexpr const char* SCantFindDll = "Can't find DLL %s";
inline constexpr const char* SCantFindFunction = "Can't find function %s in DLL %s";
inline constexpr const char* SInterfaceNotSupported = "Requested interface is not supported by %s";
inline constexpr const char* SRegistered = "Registered COM Server DLL \"%s\"";
inline constexpr const char* SCouldNotRegister = "WARNING: Couldn't register COM Server DLL %s";
inline constexpr const char* SUnregistered = "Un-registered COM Server DLL \"%s\"";
inline constexpr const char* SCouldNotUnregister = "WARNING: Couldn't un-register COM Server DLL %s";
inline constexpr const char* SLicenseAccepted = "License accepted";
inline constexpr const char* SLicenseAcceptedSilently = "License accepted without being shown: the install is silent";
inline constexpr const char* SCantDisplayLicense = "Can't display license";
inline constexpr const char* SLicenseDialogRefusedSettings = "The license dialog refused its settings";

// The change journal and its file (UChangeJournal.h, UJournalFile.h)
inline constexpr const char* SRollingBack = "Rolling back: %s";
inline constexpr const char* SRollbackFailed = "WARNING: Could not roll back %s";
inline constexpr const char* SCannotUndo = "Cannot undo: %s";
inline constexpr const char* SKeptCopyStays = "WARNING: Could not delete the previous version %s";
inline constexpr const char* SValueOfKey = "%s, value %s";
inline constexpr const char* SDefaultValue = "(default)";
inline constexpr const char* SUndoingKilledRun = "Undoing the changes of an interrupted run in %s";
inline constexpr const char* SFinishingKilledRun = "Finishing an interrupted run in %s";
inline constexpr const char* SJournalInUse = "Another install or uninstall is running in %s";
inline constexpr const char* SJournalUnreadable = "WARNING: Could not read the journal of an interrupted run: %s";
inline constexpr const char* SJournalStays = "WARNING: Could not delete the journal %s";
inline constexpr const char* SNotAJournal = "Not a journal of the installer: %s";

// Path macros (UPathMacros.h)
inline constexpr const char* SInvalidMacro = "\"%s\" is not a valid macro";
inline constexpr const char* SMacroLoopsBack = "\"%s\" leads back to itself";
inline constexpr const char* SMacroNoFolder = "\"%s\" names no folder on this machine";

// The library's exports (Varnel.cpp)
inline constexpr const char* SFolderTooLong = "The proposed installation folder is longer than 260 characters: %s";
inline constexpr const char* SUnexpectedInternalError = "Unexpected internal error";

// The texts that a script, or a damaged package, can make a run's error: what the user guide's
// list of messages explains, each with its cause (a test holds the two together). Errors of the
// machine's state alone (another product's folder, a newer version installed, a run already
// going on) and of the kit itself are not in it.
inline constexpr const char* ScriptErrorMessages[] = {
    // the markup
    SValueNotQuoted, SOpeningTagExpected, STagExpected, SUnexpectedEndOfFile, SClosingTagMismatch,
    STagsNestedTooDeeply,
    // the vocabulary and its values
    SInvalidVersion, SUnsupportedSubtag, SInvalidInteger, SInvalidMacro, SMacroNoFolder,
    SNoRegistrationId, SBadDisplayVersion, SFolderTooLong,
    // folders and files
    SCantEditPath, SInstallFolderNotFull, SNotFullPath, SNameOutsideFolder, SFolderNotOwned, SInvalidOverwrite,
    SNegativeSizeOrPosition, SFCreateError,
    // a damaged package, or a member the disk cannot take
    SStreamReadError, SInflateError, SStreamWriteError,
    // the registry
    SCantOpenRegKey, SCantCreateRegKey, SRegKeyWithoutName, SUnknownRegDataType, SNoBinaryData, SInvalidBinaryData,
    SBinaryDataLength, SRegSetDataFailed,
    // shortcuts and environment lists
    SCannotSaveShortcut, SShortcutIncomplete, SListEntryIncomplete, SNotTextValue,
    // programs and plug-ins
    SExecutionFailed, SCantFindDll, SCantFindFunction, SInterfaceNotSupported, SLicenseDialogRefusedSettings,
    VarnelLicenseRefusedText, SCantDisplayLicense,
};
