// TChangeJournal: every change an install run makes, in order, so that a failed run can undo
// them and leave the machine as it found it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "FileSystem.h"
#include "Registry.h"

class TChangeJournal : public TRegistryWatcher {
public:
    using TReportText = std::function<void(const std::string& text)>;
    using TUndo = std::function<bool()>;  // true when the change was undone

    // Gives a complete new version of a file the target's name: without Replace it must not
    // take the place of anything already there (TargetExists).
    using TMoveNewVersion = std::function<TMoveOutcome(bool replace)>;

    // Puts a new version, complete, in place of Target. Target's attributes (NoAttributes when
    // absent) may be stale; the file system has the last word. A previous version is moved
    // aside to its kept copy first, so that at every moment it is either in place or kept, and
    // the journal knows it before the new version arrives. A read-only file or a folder is never
    // replaced. False when Target could not be placed; the new version is then still where it was.
    bool PlaceFile(const TMoveNewVersion& moveNewVersion, const std::string& target, uint32_t targetAttributes);
    // The same for a new version in the file Temporary, moved by name.
    bool PlaceFile(const std::string& temporary, const std::string& target, uint32_t targetAttributes);

    void FolderCreated(const std::string& folder);
    // The date and attributes of a file the run did not write are about to change.
    void FileStampChanging(const std::string& file);
    void ComServerRegistered(const std::string& server, TUndo unregister);
    void ProgramRun(const std::string& commandLine);
    // Any other change, about to be made, with the step that undoes it.
    void ChangeMade(std::string subject, TUndo undo);

    // TRegistryWatcher: keys created and values written through a watched registry object.
    void KeyCreated(int32_t rootKey, const std::string& path) override;
    void ValueWriting(TRegistry& registry, const std::string& name) override;

    // The run succeeded: the kept previous versions go.
    void Commit(const TReportText& report);
    // The run failed: every change is undone, the last first, each step reported. A step that
    // fails is reported as a warning and the rest goes on; nothing is raised.
    void RollBack(const TReportText& report);

private:
    struct TChange {
        std::string Subject;  // the path or key the report names
        TUndo Undo;           // empty: the change cannot be undone
        std::string KeptCopy; // a replaced file's previous version
    };

    void Record(std::string subject, TUndo undo, std::string keptCopy = std::string());
    bool IsOwnFile(const std::string& file) const;
    bool IsOwnKey(int32_t rootKey, const std::string& path) const;

    std::vector<TChange> changes_;
    std::unordered_set<std::string> ownFiles_;   // created or replaced by this run
    std::unordered_set<std::string> ownKeys_;    // created by this run
    std::unordered_set<std::string> savedValues_;  // values whose first state is recorded
};

// The report's name of a registry key: the root key's name, a backslash and the path.
std::string RegistryKeyName(int32_t rootKey, const std::string& path);
