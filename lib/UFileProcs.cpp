/*
 * Walks and deletes folder trees, creates missing folders with their parents, names the helper
 * files that stand beside a target, and runs a program to its end. The tree routines share
 * WalkEntries, which hands each entry to a callback with an untyped pointer. The callbacks defined
 * here take it as a bool that starts true and that they only ever turn false, so one failure
 * outlasts later successes. TFolderListing reads a folder once and then answers attribute
 * questions from memory, as long as Note tells it of later changes.
 */
#include "UFileProcs.h"

#include <cctype>

#include "FileSystem.h"
#include "Path.h"
#include "Process.h"

namespace {
constexpr uint32_t ReadOnlyAndHidden = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
constexpr uint32_t FolderBit = FILE_ATTRIBUTE_DIRECTORY;
constexpr uint32_t VolumeLabelBit = 0x08;
constexpr uint32_t LinkBit = FILE_ATTRIBUTE_REPARSE_POINT;

bool IsFolder(uint32_t attributes) { return (attributes & FolderBit) != 0; }
bool IsLink(uint32_t attributes) { return (attributes & LinkBit) != 0; }

// The walk behind WalkFolder. With enterLinks false a sub-folder that is a junction or symbolic
// link is handed to the callback like a file and never entered, so that the deleting routines
// cannot reach past the tree they were given.
void WalkEntries(const std::string& folder, TWalkFolderProc callback, void* data, int mode,
                 bool enterLinks)
{
    const std::string prefix = AddTrailingBackslash(folder);
    TFolderEnumeration entries(prefix + "*.*");
    TFolderEntry entry;
    while (entries.Next(entry)) {
        // Descending into "." would walk the same folder without end, and ".." would leave the
        // tree.
        if (entry.Name == "." || entry.Name == "..") continue;
        const std::string path = prefix + entry.Name;
        const bool descend = IsFolder(entry.Attributes) && (enterLinks || !IsLink(entry.Attributes));
        // Contents first means that a sub-folder is already emptied when the callback gets it,
        // which a removal needs. A mode that is neither of the two tested here, such as
        // WalkFolderOnly, reports sub-folders but enters none.
        if (descend && mode == WalkContentsFirst)
            WalkEntries(path + "\\", callback, data, mode, enterLinks);
        callback(path, entry.Attributes, data);
        if (descend && mode == WalkFolderFirst)
            WalkEntries(path + "\\", callback, data, mode, enterLinks);
    }
}

// Read-only and hidden would stop the removal; the outcome is left to the removal itself.
// A link is changed through its own handle, so the bits of what it points to stay as they are.
void ClearReadOnlyAndHidden(const std::string& path, uint32_t attributes)
{
    // The other bits are kept: 0x23 (read-only, hidden, archive) becomes 0x20.
    if (IsLink(attributes))
        SetLinkAttributes(path, attributes & ~ReadOnlyAndHidden);
    else
        SetPathAttributes(path, attributes & ~ReadOnlyAndHidden);
}

// A folder is passed over without counting as a failure. A junction carries the folder bit too, so
// it also stays, and only links to files reach RemoveLink.
void DeleteFileEntry(const std::string& path, uint32_t attributes, void* data)
{
    if (attributes & (FolderBit | VolumeLabelBit)) return;
    ClearReadOnlyAndHidden(path, attributes);
    if (!(IsLink(attributes) ? RemoveLink(path) : RemoveFile(path))) *static_cast<bool*>(data) = false;
}

void DeleteAnyEntry(const std::string& path, uint32_t attributes, void* data)
{
    ClearReadOnlyAndHidden(path, attributes);
    bool removed;
    // The link test must come before the folder test, because a junction has both bits and has to
    // go as a link. A volume label is no file to delete and counts as removed.
    if (IsLink(attributes))
        removed = RemoveLink(path);
    else if (IsFolder(attributes))
        removed = RemoveFolder(path);
    else if (attributes & VolumeLabelBit)
        removed = true;
    else
        removed = RemoveFile(path);
    if (!removed) *static_cast<bool*>(data) = false;
}

void NoteAnyEntry(const std::string&, uint32_t, void* data) { *static_cast<bool*>(data) = false; }

// The folder that holds Folder: the text before the last backslash found at the third character
// or later. A folder without such a backslash (a drive such as "C:", or a relative name) has no
// parent to create, and the result is empty.
std::string ParentFolder(const std::string& folder)
{
    const size_t backslash = folder.find_last_of('\\');
    // "C:\Apps\Tool" gives "C:\Apps", that gives "C:", and "C:" gives an empty text, which ends
    // the climb in CreateFolderAndParents.
    if (backslash == std::string::npos || backslash < 2) return std::string();
    return folder.substr(0, backslash);
}
}

// The separator stays in the result: "C:\Apps\a.exe" gives "C:\Apps\", "C:a.exe" gives "C:", and a
// bare file name gives an empty text.
std::string FolderOfFile(const std::string& path)
{
    const std::string::size_type end = path.find_last_of("\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

std::string AddTrailingBackslash(const std::string& path)
{
    return WithTrailingBackslash(path);
}

std::string RemoveTrailingBackslash(const std::string& path)
{
    const std::string withBackslash = AddTrailingBackslash(path);
    // A drive root keeps its backslash, since "C:" alone means the current folder of that drive.
    // Both "C:" and "C:\" therefore come out as "C:\".
    if (withBackslash.size() == 3 && withBackslash[1] == ':') return withBackslash;
    return withBackslash.substr(0, withBackslash.empty() ? 0 : withBackslash.size() - 1);
}

void WalkFolder(const std::string& folder, TWalkFolderProc callback, void* data, int mode)
{
    WalkEntries(folder, callback, data, mode, true);
}

bool DeleteFilesInFolder(const std::string& folder)
{
    bool allDeleted = true;
    WalkEntries(folder, DeleteFileEntry, &allDeleted, WalkFolderOnly, false);
    return allDeleted;
}

bool DeleteFolderContents(const std::string& folder)
{
    // The walk goes on after an entry that cannot be removed, so a false result still leaves the
    // folder partly emptied.
    bool allRemoved = true;
    WalkEntries(folder, DeleteAnyEntry, &allRemoved, WalkContentsFirst, false);
    return allRemoved;
}

bool DeleteFolderTree(const std::string& folder)
{
    const std::string path = RemoveTrailingBackslash(folder);
    const uint32_t attributes = GetPathAttributes(path);
    // WalkEntries tests only the entries inside the folder it is given, never that folder itself.
    // Without this test a junction passed in here would have the contents of its target deleted.
    if (attributes != NoAttributes && IsLink(attributes)) {
        ClearReadOnlyAndHidden(path, attributes);
        return RemoveLink(path);
    }
    if (!DeleteFolderContents(folder)) return false;
    // The walk never hands the top folder to a callback, so its own read-only and hidden bits are
    // cleared here.
    SetPathAttributes(path, GetPathAttributes(path) & ~ReadOnlyAndHidden);
    return RemoveFolder(path);
}

bool IsFolderEmpty(const std::string& folder)
{
    bool empty = true;
    WalkFolder(folder, NoteAnyEntry, &empty, WalkFolderOnly);
    return empty;
}

// A direct folder test stands in for the test of a "nul" file inside the folder, which not every
// file system layer reports; it answers the same for existing and missing folders.
bool FolderExists(const std::string& folder)
{
    return IsExistingFolder(RemoveTrailingBackslash(folder));
}

namespace {
// Climbs until it meets a folder that exists, then creates on the way back, so parents precede
// children in the list. With "C:\Apps" present, "C:\Apps\A\B" adds "C:\Apps\A" and then
// "C:\Apps\A\B". Whoever removes them again must start from the end.
void CreateFolderAndParents(const std::string& folder, std::vector<std::string>& created)
{
    if (folder.empty()) return;
    const std::string path = folder.back() == '\\' ? folder.substr(0, folder.size() - 1) : folder;
    if (path.empty() || FolderExists(path)) return;
    const std::string parent = ParentFolder(path);
    if (!parent.empty()) CreateFolderAndParents(parent, created);
    if (MakeFolder(path)) created.push_back(path);
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix)
{
    // Keeps the subtraction in the loop from wrapping below zero.
    if (text.size() < suffix.size()) return false;
    for (size_t i = 0; i < suffix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) !=
            std::toupper(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

std::string UpperAscii(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Names whose file could also be reached by another spelling: the listing cannot judge them.
bool NameNeedsLookup(const std::string& name)
{
    // Windows drops trailing dots and spaces, so "setup.exe." reaches "setup.exe" while the
    // listing holds only the latter.
    if (name.empty() || name.back() == '.' || name.back() == ' ') return true;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // A tilde may belong to a short name such as "PROGRA~1", and UpperAscii cannot be relied
        // on to fold letters outside ASCII as the file system does.
        if (u < 32 || u > 126 || c == '\\' || c == '/' || c == ':' || c == '~' || c == '*' || c == '?') return true;
    }
    return false;
}

// The entries whose names end with suffix, as full paths.
std::vector<std::string> EntriesEndingWith(const std::string& folder, const std::string& suffix)
{
    std::vector<std::string> found;
    const std::string prefix = AddTrailingBackslash(folder);
    // A wildcard may also match an entry's short name, so the loop tests the long name again.
    TFolderEnumeration entries(prefix + "*" + suffix);
    TFolderEntry entry;
    while (entries.Next(entry))
        if (!IsFolder(entry.Attributes) && EndsWithIgnoringCase(entry.Name, suffix))
            found.push_back(prefix + entry.Name);
    return found;
}

// A link goes as a link: its target's bits are never changed.
void RemoveEvenIfReadOnly(const std::string& path)
{
    const uint32_t attributes = GetPathAttributes(path);
    if (attributes != NoAttributes && IsLink(attributes)) {
        ClearReadOnlyAndHidden(path, attributes);
        RemoveLink(path);
        return;
    }
    SetPathAttributes(path, FILE_ATTRIBUTE_NORMAL);
    RemoveFile(path);
}
}

// Each suffix follows the whole name, extension included: "tool.exe" is kept as
// "tool.exe.vnl-old". The helper file thus shares its target's folder, and a rename between them
// stays on one volume.
const char* const TemporaryFileSuffix = ".vnl-new";
const char* const KeptCopySuffix = ".vnl-old";
const char* const WaitingFileSuffix = ".vnl-next";

void EnsureFolder(const std::string& folder) { CreateMissingFolders(folder); }

std::vector<std::string> CreateMissingFolders(const std::string& folder)
{
    std::vector<std::string> created;
    CreateFolderAndParents(folder, created);
    return created;
}

std::string TemporaryFileFor(const std::string& target) { return target + TemporaryFileSuffix; }

std::string KeptCopyOf(const std::string& target) { return target + KeptCopySuffix; }

std::string WaitingFileFor(const std::string& target) { return target + WaitingFileSuffix; }

std::string TargetOfKeptCopy(const std::string& keptCopy)
{
    const std::string suffix = KeptCopySuffix;
    // A name that consists of the suffix alone has no target, hence the test for less or equal.
    if (keptCopy.size() <= suffix.size() || !EndsWithIgnoringCase(keptCopy, suffix)) return std::string();
    return keptCopy.substr(0, keptCopy.size() - suffix.size());
}

void RemoveStaleTemporaryFiles(const std::string& folder)
{
    for (const std::string& path : EntriesEndingWith(folder, TemporaryFileSuffix)) RemoveEvenIfReadOnly(path);
}

std::vector<std::string> KeptCopiesIn(const std::string& folder)
{
    return EntriesEndingWith(folder, KeptCopySuffix);
}

// A path still held at destruction has its file deleted; an empty path leaves nothing to do.
TTemporaryFile::~TTemporaryFile()
{
    if (!path_.empty()) RemoveEvenIfReadOnly(path_);
}

TFolderListing::TFolderListing(const std::string& folder)
{
    const std::string prefix = AddTrailingBackslash(folder);
    TFolderEnumeration entries(prefix + "*");
    TFolderEntry entry;
    while (entries.Next(entry)) {
        if (entry.Name == "." || entry.Name == "..") continue;
        // Leftover temporary files are deleted during the reading and kept out of the map, so they
        // are not reported as present.
        if (!IsFolder(entry.Attributes) && EndsWithIgnoringCase(entry.Name, TemporaryFileSuffix)) {
            RemoveEvenIfReadOnly(prefix + entry.Name);
            continue;
        }
        entries_[UpperAscii(entry.Name)] = entry.Attributes;
    }
}

// Both arguments must mean the same file: the name is the key into the listing, and the path is
// used only when the name needs a lookup.
uint32_t TFolderListing::Attributes(const std::string& name, const std::string& path) const
{
    if (NameNeedsLookup(name)) return GetPathAttributes(path);
    const auto found = entries_.find(UpperAscii(name));
    return found == entries_.end() ? NoAttributes : found->second;
}

// Noting NoAttributes marks a name as absent. Names that need a lookup are not stored, since
// Attributes asks the file system for them anyway.
void TFolderListing::Note(const std::string& name, uint32_t attributes)
{
    if (!NameNeedsLookup(name)) entries_[UpperAscii(name)] = attributes;
}

int32_t GetFileDate(const std::string& fileName) { return ReadFileDosDate(fileName); }

void SetFileDate(const std::string& fileName, int32_t dateTime) { WriteFileDosDate(fileName, dateTime); }

uint32_t ExecAndWait(const std::string& commandLine, const std::string& currentFolder,
                     uint16_t showCommand, HANDLE stdInput, HANDLE stdOutput, HANDLE stdError)
{
    // This value comes back both when the program does not start and when waiting for it fails, so
    // it does not prove that nothing ran.
    uint32_t result = ExecFailed;
    TProcess process;
    if (!process.Start(commandLine, currentFolder, showCommand, stdInput, stdOutput, stdError))
        return result;
    uint32_t exitCode = 0;
    if (process.WaitForExit(exitCode)) result = exitCode;
    return result;
}
