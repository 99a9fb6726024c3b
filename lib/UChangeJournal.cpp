#include "UChangeJournal.h"

#include <cctype>
#include <cstdio>

#include "Format.h"
#include "PathNames.h"
#include "UFileProcs.h"

namespace {

const char* const SRollingBack = "Rolling back: %s";
const char* const SRollbackFailed = "WARNING: Could not roll back %s";
const char* const SCannotUndo = "Cannot undo: %s";
const char* const SKeptCopyStays = "WARNING: Could not delete the previous version %s";
const char* const SValueOfKey = "%s, value %s";
const char* const SDefaultValue = "(default)";

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Files, keys and values are named without regard to case on Windows.
std::string FileId(const std::string& path) { return Upper(FullPathName(path)); }

std::string KeyId(int32_t rootKey, const std::string& path)
{
    return std::to_string(rootKey) + "\\" + Upper(path);
}

bool IsGone(const std::string& path) { return GetPathAttributes(path) == NoAttributes; }

bool RemoveCreatedFile(const std::string& file)
{
    SetPathAttributes(file, FILE_ATTRIBUTE_NORMAL);
    return RemoveFile(file) || IsGone(file);
}

// The new version goes first; when it cannot, the kept copy stays where the next run of the
// package finds it and puts it back.
bool PutBackKeptCopy(const std::string& keptCopy, const std::string& file)
{
    if (!IsGone(file) && !RemoveCreatedFile(file)) return false;
    return MoveFileIfAbsent(keptCopy, file) == TMoveOutcome::Moved;
}

bool RemoveCreatedFolder(const std::string& folder)
{
    // A folder that holds something the run did not make stays; that is a failed step.
    return RemoveFolder(folder) || !IsExistingFolder(folder);
}

bool OpenExistingKey(TRegistry& registry, int32_t rootKey, const std::string& path)
{
    registry.SetRootKey(rootKey);
    return registry.OpenKey("\\" + path, false);
}

bool RemoveCreatedKey(int32_t rootKey, const std::string& path)
{
    TRegistry registry;
    if (!OpenExistingKey(registry, rootKey, path)) return true;
    registry.CloseKey();
    return registry.DeleteKey("\\" + path);
}

bool RemoveCreatedValue(int32_t rootKey, const std::string& path, const std::string& name)
{
    TRegistry registry;
    if (!OpenExistingKey(registry, rootKey, path)) return true;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    return registry.DeleteValue(name) || !registry.ReadValue(name, type, data);
}

bool RestoreValue(int32_t rootKey, const std::string& path, const std::string& name, uint32_t type,
                  const std::vector<uint8_t>& data)
{
    TRegistry registry;
    return OpenExistingKey(registry, rootKey, path) && registry.WriteRawValue(name, type, data);
}

std::string RootKeyName(int32_t rootKey)
{
    switch (static_cast<uint32_t>(rootKey)) {
    case 0x80000000u: return "HKEY_CLASSES_ROOT";
    case 0x80000001u: return "HKEY_CURRENT_USER";
    case 0x80000002u: return "HKEY_LOCAL_MACHINE";
    case 0x80000003u: return "HKEY_USERS";
    case 0x80000005u: return "HKEY_CURRENT_CONFIG";
    default: {
        char text[16];
        std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(rootKey));
        return text;
    }
    }
}

}  // namespace

std::string RegistryKeyName(int32_t rootKey, const std::string& path)
{
    return RootKeyName(rootKey) + "\\" + path;
}

void TChangeJournal::Record(std::string subject, TUndo undo, std::string keptCopy)
{
    changes_.push_back({std::move(subject), std::move(undo), std::move(keptCopy)});
}

bool TChangeJournal::IsOwnFile(const std::string& file) const
{
    return ownFiles_.count(FileId(file)) != 0;
}

// A key below a key the run created is the run's own too.
bool TChangeJournal::IsOwnKey(int32_t rootKey, const std::string& path) const
{
    for (std::string key = path;;) {
        if (ownKeys_.count(KeyId(rootKey, key)) != 0) return true;
        const std::string::size_type cut = key.rfind('\\');
        if (cut == std::string::npos) return false;
        key.resize(cut);
    }
}

// A new file is tried without replacing first: the name is looked up once, by the move itself,
// and only a name that turns out to be taken costs the lookups of the replace path.
bool TChangeJournal::PlaceFile(const TMoveNewVersion& moveNewVersion, const std::string& target,
                               uint32_t targetAttributes)
{
    if (targetAttributes == NoAttributes) {
        const TMoveOutcome outcome = moveNewVersion(false);
        if (outcome == TMoveOutcome::Failed) return false;
        if (outcome == TMoveOutcome::Moved) {
            if (ownFiles_.insert(FileId(target)).second)
                Record(target, [target] { return RemoveCreatedFile(target); });
            return true;
        }
        targetAttributes = GetPathAttributes(target);
        if (targetAttributes == NoAttributes) return false;
    }
    if (targetAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (IsOwnFile(target)) return moveNewVersion(true) == TMoveOutcome::Moved;

    const std::string keptCopy = KeptCopyOf(target);
    if (MoveFileIfAbsent(target, keptCopy) != TMoveOutcome::Moved) return false;
    ownFiles_.insert(FileId(target));
    Record(target, [keptCopy, target] { return PutBackKeptCopy(keptCopy, target); }, keptCopy);
    return moveNewVersion(false) == TMoveOutcome::Moved;
}

bool TChangeJournal::PlaceFile(const std::string& temporary, const std::string& target, uint32_t targetAttributes)
{
    return PlaceFile(
        [&temporary, &target](bool replace) {
            if (!replace) return MoveFileIfAbsent(temporary, target);
            return MoveFileReplacing(temporary, target) ? TMoveOutcome::Moved : TMoveOutcome::Failed;
        },
        target, targetAttributes);
}

void TChangeJournal::FolderCreated(const std::string& folder)
{
    Record(folder, [folder] { return RemoveCreatedFolder(folder); });
}

void TChangeJournal::FileStampChanging(const std::string& file)
{
    TFileStamp stamp;
    if (IsOwnFile(file) || !ReadFileStamp(file, stamp)) return;
    Record(file, [file, stamp] { return WriteFileStamp(file, stamp); });
}

void TChangeJournal::ComServerRegistered(const std::string& server, TUndo unregister)
{
    Record(server, std::move(unregister));
}

void TChangeJournal::ChangeMade(std::string subject, TUndo undo)
{
    Record(std::move(subject), std::move(undo));
}

void TChangeJournal::ProgramRun(const std::string& commandLine)
{
    Record(commandLine, nullptr);
}

void TChangeJournal::KeyCreated(int32_t rootKey, const std::string& path)
{
    ownKeys_.insert(KeyId(rootKey, path));
    Record(RegistryKeyName(rootKey, path), [rootKey, path] { return RemoveCreatedKey(rootKey, path); });
}

// Only the state before the run counts: a value written twice is recorded once, and the values
// of a key the run created go with the key.
void TChangeJournal::ValueWriting(TRegistry& registry, const std::string& name)
{
    const int32_t rootKey = registry.RootKey();
    const std::string path = registry.CurrentPath();
    if (IsOwnKey(rootKey, path) || !savedValues_.insert(KeyId(rootKey, path) + "\n" + Upper(name)).second)
        return;
    const std::string subject =
        FormatText(SValueOfKey, {RegistryKeyName(rootKey, path), name.empty() ? SDefaultValue : name});
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (registry.ReadValue(name, type, data))
        Record(subject, [rootKey, path, name, type, data] { return RestoreValue(rootKey, path, name, type, data); });
    else
        Record(subject, [rootKey, path, name] { return RemoveCreatedValue(rootKey, path, name); });
}

// A kept copy that cannot be deleted (a running program's file can be renamed but not deleted)
// is renamed to a temporary file's name: the next run must not take it for a version to put
// back, and removes it as stale.
void TChangeJournal::Commit(const TReportText& report)
{
    for (const TChange& change : changes_) {
        if (change.KeptCopy.empty() || RemoveCreatedFile(change.KeptCopy)) continue;
        if (!MoveFileReplacing(change.KeptCopy, TemporaryFileFor(change.KeptCopy)))
            report(FormatText(SKeptCopyStays, {change.KeptCopy}));
    }
    changes_.clear();
}

void TChangeJournal::RollBack(const TReportText& report)
{
    for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
        try {
            if (!change->Undo) {
                report(FormatText(SCannotUndo, {change->Subject}));
                continue;
            }
            report(FormatText(SRollingBack, {change->Subject}));
            if (!change->Undo())
                report(FormatText(SRollbackFailed, {change->Subject}));
        } catch (...) {
            // An undo step that raises is a failed step like any other; the rest still runs.
            try {
                report(FormatText(SRollbackFailed, {change->Subject}));
            } catch (...) {
            }
        }
    }
    changes_.clear();
}
