#include "UChangeJournal.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "EnvironmentKey.h"
#include "Format.h"
#include "PathNames.h"
#include "UFileProcs.h"
#include "UInstaller.h"
#include "UJournalFile.h"
#include "ScriptSchema.h"
#include "UMessages.h"

namespace {

using TFields = TChangeJournal::TFields;

// The codes of the records; a new kind of change takes a new code and a row in ChangeKinds.
const char FileCreated = 'F';
const char FileReplaced = 'R';
const char FolderMade = 'D';
const char FileStamp = 'S';
const char KeyMade = 'K';
const char ValueReplaced = 'V';
const char ValueCreated = 'N';
const char ComServer = 'C';
const char ProgramStarted = 'P';
const char ReplacementScheduled = 'W';
const char EnvironmentValue = 'E';
const char Committed = '!';

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string FolderId(const std::string& folder) { return Upper(FullPathName(RemoveTrailingBackslash(folder))); }

std::string KeyId(int32_t rootKey, const std::string& path)
{
    return std::to_string(rootKey) + "\\" + Upper(path);
}

int32_t RootKeyOf(const TFields& fields) { return static_cast<int32_t>(std::strtol(fields[1].c_str(), nullptr, 10)); }

bool IsGone(const std::string& path) { return GetPathAttributes(path) == NoAttributes; }

bool IsLinkPath(const std::string& path)
{
    const uint32_t attributes = GetPathAttributes(path);
    return attributes != NoAttributes && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// What stands under a created name now may be a link that someone put there since: it goes as
// a link, and what it points to is never touched.
bool RemoveCreatedFile(const std::string& file)
{
    if (IsLinkPath(file)) return RemoveLink(file) || IsGone(file);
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
    if (IsLinkPath(folder)) return RemoveLink(folder) || IsGone(folder);
    return RemoveFolder(folder) || !IsExistingFolder(folder);
}

bool OpenExistingKey(TRegistry& registry, int32_t rootKey, const std::string& path)
{
    registry.SetRootKey(rootKey);
    return registry.OpenKey("\\" + path, false) == ERROR_SUCCESS;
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

std::string HexOf(const std::vector<uint8_t>& data)
{
    static const char Digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(data.size() * 2);
    for (uint8_t byte : data) {
        text += Digits[byte >> 4];
        text += Digits[byte & 15];
    }
    return text;
}

std::vector<uint8_t> BytesOfHex(const std::string& text)
{
    std::vector<uint8_t> data;
    for (std::string::size_type i = 0; i + 1 < text.size(); i += 2)
        data.push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    return data;
}

std::string RootKeyName(int32_t rootKey)
{
    if (const char* name = ScriptSchema::RootKeyName(rootKey))
        return name;
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(rootKey));
    return text;
}

// Field 0 of every record is its code; the fields after it are the kind's own.
std::string PathSubject(const TFields& fields) { return fields[1]; }
std::string KeySubject(const TFields& fields) { return RegistryKeyName(RootKeyOf(fields), fields[2]); }
std::string ValueSubject(const TFields& fields)
{
    return FormatText(SValueOfKey, {KeySubject(fields), fields[3].empty() ? SDefaultValue : fields[3]});
}
std::string ServerSubject(const TFields& fields) { return fields[2]; }

bool UndoFileCreated(const TFields& f) { return RemoveCreatedFile(f[1]); }
bool UndoFileReplaced(const TFields& f) { return PutBackKeptCopy(f[2], f[1]); }
bool UndoFolderMade(const TFields& f) { return RemoveCreatedFolder(f[1]); }
bool UndoFileStamp(const TFields& f)
{
    TFileStamp stamp;
    stamp.LastWrite = std::strtoull(f[2].c_str(), nullptr, 10);
    stamp.Attributes = static_cast<uint32_t>(std::strtoul(f[3].c_str(), nullptr, 10));
    return WriteFileStamp(f[1], stamp);
}
bool UndoKeyMade(const TFields& f) { return RemoveCreatedKey(RootKeyOf(f), f[2]); }
bool UndoValueReplaced(const TFields& f)
{
    return RestoreValue(RootKeyOf(f), f[2], f[3], static_cast<uint32_t>(std::strtoul(f[4].c_str(), nullptr, 10)),
                        BytesOfHex(f[5]));
}
bool UndoValueCreated(const TFields& f) { return RemoveCreatedValue(RootKeyOf(f), f[2], f[3]); }
bool UndoComServer(const TFields& f) { return UnregisterComServerForRollback(f[1], f[2]); }

std::string EnvironmentSubject(const TFields& f)
{
    return FormatText(SValueOfKey, {TEnvironmentKey::Name(f[1] == "1"), f[2]});
}
// The value as it was, byte for byte, or no value when there was none.
bool UndoEnvironmentValue(const TFields& f)
{
    TEnvironmentKey key;
    if (key.Open(f[1] == "1") != ERROR_SUCCESS) return false;
    if (f[3] != "1") return key.Delete(f[2]);
    TEnvironmentValue value;
    value.Type = static_cast<uint32_t>(std::strtoul(f[4].c_str(), nullptr, 10));
    value.Data = BytesOfHex(f[5]);
    return key.Write(f[2], value) == ERROR_SUCCESS;
}

bool KeptCopyExists(const TFields& f) { return !IsGone(f[2]); }
bool UndoReplacementScheduled(const TFields& f) { return CancelAtRestart(f[2]) && RemoveCreatedFile(f[2]); }

struct TChangeKind {
    char Code;
    size_t FieldCount;  // the code included
    std::string (*Subject)(const TFields& fields);
    bool (*Undo)(const TFields& fields);  // null: the change cannot be undone
    // Null, or false when the change never happened: its record is written ahead of it.
    bool (*Happened)(const TFields& fields);
};

const TChangeKind ChangeKinds[] = {
    {FileCreated, 2, PathSubject, UndoFileCreated, nullptr},
    {FileReplaced, 3, PathSubject, UndoFileReplaced, KeptCopyExists},
    {FolderMade, 2, PathSubject, UndoFolderMade, nullptr},
    {FileStamp, 4, PathSubject, UndoFileStamp, nullptr},
    {KeyMade, 3, KeySubject, UndoKeyMade, nullptr},
    {ValueReplaced, 6, ValueSubject, UndoValueReplaced, nullptr},
    {ValueCreated, 4, ValueSubject, UndoValueCreated, nullptr},
    {ComServer, 3, ServerSubject, UndoComServer, nullptr},
    {ProgramStarted, 2, PathSubject, nullptr, nullptr},
    {ReplacementScheduled, 3, PathSubject, UndoReplacementScheduled, nullptr},
    {EnvironmentValue, 6, EnvironmentSubject, UndoEnvironmentValue, nullptr},
};

// Null for a record the journal does not know or that is cut short: it is passed over.
const TChangeKind* KindOf(const TFields& fields)
{
    if (fields.empty() || fields[0].size() != 1) return nullptr;
    for (const TChangeKind& kind : ChangeKinds)
        if (kind.Code == fields[0][0]) return fields.size() >= kind.FieldCount ? &kind : nullptr;
    return nullptr;
}

void SafeReport(const TChangeJournal::TReportText& report, const std::string& text)
{
    try {
        report(text);
    } catch (...) {
    }
}

// Undoes one change and reports it; a step that raises is a failed step like any other. False
// when the step failed.
bool UndoChange(const TFields& fields, const TChangeJournal::TReportText& report)
{
    const TChangeKind* kind = KindOf(fields);
    if (kind == nullptr) return true;
    std::string subject;
    try {
        if (kind->Happened && !kind->Happened(fields)) return true;
        subject = kind->Subject(fields);
        if (!kind->Undo) {
            report(FormatText(SCannotUndo, {subject}));
            return true;
        }
        report(FormatText(SRollingBack, {subject}));
        if (kind->Undo(fields)) return true;
        report(FormatText(SRollbackFailed, {subject}));
    } catch (...) {
        SafeReport(report, FormatText(SRollbackFailed, {subject}));
    }
    return false;
}

bool IsFileReplaced(const TFields& fields)
{
    return fields.size() >= 3 && fields[0].size() == 1 && fields[0][0] == FileReplaced;
}

// A kept copy that cannot be deleted (a running program's file can be renamed but not deleted)
// is renamed to a temporary file's name: the next run must not take it for a version to put
// back, and removes it as stale.
void DeleteKeptCopy(const TFields& fields, const TChangeJournal::TReportText& report)
{
    if (!IsFileReplaced(fields)) return;
    const std::string& keptCopy = fields[2];
    if (IsGone(keptCopy) || RemoveCreatedFile(keptCopy)) return;
    if (!MoveFileReplacing(keptCopy, TemporaryFileFor(keptCopy)))
        SafeReport(report, FormatText(SKeptCopyStays, {keptCopy}));
}

// Until the installation folder exists: no later run looks here, but memory stays small.
std::string TemporaryJournalName()
{
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    const std::string temporary = length == 0 || length > MAX_PATH ? std::string() : AddTrailingBackslash(std::string(folder, length));
    static unsigned counter = 0;
    return temporary + "Varnel-" + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount64()) + "-" + std::to_string(++counter) + ".vnl-journal";
}

// The last record tells whether the run had committed: its kept copies then go, nothing else.
bool HasCommitted(TJournalFile& file)
{
    bool committed = false;
    file.ForEach([&committed](const TFields& fields) { committed = fields.size() == 1 && fields[0].size() == 1 && fields[0][0] == Committed; });
    return committed;
}

// Undoes the changes of Journal, the last first. A record of the folder that holds the journal
// file cannot be undone while the file is in it: the journal moves to the temporary folder
// first and the reading goes on there. With DropStuckCopies, a previous version that cannot be
// put back (its file is in use) is deleted: an uninstall removes the file anyway.
void UndoAll(TJournalFile& journal, const TChangeJournal::TReportText& report, bool dropStuckCopies)
{
    journal.ForEachBackward([&](const TFields& fields) {
        if (fields.size() >= 2 && fields[0].size() == 1 && fields[0][0] == FolderMade &&
            FolderId(fields[1]) == FolderId(FolderOfFile(journal.Path())))
            journal.MoveTo(TemporaryJournalName());
        if (!UndoChange(fields, report) && dropStuckCopies && IsFileReplaced(fields))
            DeleteKeptCopy(fields, report);
    });
}

void FinishCommit(TJournalFile& journal, const TChangeJournal::TReportText& report)
{
    journal.ForEach([&report](const TFields& fields) { DeleteKeptCopy(fields, report); });
}

void DeleteJournal(TJournalFile& journal, const TChangeJournal::TReportText& report)
{
    if (!journal.Delete())
        SafeReport(report, FormatText(SJournalStays, {journal.Path()}));
}

}  // namespace

const char* const TChangeJournal::FileName = "Varnel.vnl-journal";

std::string RegistryKeyName(int32_t rootKey, const std::string& path)
{
    return RootKeyName(rootKey) + "\\" + path;
}

TChangeJournal::TChangeJournal() = default;

// A journal left open by a run that never finished (an object freed without Commit or RollBack)
// stays on disk for the next run.
TChangeJournal::~TChangeJournal() = default;

void TChangeJournal::RecoverKilledRun(const std::string& folder, const TReportText& report, TRecovery recovery)
{
    if (folder.empty()) return;
    const std::string path = AddTrailingBackslash(folder) + FileName;
    std::unique_ptr<TJournalFile> journal;
    try {
        journal = TJournalFile::Open(path);
    } catch (const EFOpenError& error) {
        throw EInstallError(FormatText(SJournalInUse, {RemoveTrailingBackslash(folder)}), error.ErrorCode());
    } catch (const EStreamError&) {
        // A file of the journal's name that is no journal tells nothing to undo; it is left
        // alone and taken over by this run.
        SafeReport(report, FormatText(SJournalUnreadable, {path}));
        return;
    }
    if (!journal) return;
    if (HasCommitted(*journal)) {
        report(FormatText(SFinishingKilledRun, {RemoveTrailingBackslash(folder)}));
        FinishCommit(*journal, report);
    } else {
        report(FormatText(SUndoingKilledRun, {RemoveTrailingBackslash(folder)}));
        UndoAll(*journal, report, recovery == TRecovery::BeforeUninstall);
    }
    DeleteJournal(*journal, report);
}

void TChangeJournal::Begin(const std::string& installFolder)
{
    installFolder_ = installFolder;
    if (!file_) Open();
    else MoveIntoInstallFolder();
}

// The journal goes into the installation folder as soon as there is one.
void TChangeJournal::Open()
{
    if (!installFolder_.empty() && IsExistingFolder(installFolder_)) {
        file_ = TJournalFile::Create(AddTrailingBackslash(installFolder_) + FileName);
        inInstallFolder_ = true;
    } else {
        file_ = TJournalFile::Create(TemporaryJournalName());
    }
}

void TChangeJournal::MoveIntoInstallFolder()
{
    if (inInstallFolder_ || installFolder_.empty() || !IsExistingFolder(installFolder_)) return;
    inInstallFolder_ = file_->MoveTo(AddTrailingBackslash(installFolder_) + FileName);
}

void TChangeJournal::Record(char kind, const TFields& fields)
{
    if (!file_) Open();
    TFields record;
    record.reserve(fields.size() + 1);
    record.emplace_back(1, kind);
    record.insert(record.end(), fields.begin(), fields.end());
    file_->Append(record);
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
// and only a name that turns out to be taken costs the lookups of the replace path. A file that
// already has a kept copy was replaced earlier in this run (a kill's kept copies are put back
// before the run begins): its first version is safe, and the new one simply takes its place.
// The record of a replacement goes first, that of a new file after it: a record must never
// claim a file that was there before the run.
bool TChangeJournal::PlaceFile(const TMoveNewVersion& moveNewVersion, const std::string& target,
                               uint32_t targetAttributes)
{
    if (targetAttributes == NoAttributes) {
        const TMoveOutcome outcome = moveNewVersion(false);
        if (outcome == TMoveOutcome::Failed) return false;
        if (outcome == TMoveOutcome::Moved) {
            Record(FileCreated, {target});
            return true;
        }
        targetAttributes = GetPathAttributes(target);
        if (targetAttributes == NoAttributes) return false;
    }
    if (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;

    const std::string keptCopy = KeptCopyOf(target);
    if (!IsGone(keptCopy)) {
        // Written earlier in this run; a read-only bit from then would refuse the replacement.
        if (targetAttributes & FILE_ATTRIBUTE_READONLY) SetPathAttributes(target, FILE_ATTRIBUTE_NORMAL);
        return moveNewVersion(true) == TMoveOutcome::Moved;
    }
    Record(FileReplaced, {target, keptCopy});
    if (MoveFileIfAbsent(target, keptCopy) != TMoveOutcome::Moved) return false;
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

// Recorded ahead: a run killed in between leaves a record whose undo finds nothing scheduled.
bool TChangeJournal::ScheduleReplacement(const std::string& waiting, const std::string& target)
{
    Record(ReplacementScheduled, {target, waiting});
    return ReplaceAtRestart(waiting, target);
}

// The file's removal is a replacement without a new version: its kept copy is put back by a
// rollback and deleted by the commit.
bool TChangeJournal::RemoveFile(const std::string& file)
{
    const std::string keptCopy = KeptCopyOf(file);
    if (!IsGone(keptCopy)) return false;
    Record(FileReplaced, {file, keptCopy});
    return MoveFileIfAbsent(file, keptCopy) == TMoveOutcome::Moved;
}

void TChangeJournal::FolderCreated(const std::string& folder)
{
    Record(FolderMade, {folder});
    if (!inInstallFolder_) MoveIntoInstallFolder();
}

void TChangeJournal::FileStampChanging(const std::string& file)
{
    TFileStamp stamp;
    if (!ReadFileStamp(file, stamp)) return;
    Record(FileStamp, {file, std::to_string(stamp.LastWrite), std::to_string(stamp.Attributes)});
}

void TChangeJournal::ComServerRegistered(const std::string& registrarFile, const std::string& server)
{
    Record(ComServer, {registrarFile, server});
}

void TChangeJournal::EnvironmentValueChanging(bool system, const std::string& name, bool existed, uint32_t type,
                                              const std::vector<uint8_t>& data)
{
    Record(EnvironmentValue, {system ? "1" : "0", name, existed ? "1" : "0", std::to_string(type), HexOf(data)});
}

void TChangeJournal::ProgramRun(const std::string& commandLine)
{
    Record(ProgramStarted, {commandLine});
}

void TChangeJournal::KeyCreated(int32_t rootKey, const std::string& path)
{
    ownKeys_.insert(KeyId(rootKey, path));
    Record(KeyMade, {std::to_string(rootKey), path});
}

// Only the state before the run counts: a value written twice is recorded once, and the values
// of a key the run created go with the key.
void TChangeJournal::ValueWriting(TRegistry& registry, const std::string& name)
{
    const int32_t rootKey = registry.RootKey();
    const std::string path = registry.CurrentPath();
    if (IsOwnKey(rootKey, path) || !savedValues_.insert(KeyId(rootKey, path) + "\n" + Upper(name)).second)
        return;
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (registry.ReadValue(name, type, data))
        Record(ValueReplaced, {std::to_string(rootKey), path, name, std::to_string(type), HexOf(data)});
    else
        Record(ValueCreated, {std::to_string(rootKey), path, name});
}

// The commit record goes first: a run killed while it deletes the kept copies is finished by
// the next run, never undone.
void TChangeJournal::Commit(const TReportText& report)
{
    if (!file_) return;
    try {
        Record(Committed, {});
        FinishCommit(*file_, report);
    } catch (const Exception&) {
        // The run's changes stand whatever happens to the journal. A kept copy that stays is
        // taken by the next run for a killed run's and put back: the safe side.
    }
    DeleteJournal(*file_, report);
    file_.reset();
    ownKeys_.clear();
    savedValues_.clear();
}

void TChangeJournal::RollBack(const TReportText& report)
{
    if (!file_) return;
    try {
        UndoAll(*file_, report, false);
    } catch (const Exception&) {
        // The journal could not be read to its start: it stays for the next run to finish.
        file_.reset();
        return;
    }
    DeleteJournal(*file_, report);
    file_.reset();
    ownKeys_.clear();
    savedValues_.clear();
}
