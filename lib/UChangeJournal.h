// TChangeJournal: every change an install run makes, in order, so that a failed run can undo
// them and leave the machine as it found it. The journal is a file (TJournalFile), written
// before or as each change is made: memory does not grow with the changes, and a run that is
// killed leaves it behind for the next run into the same folder, which undoes what it says.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "FileSystem.h"
#include "Registry.h"

class TJournalFile;

class TChangeJournal : public TRegistryWatcher {
public:
    using TReportText = std::function<void(const std::string& text)>;
    using TFields = std::vector<std::string>;

    // The file name of the journal in the installation folder.
    static const char* const FileName;

    TChangeJournal();
    ~TChangeJournal() override;
    TChangeJournal(const TChangeJournal&) = delete;
    TChangeJournal& operator=(const TChangeJournal&) = delete;

    // Undoes what the journal a killed run left in Folder says (or finishes the run when it had
    // committed), then deletes it. Raises EInstallError when another run holds the journal: two
    // runs must not work in one folder at the same time. Before an uninstall, a previous version
    // that cannot be put back (its file is in use) is deleted rather than kept for a next run.
    enum class TRecovery { BeforeInstall, BeforeUninstall };
    static void RecoverKilledRun(const std::string& folder, const TReportText& report, TRecovery recovery);

    // Starts the journal of a run into InstallFolder (with a trailing backslash; may be empty).
    // It lives in that folder, where the next run finds it; until the run creates the folder it
    // lives in the temporary folder, where no later run looks.
    void Begin(const std::string& installFolder);

    // Gives a complete new version of a file the target's name: without Replace it must not
    // take the place of anything already there (TargetExists).
    using TMoveNewVersion = std::function<TMoveOutcome(bool replace)>;

    // Puts a new version, complete, in place of Target. Target's attributes (NoAttributes when
    // absent) may be stale; the file system has the last word. A previous version is moved
    // aside to its kept copy first, so that at every moment it is either in place or kept, and
    // the journal knows it before the new version arrives: a read-only previous version is moved
    // aside like any other (a rename needs no write access to the file), keeping its attributes
    // for a rollback. A folder is never replaced. False when Target could not be placed; the new
    // version is then still where it was.
    bool PlaceFile(const TMoveNewVersion& moveNewVersion, const std::string& target, uint32_t targetAttributes);
    // The same for a new version in the file Temporary, moved by name.
    bool PlaceFile(const std::string& temporary, const std::string& target, uint32_t targetAttributes);

    // Schedules Waiting, a complete new version beside Target, to take Target's place at the next
    // restart, Target being in use now. A rollback cancels the schedule and deletes Waiting.
    bool ScheduleReplacement(const std::string& waiting, const std::string& target);

    void FolderCreated(const std::string& folder);
    // A file of the previous version that this one no longer has: moved aside to its kept copy,
    // which a rollback puts back and the commit deletes. False when it could not be moved.
    bool RemoveFile(const std::string& file);
    // The date and attributes of a file the run did not write are about to change.
    void FileStampChanging(const std::string& file);
    // A COM server registered through the registration plug-in RegistrarFile.
    void ComServerRegistered(const std::string& registrarFile, const std::string& server);
    void ProgramRun(const std::string& commandLine);
    // A value of the user's (or, with System, the machine's) environment is about to change;
    // Existed tells whether it was there, Type and Data what it held.
    void EnvironmentValueChanging(bool system, const std::string& name, bool existed, uint32_t type,
                                  const std::vector<uint8_t>& data);

    // TRegistryWatcher: keys created and values written through a watched registry object.
    void KeyCreated(int32_t rootKey, const std::string& path) override;
    void ValueWriting(TRegistry& registry, const std::string& name) override;

    // A change of one of the kinds the journal knows (its code, see ChangeKinds in the unit),
    // with the fields that kind's undo step reads. Written through before the call returns.
    void Record(char kind, const TFields& fields);

    // The run succeeded: the kept previous versions go, and the journal with them.
    void Commit(const TReportText& report);
    // The run failed: every change is undone, the last first, each step reported. A step that
    // fails is reported as a warning and the rest goes on; nothing is raised.
    void RollBack(const TReportText& report);

private:
    void Open();
    void MoveIntoInstallFolder();
    bool IsOwnKey(int32_t rootKey, const std::string& path) const;

    std::unique_ptr<TJournalFile> file_;
    std::string installFolder_;
    bool inInstallFolder_ = false;
    // Registry entries are few beside files: these keep a value written twice, and the values
    // of a key the run created, out of the journal and out of the rollback's report.
    std::unordered_set<std::string> ownKeys_;
    std::unordered_set<std::string> savedValues_;
};

// The report's name of a registry key: the root key's name, a backslash and the path.
std::string RegistryKeyName(int32_t rootKey, const std::string& path);
