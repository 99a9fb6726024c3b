// TInstaller: carries out one install run or one uninstall run of an installation script.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "Exception.h"
#include "UChangeJournal.h"
#include "UPluginObject.h"
#include "UXMLFile.h"

class TFileStream;
class TStream;
class TFolderListing;
class TMemberReader;
class TRegistry;
class TXMLTag;

// Errors of the engine itself; the markup, stream and macro layers raise their own kinds.
class EInstallError : public Exception { public: using Exception::Exception; };
// The front end asked the install run to stop; the run undoes its changes as after a failure.
class EInstallStopped : public EInstallError { public: using EInstallError::EInstallError; };

// Flags and small codes of the script: only the low 8 bits count, so 256 acts as 0.
inline int LowByte(int32_t value) { return value & 0xFF; }

// Loads the plug-in library LibraryFile (a full path) into LibraryHandle and asks its
// CreateIntfObject for the interface InterfaceId, stored in Intf. Raises an error on every
// failure, leaving in both out-parameters whatever was obtained, for the caller to release;
// on return the interface is valid.
void CreatePluginObject(const std::string& libraryFile, UniqueModule& libraryHandle, const GUID& interfaceId,
                        UniqueInterface& intf);

// Unregisters Server through the registration plug-in RegistrarFile, as the rollback of its
// registration does; true when the plug-in reports success.
bool UnregisterComServerForRollback(const std::string& registrarFile, const std::string& server);

// Creates the temporary file that will become Target; a failure names Target, the file the
// user knows ("Cannot create file %s").
std::unique_ptr<TFileStream> CreateFileFor(const std::string& temporary, const std::string& target);

// The uninstall script ScriptFile read whole into memory, the file closed again.
std::unique_ptr<TStream> ScriptInMemory(const std::string& scriptFile);

// Puts Text in double quotes when it holds a blank (character 32); otherwise returns it unchanged.
std::string QuoteIfSpaced(const std::string& text);

// What a run element starts: the program's path and the command line, with macros expanded
// (an unknown macro raises). Complete is false when a subtag other than cmd stopped the
// command line; CommandLine then holds what was built before it.
struct TProgramCommand {
    std::string Program;
    std::string CommandLine;
    bool Complete = true;
};
TProgramCommand ProgramCommand(const TXMLTag& run);

class TInstaller {
public:
    using TMessageEvent = std::function<void(const std::string& text)>;
    using TQueryPathEvent = std::function<void(std::string& path)>;

    TInstaller();
    ~TInstaller();
    TInstaller(const TInstaller&) = delete;
    TInstaller& operator=(const TInstaller&) = delete;

    TMessageEvent OnMessage;      // null: nothing is reported
    TQueryPathEvent OnQueryPath;  // null: the proposed folder is taken without asking
    // Nobody watches the run: a licence is not shown and counts as accepted.
    bool Silent = false;
    // Asked between the steps of an install run; true stops it (EInstallStopped). Null: never.
    std::function<bool()> StopRequested;
    bool AllowDowngrade = false;  // an older version may replace a newer one
    // Uninstall runs: a deletable key for which this says true stays (null: none does).
    std::function<bool(int32_t rootKey, const std::string& path)> KeepKey;

    // What the run asks its caller to end with besides success or failure, as deployment tools
    // read it: 0 nothing, ResultRestartRequired after a success, ResultOtherVersionInstalled
    // after a refusal.
    static constexpr int ResultRestartRequired = 3010;
    static constexpr int ResultOtherVersionInstalled = 1638;
    int ResultCode() const { return resultCode_; }

    void InstallFromScript(const std::string& scriptFile, const std::string& dataFile,
                           const std::string& installPath);
    void UninstallFromScript(const std::string& scriptFile);

    void LoadScript(const std::string& scriptFile);
    void SaveScript(const std::string& scriptFile);
    TXMLFile& Script() { return script_; }

    // Substitutes the arguments for the "%s" placeholders and passes the text to OnMessage.
    void Report(const std::string& format, std::initializer_list<std::string> args = {});

    // The changes of the install run under way, which a failed run undoes.
    TChangeJournal& Journal() { return journal_; }

private:
    // A script element's handler: takes the element, reports through Report, raises on failure.
    using TElementHandler = void (TInstaller::*)(TXMLTag& tag);
    // The root's subtags by name, with the handler of each run; a null handler skips the
    // element in that run.
    struct TElementKind {
        const char* Name;
        TElementHandler Install;
        TElementHandler Uninstall;
    };
    static const TElementKind ElementKinds[];

    // Raises EInstallStopped when the front end asked the install run to stop.
    void StopIfRequested() const;
    void InstallProject(TXMLTag& root, const std::string& installPath);
    void UninstallProject(TXMLTag& root);
    void RegisterUninstaller();
    void UnregisterUninstaller();
    void WriteIdentity(TRegistry& registry);
    std::string RegisteredString(const std::string& name);
    void CheckInstalledProducts(const TXMLTag& root);

    // Upgrades: the installed version of this id, read from its registered folder.
    void FindInstalledVersion(const TXMLTag& root);
    bool IsUpgradeInPlace() const;
    void RemoveWhatTheOldVersionAlonehad(const TXMLTag& root);
    void RemoveOldFoldersAndKeys(const TXMLTag& root);
    void UninstallOldVersion();
    // Hands each subtag of the root to its handler of the install or the uninstall run.
    void DispatchSubtags(TXMLTag& root, TElementHandler TElementKind::*run);
    std::string InstallFolder() const;
    std::string RegistrationKey();

    // Refuses a run whose installation folder is empty or relative when the run needs one:
    // a folder that is not a full path would put files and the uninstaller wherever the
    // current folder happens to be.
    void RequireFullInstallFolder(const TXMLTag& root, const std::string& folder, bool uninstallRun,
                                  bool uninstallerWanted);
    // Raise, before the run changes anything, what an element would otherwise refuse part-way:
    // paths that are not full paths, file names that leave their folder, and at uninstall the
    // folders whose contents may not be deleted.
    void CheckBeforeInstall(const TXMLTag& root);
    void CheckBeforeUninstall(const TXMLTag& root);
    // Deletes the key at path unless it is one that every product shares; such a key is kept
    // with a warning, and the uninstall goes on.
    void DeleteRegKeyUnlessShared(TRegistry& registry, const std::string& path);

    // File groups.
    void InstallGroup(TXMLTag& group);
    void InstallFile(TXMLTag& file, const std::string& folder, TFolderListing& listing);
    // Writes the member to Target, with the date and attributes given. TargetAttributes are
    // those of the file that Target names now, NoAttributes when there is none.
    void ExtractFile(const std::string& target, int32_t size, int64_t position, bool compressed, int32_t date,
                     uint32_t attributes, uint32_t targetAttributes);
    void UninstallGroup(TXMLTag& group);
    void UninstallFile(TXMLTag& file, const std::string& folder, const TFolderListing& listing);
    void DeleteInstalledFile(const std::string& target, bool newVersionWaits);
    bool IsUninstallerFile(const std::string& file) const;
    void ScheduleReplacement(const std::string& target);
    void ReportFolderThatStays(bool removed, const std::string& folder);

    // Registry entries.
    void InstallRegRootKey(TXMLTag& tag);
    void InstallRegKey(TXMLTag& tag, TRegistry& registry, const std::string& parentPath);
    void InstallRegData(TXMLTag& tag, TRegistry& registry, const std::string& keyPath);
    void WriteBinaryRegData(TRegistry& registry, const std::string& valueName, const std::string& hexText);
    void UninstallRegRootKey(TXMLTag& tag);
    void UninstallRegKey(TXMLTag& tag, TRegistry& registry, bool inheritedDeletable,
                         const std::string& parentPath);

    // Program runs.
    void RunProgram(TXMLTag& run, bool uninstallPass);
    void RunAtInstall(TXMLTag& run) { RunProgram(run, false); }
    void RunAtUninstall(TXMLTag& run) { RunProgram(run, true); }

    // Plug-in libraries.
    void RegisterComServer(TXMLTag& tag);
    void UnregisterComServer(TXMLTag& tag);
    void ShowLicense(TXMLTag& tag);

    // Shortcuts and list variables.
    void InstallShortcut(TXMLTag& tag);
    void UninstallShortcut(TXMLTag& tag);
    void InstallListEntry(TXMLTag& tag);
    void UninstallListEntry(TXMLTag& tag);
    // Tells running programs what the run changed in the environment and the file associations.
    void NotifyShell();

    // Install runs: kept copies of a killed run put back, the library copied beside the
    // uninstall script, and the rollback's report lines.
    void RestoreKeptCopies(TXMLTag& root);
    void CopyLibrary();
    void ReportText(const std::string& text);

    // The member reader on DataStream, made once per run and kept from file to file.
    TMemberReader& MemberReader();
    void CloseDataStream();

    TXMLFile script_;
    std::unique_ptr<TFileStream> DataStream;  // the data blob, open during an install run only
    std::unique_ptr<TMemberReader> memberReader_;
    TChangeJournal journal_;
    bool environmentChanged_ = false;
    bool associationsChanged_ = false;
    int resultCode_ = 0;
    std::string uninstallerFolder_;  // an uninstall run's: the folder of its script
    std::unique_ptr<TXMLFile> installed_;  // the installed version's uninstall script, if any
    std::string installedFolder_;          // its folder, with a trailing backslash
    // Every file of every group, whether the run wrote it or kept an existing one, counted as the
    // groups are installed: the size the list of installed programs shows.
    uint64_t packagedBytes_ = 0;
};

// "Unsupported subtag <%s> found in <%s>": an element stands where its name is not allowed.
[[noreturn]] void RaiseUnsupportedSubtag(const TXMLTag& tag, const TXMLTag& parent);
