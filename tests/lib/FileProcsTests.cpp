/*
 * Exercises the routines of UFileProcs.h on real files, mostly under a ScratchFolder: walking,
 * deleting and creating folders, file dates, links, folder listings and kept copies. MakeTree
 * builds one known tree with read-only, hidden and nested entries, and Walk gathers WalkFolder's
 * callbacks into a vector whose order and paths can be compared. The deleting tests check the
 * returned answer and then the disk itself, since a routine may fail on one entry and still have
 * to deal with the others. THeldFile provides such an entry by keeping a file in use.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "HeldFile.h"
#include "PackageFormat.h"
#include "TestSupport.h"
#include "UFileProcs.h"

namespace {
// One callback of WalkFolder; the vector keeps them in call order, which the order checks depend
// on.
struct TVisit {
    std::string path;
    uint32_t attributes;
};

void RecordVisit(const std::string& path, uint32_t attributes, void* data)
{
    // The untyped data pointer is the vector that Walk handed to WalkFolder, so this cast and the
    // argument there must change together.
    static_cast<std::vector<TVisit>*>(data)->push_back({path, attributes});
}

std::vector<TVisit> Walk(const std::string& folder, int mode)
{
    std::vector<TVisit> visits;
    WalkFolder(folder, RecordVisit, &visits, mode);
    return visits;
}

// Position of the visit of path in visits, or -1.
int VisitIndex(const std::vector<TVisit>& visits, const std::string& path)
{
    // The comparison is exact, with case, so a path reported with a doubled or missing backslash
    // counts as not visited.
    for (size_t i = 0; i < visits.size(); ++i)
        if (visits[i].path == path) return static_cast<int>(i);
    return -1;
}

// The process's current folder set to Folder for the object's lifetime.
class TCurrentFolder {
public:
    explicit TCurrentFolder(const std::string& folder)
    {
        GetCurrentDirectoryA(MAX_PATH, previous_);
        // A failure is only remembered here; a test has to assert Entered() before it uses
        // relative paths.
        entered_ = SetCurrentDirectoryA(folder.c_str()) != FALSE;
    }
    // Windows does not remove a folder that is a process's current one, so this has to run before
    // the scratch folder is deleted.
    ~TCurrentFolder() { SetCurrentDirectoryA(previous_); }
    TCurrentFolder(const TCurrentFolder&) = delete;
    TCurrentFolder& operator=(const TCurrentFolder&) = delete;
    bool Entered() const { return entered_; }

private:
    char previous_[MAX_PATH] = {};
    bool entered_ = false;
};

void MakeFolder(const std::string& path)
{
    // An existing folder is an error too, so a leftover from an earlier step cannot pass for a new
    // folder.
    if (!CreateDirectoryA(path.c_str(), nullptr)) throw std::runtime_error("cannot create " + path);
}

void MakeFile(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL)
{
    WriteWholeFile(path, "data");
    // The attributes come after the content, because a file that is already read-only would refuse
    // the write.
    SetFileAttributesA(path.c_str(), attributes);
}

// root\plain.txt, root\readonly.txt (read-only), root\hidden.txt (hidden+system),
// root\sub\deep.txt (read-only), root\sub\inner (hidden folder)\x.txt, root\empty\.
void MakeTree(const std::string& root)
{
    MakeFile(root + "\\plain.txt");
    MakeFile(root + "\\readonly.txt", FILE_ATTRIBUTE_READONLY);
    MakeFile(root + "\\hidden.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    MakeFolder(root + "\\sub");
    MakeFile(root + "\\sub\\deep.txt", FILE_ATTRIBUTE_READONLY);
    MakeFolder(root + "\\sub\\inner");
    MakeFile(root + "\\sub\\inner\\x.txt", FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((root + "\\sub\\inner").c_str(), FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(root + "\\empty");
}
}

TEST(WalkFolder, ModesDecideDescentAndOrder)
{
    ScratchFolder scratch;
    MakeTree(scratch.Path());
    const std::string root = scratch.Path() + "\\";
    const std::string sub = root + "sub", deep = root + "sub\\deep.txt", inner = root + "sub\\inner";
    const std::string innerFile = inner + "\\x.txt";

    const std::vector<TVisit> only = Walk(scratch.Path(), WalkFolderOnly);
    // The root directly holds three files and the folders sub and empty, which makes five.
    EXPECT_EQ(5u, only.size());
    EXPECT_NE(-1, VisitIndex(only, root + "hidden.txt")) << "hidden and system entries are included";
    EXPECT_NE(-1, VisitIndex(only, sub));
    EXPECT_EQ(-1, VisitIndex(only, deep));

    struct Case { int mode; bool contentsFirst; };
    for (const Case& c : std::vector<Case>{{WalkContentsFirst, true}, {WalkFolderFirst, false}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // The root goes in with its trailing backslash here and without it above; the expected
        // paths are the same in both, so the walk must not double the backslash.
        const std::vector<TVisit> visits = Walk(root, c.mode);
        // To the five entries of the root come sub\deep.txt, sub\inner and sub\inner\x.txt, which
        // makes eight.
        EXPECT_EQ(8u, visits.size());
        // Only a folder's place relative to its own contents is checked; the order of siblings is
        // up to the file system.
        for (const auto& pair : std::vector<std::pair<std::string, std::string>>{
                 {sub, deep}, {sub, inner}, {inner, innerFile}}) {
            const int folderAt = VisitIndex(visits, pair.first), entryAt = VisitIndex(visits, pair.second);
            ASSERT_NE(-1, folderAt);
            ASSERT_NE(-1, entryAt);
            // With WalkContentsFirst x.txt must have a smaller index than inner, with
            // WalkFolderFirst a larger one; comparing the two truth values covers both modes.
            EXPECT_EQ(c.contentsFirst, entryAt < folderAt) << pair.first << " / " << pair.second;
        }
    }
}

TEST(WalkFolder, ReportsEveryAttributeBitAndFullPaths)
{
    ScratchFolder scratch;
    MakeTree(scratch.Path());
    const std::vector<TVisit> visits = Walk(scratch.Path(), WalkFolderOnly);
    for (const TVisit& visit : visits) {
        SCOPED_TRACE(visit.path);
        // The reported path is used as it stands, so a bare file name would give
        // INVALID_FILE_ATTRIBUTES here and fail the comparison.
        EXPECT_EQ(GetFileAttributesA(visit.path.c_str()), visit.attributes);
    }
}

TEST(WalkFolder, MissingFolderYieldsNothing)
{
    ScratchFolder scratch;
    EXPECT_TRUE(Walk(scratch / "missing", WalkContentsFirst).empty());
}

TEST(WalkFolder, CallbackExceptionTravelsOutAndEndsTheWalk)
{
    ScratchFolder scratch;
    MakeTree(scratch.Path());
    int calls = 0;
    // The counter travels through the data pointer and goes up before the throw, so the failing
    // call itself is counted and the total of 1 shows that no further entry was visited.
    auto raise = [](const std::string&, uint32_t, void* data) {
        ++*static_cast<int*>(data);
        throw std::runtime_error("stop");
    };
    EXPECT_THROW(WalkFolder(scratch.Path(), raise, &calls, WalkFolderFirst), std::runtime_error);
    EXPECT_EQ(1, calls);
    // The search handles are closed: the tree can be removed entirely.
    EXPECT_TRUE(DeleteFolderTree(scratch.Path()));
}

TEST(DeleteFilesInFolder, RemovesReadOnlyAndHiddenFilesButNoFolders)
{
    ScratchFolder scratch;
    MakeTree(scratch.Path());
    EXPECT_TRUE(DeleteFilesInFolder(scratch.Path()));
    // Windows refuses to delete a file marked read-only, so readonly.txt goes only if its
    // attribute is cleared first.
    for (const char* name : {"plain.txt", "readonly.txt", "hidden.txt"}) EXPECT_FALSE(FileExists(scratch / name)) << name;
    EXPECT_TRUE(FileExists(scratch / "sub\\deep.txt"));
    EXPECT_TRUE(DirectoryExists(scratch / "empty"));
}

TEST(DeleteFilesInFolder, TriesEveryFileAfterAFailure)
{
    ScratchFolder scratch;
    // By name, held.txt lies between the other two. In a listing sorted that way, z.txt comes
    // after the failure and shows that the work went on; it is read-only as well, so clearing the
    // attribute must still happen then.
    MakeFile(scratch / "a.txt");
    MakeFile(scratch / "held.txt");
    MakeFile(scratch / "z.txt", FILE_ATTRIBUTE_READONLY);
    THeldFile held(scratch / "held.txt");
    EXPECT_FALSE(DeleteFilesInFolder(scratch.Path() + "\\"));
    EXPECT_TRUE(FileExists(scratch / "held.txt"));
    EXPECT_FALSE(FileExists(scratch / "a.txt"));
    EXPECT_FALSE(FileExists(scratch / "z.txt"));
}

TEST(DeleteFolderContents, EmptiesTheWholeTreeAndKeepsTheFolder)
{
    ScratchFolder scratch;
    const std::string root = scratch / "root";
    MakeFolder(root);
    MakeTree(root);
    // A folder marked read-only resists removal just as a file does, so its attribute has to be
    // cleared as well.
    SetFileAttributesA((root + "\\sub").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteFolderContents(root));
    // This check is needed beside the next one, because IsFolderEmpty also answers true for a
    // missing folder.
    EXPECT_TRUE(DirectoryExists(root));
    EXPECT_TRUE(IsFolderEmpty(root));
}

TEST(DeleteFolderTree, RemovesTheFolderWithEverythingInIt)
{
    struct Case { std::string suffix; };
    for (const Case& c : std::vector<Case>{{""}, {"\\"}}) {
        SCOPED_TRACE("suffix '" + c.suffix + "'");
        // A new scratch folder for each case: a tree left behind by a failed case would make
        // MakeFolder throw in the next one.
        ScratchFolder scratch;
        const std::string root = scratch / "root";
        MakeFolder(root);
        MakeTree(root);
        SetFileAttributesA(root.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
        EXPECT_TRUE(DeleteFolderTree(root + c.suffix));
        EXPECT_FALSE(DirectoryExists(root));
    }
}

TEST(DeleteFolderTree, MissingFolderIsAFailure)
{
    ScratchFolder scratch;
    EXPECT_FALSE(DeleteFolderTree(scratch / "missing"));
}

TEST(DeleteFolderTree, KeepsTheFolderWhenAnEntryStays)
{
    ScratchFolder scratch;
    const std::string root = scratch / "root";
    MakeFolder(root);
    MakeTree(root);
    // The held file lies in a sub-folder, so its failure has to travel up through sub to the
    // answer for root, and both folders must stay.
    THeldFile held(root + "\\sub\\deep.txt");
    EXPECT_FALSE(DeleteFolderTree(root));
    EXPECT_TRUE(DirectoryExists(root));
    EXPECT_TRUE(FileExists(root + "\\sub\\deep.txt"));
    // Everything else was still tried.
    EXPECT_FALSE(FileExists(root + "\\plain.txt"));
    // inner is a neighbour of the held file, so the work within sub must go on past the failure
    // too.
    EXPECT_FALSE(DirectoryExists(root + "\\sub\\inner"));
    EXPECT_FALSE(DirectoryExists(root + "\\empty"));
}

TEST(IsFolderEmpty, CountsEveryEntry)
{
    ScratchFolder scratch;
    MakeFolder(scratch / "empty");
    MakeFolder(scratch / "hiddenfile");
    MakeFile(scratch / "hiddenfile\\h", FILE_ATTRIBUTE_HIDDEN);
    MakeFolder(scratch / "subonly");
    MakeFolder(scratch / "subonly\\s");
    struct Case { std::string folder; bool empty; };
    // A missing folder counts as empty, so a true answer does not prove that the folder is there.
    const std::vector<Case> cases = {
        {"missing", true}, {"empty", true}, {"empty\\", true}, {"hiddenfile", false}, {"subonly", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(c.empty, IsFolderEmpty(scratch / c.folder));
    }
}

TEST(FolderExists, AnswersForFoldersOnly)
{
    ScratchFolder scratch;
    MakeFolder(scratch / "there");
    MakeFile(scratch / "file");
    struct Case { std::string path; bool exists; };
    // The plain file separates "exists" from "is a folder". C: stands without a backslash because
    // that is what remains when a path such as C:\Apps is cut at its last backslash.
    const std::vector<Case> cases = {
        {scratch / "there", true}, {scratch / "there\\", true}, {scratch / "missing", false},
        {scratch / "file", false}, {"C:", true}, {"C:\\", true}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.exists, FolderExists(c.path));
    }
}

TEST(EnsureFolder, CreatesEveryMissingParent)
{
    for (const std::string suffix : {"", "\\"}) {
        SCOPED_TRACE("suffix '" + suffix + "'");
        ScratchFolder scratch;
        EnsureFolder(scratch / "A\\B\\C" + suffix);
        EXPECT_TRUE(DirectoryExists(scratch / "A\\B\\C"));
        EnsureFolder(scratch / "A\\B\\C" + suffix);  // already there: nothing happens
        EXPECT_TRUE(DirectoryExists(scratch / "A\\B\\C"));
    }
}

TEST(EnsureFolder, RelativePathsEndAtTheirFirstPart)
{
    ScratchFolder scratch;
    {
        // Relative paths are resolved against the current folder, so the scratch folder is entered
        // for these calls and left again at the end of the block, before the checks and the
        // removal.
        TCurrentFolder current(scratch.Path());
        // Without this stop, a failed change of folder would let Apps and Tools appear wherever
        // the tests were started.
        ASSERT_TRUE(current.Entered());
        EnsureFolder("Apps");
        // There is no drive or root above Tools, so the search for missing parents has to end
        // there.
        EnsureFolder("Tools\\Sub");
    }
    EXPECT_TRUE(DirectoryExists(scratch / "Apps"));
    EXPECT_TRUE(DirectoryExists(scratch / "Tools\\Sub"));
}

// Neither an empty path nor the current drive's root makes a folder, or fails.
TEST(EnsureFolder, EmptyPathDoesNothing)
{
    ScratchFolder scratch;
    {
        TCurrentFolder current(scratch.Path());
        ASSERT_TRUE(current.Entered());
        for (const char* path : {"", "\\"}) {
            SCOPED_TRACE(std::string("'") + path + "'");
            EXPECT_NO_THROW(EnsureFolder(path));
            EXPECT_EQ(CreateMissingFolders(path), std::vector<std::string>{});
        }
    }
    // Looking at the folder itself also catches an entry that was made but not reported by
    // CreateMissingFolders.
    EXPECT_EQ(FolderEntries(scratch.Path()), std::vector<std::string>{});
}

TEST(FileDate, RoundTripsDosDateTimes)
{
    ScratchFolder scratch;
    const std::string file = scratch / "dated.txt";
    MakeFile(file);
    using PackageFormat::MakeDosDateTime;
    // A DOS date keeps the year in seven bits from 1980, so 1980 and 2107 (1980 + 127) are its
    // ends. The time counts in steps of two seconds, so an odd second could not come back
    // unchanged; all the seconds here are even.
    const std::vector<int32_t> dates = {
        MakeDosDateTime(1980, 1, 1, 0, 0, 0),  MakeDosDateTime(1999, 12, 31, 23, 59, 58),
        MakeDosDateTime(2000, 2, 29, 12, 34, 56), MakeDosDateTime(2024, 7, 15, 8, 5, 2),
        MakeDosDateTime(2107, 12, 31, 23, 59, 58),
    };
    for (int32_t date : dates) {
        SCOPED_TRACE(date);
        SetFileDate(file, date);
        // Years from 2044 on set the top bit, so the value for 2107 is negative as an int32_t. A
        // negative result is therefore not a failure in itself; only -1 means that there is no
        // date.
        EXPECT_EQ(date, GetFileDate(file));
    }
}

TEST(FileDate, InvalidDateLeavesTheFileAlone)
{
    ScratchFolder scratch;
    const std::string file = scratch / "dated.txt";
    MakeFile(file);
    // The high word 0x58EF holds year 44 (1980 + 44 = 2024), month 7 and day 15; the low word
    // 0x6000 holds hour 12, with minutes and seconds 0.
    const int32_t date = static_cast<int32_t>(0x58EF6000);  // 2024-07-15 12:00:00
    SetFileDate(file, date);
    // Zero would mean month 0 and day 0, which no calendar has, so the date set before must stay.
    SetFileDate(file, 0);
    EXPECT_EQ(date, GetFileDate(file));
}

TEST(FileDate, MissingFileHasNoDate)
{
    ScratchFolder scratch;
    EXPECT_EQ(-1, GetFileDate(scratch / "missing.txt"));
    SetFileDate(scratch / "missing.txt", 0x58EF6000);  // nothing happens, nothing is created
    EXPECT_FALSE(FileExists(scratch / "missing.txt"));
}

TEST(FileDate, FileHeldOpenByAnotherProcessHasNoDate)
{
    ScratchFolder scratch;
    const std::string file = scratch / "held.txt";
    MakeFile(file);
    const int32_t date = static_cast<int32_t>(0x58EF6000);
    SetFileDate(file, date);
    {
        THeldFile held(file);
        EXPECT_EQ(-1, GetFileDate(file));
        // The value is 2004-01-01 00:00:00, a valid date, so only the held file can be what keeps
        // it from being set.
        SetFileDate(file, 0x30210000);  // cannot be opened: ignored
    }
    // Read once the file is free again: the date from before the hold shows that the second call
    // changed nothing.
    EXPECT_EQ(date, GetFileDate(file));
}

namespace {
bool IsLink(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first comparison a missing path
    // would pass for a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A symbolic link to a folder, made by the system under test. Wine's CreateSymbolicLinkA reports
// success without making anything, so the result is the link's presence, not the call's answer.
bool TryMakeFolderLink(const std::string& link, const std::string& target)
{
    // Lets an account without the privilege for symbolic links make one where Windows is in
    // developer mode; otherwise the call fails and the test is skipped.
    const DWORD allowUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    CreateSymbolicLinkA(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | allowUnprivileged);
    return IsLink(link);
}
}

TEST(LinkSafety, LinksMadeBySystemAreRemovedNotEntered)
{
    ScratchFolder scratch;
    const std::string target = scratch / "target", tree = scratch / "tree";
    MakeFolder(target);
    // This file can be reached through the link, so it would be lost if the deletion went into the
    // link instead of removing it.
    MakeFile(target + "\\keep.txt");
    MakeFolder(tree);
    MakeFile(tree + "\\file.txt");
    if (!TryMakeFolderLink(tree + "\\link", target))
        GTEST_SKIP() << "this system cannot create a folder link (Wine reports success and makes none)";
    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(DirectoryExists(tree));
    EXPECT_TRUE(FileExists(target + "\\keep.txt"));
}

// The tree comes from the host (tests/lib/make-links.sh): C:\work\links\tree holds links to
// C:\work\links\target and a folder link in a sub-folder. Host links to files are left out:
// Wine 8 reports them as plain files, without the reparse-point bit, so no routine can tell them
// from the files they point to.
TEST(LinkSafety, HostLinksAreRemovedNotEntered)
{
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    // The fixture is looked for under the current folder, so the test depends on where it is
    // started.
    const std::string links = std::string(current) + "\\links";
    const std::string tree = links + "\\tree", target = links + "\\target";
    if (!DirectoryExists(tree)) GTEST_SKIP() << "the host link fixture is missing; run through ctest";
    ASSERT_TRUE(IsLink(tree + "\\link")) << "a host link to a folder shows the reparse-point bit";
    // The read-only bit is a marker: a routine that clears attributes through a link would lose it
    // even if it deleted nothing, and the check further down would show that.
    SetFileAttributesA((target + "\\keep.txt").c_str(), FILE_ATTRIBUTE_READONLY);

    // This routine leaves folders alone, and a link to a folder must neither make it fail nor lead
    // it into target.
    EXPECT_TRUE(DeleteFilesInFolder(tree));
    EXPECT_FALSE(FileExists(tree + "\\file.txt"));
    EXPECT_TRUE(FileExists(target + "\\keep.txt"));

    // Wine 8 cannot remove a host link to a folder that is not empty by any call (the link stays
    // and the routines answer false); Windows removes the link. Either way nothing behind it is touched.
    const bool treeRemoved = DeleteFolderTree(tree);
    // The answer is compared with the disk and not with a fixed value, since it differs between
    // systems: true must mean that the tree is gone, false that it is still there.
    EXPECT_EQ(treeRemoved, !DirectoryExists(tree));
    EXPECT_FALSE(FileExists(tree + "\\sub\\file.txt"));
    EXPECT_TRUE(FileExists(target + "\\keep.txt"));
    EXPECT_TRUE(FileExists(target + "\\inner\\deep.txt"));
    EXPECT_TRUE(GetFileAttributesA((target + "\\keep.txt").c_str()) & FILE_ATTRIBUTE_READONLY)
        << "the bits of what a link points to stay as they are";

    // A tree that is itself a link goes as a link, or stays: never emptied.
    const bool topRemoved = DeleteFolderTree(links + "\\toplink");
    // GetFileAttributesA describes a symbolic link itself and not its target, so this tells
    // whether the link is gone while target still exists.
    EXPECT_EQ(topRemoved, GetFileAttributesA((links + "\\toplink").c_str()) == INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(FileExists(target + "\\keep.txt"));
    EXPECT_TRUE(FileExists(target + "\\inner\\deep.txt"));
}

// One enumeration answers for every plain name, without regard to case; stale temporary files
// met on the way are deleted, kept previous versions are not.
TEST(FolderListing, AnswersFromOneEnumeration)
{
    ScratchFolder scratch;
    WriteWholeFile(scratch / "Readme.TXT", "r");
    WriteWholeFile(scratch / "data.bin.vnl-new", "half written");
    WriteWholeFile(scratch / "keep.txt.vnl-old", "previous version");
    CreateDirectoryA((scratch / "Sub").c_str(), nullptr);
    TFolderListing listing(scratch.Path());
    // made.txt is never written to disk; it is known to the listing only through Note, so finding
    // it below shows that plain names are answered from memory.
    listing.Note("made.txt", FILE_ATTRIBUTE_ARCHIVE);

    struct Case {
        const char* name;
        bool present;
    };
    const std::vector<Case> cases = {
        {"readme.txt", true},        {"README.TXT", true},        {"missing.txt", false},
        {"Sub", true},               {"keep.txt.vnl-old", true},  {"data.bin.vnl-new", false},
        {"made.txt", true},          {"Sub\\..\\Readme.TXT", true},  // a path: looked up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Attributes gets the bare name to match against the listing and the full path for a name
        // with folders in it: Sub\..\Readme.TXT equals no entry but leads to an existing file.
        EXPECT_EQ(listing.Attributes(c.name, scratch / c.name) != INVALID_FILE_ATTRIBUTES, c.present);
    }
    EXPECT_FALSE(FileExists(scratch / "data.bin.vnl-new"));
    EXPECT_TRUE(FileExists(scratch / "keep.txt.vnl-old"));
    EXPECT_EQ(KeptCopiesIn(scratch.Path()), std::vector<std::string>{scratch / "keep.txt.vnl-old"});
}

TEST(KeptCopies, NameTheirTarget)
{
    // An empty answer means "not a kept copy". The suffix is matched without regard to case while
    // the rest of the name keeps its own, and a name made of the suffix alone leaves no target.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\App\\b.txt.vnl-old", "C:\\App\\b.txt"},
        {"C:\\App\\B.TXT.VNL-OLD", "C:\\App\\B.TXT"},
        {"C:\\App\\b.txt", ""},
        {"C:\\App\\b.txt.vnl-new", ""},
        {".vnl-old", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TargetOfKeptCopy(c.first), c.second) << c.first;
    // The two functions must undo each other, or a kept version could not be traced back to its
    // file.
    EXPECT_EQ(TargetOfKeptCopy(KeptCopyOf("C:\\x.dll")), "C:\\x.dll");
}
