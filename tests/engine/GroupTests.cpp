// File groups through the real library: extraction from stored and zlib members, the
// overwrite rules, dates and attributes, failed extractions, and the uninstall modes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "FileSystem.h"
#include "ScriptFixture.h"
#include "TestSupport.h"
#include "UniqueHandle.h"

namespace {

// One install or uninstall run whose installation folder is the scratch folder's "App".
class GroupRun : public ScriptFixture {
protected:
    // The one folder a case makes outside the scratch folder, below the Windows folder: it goes
    // whether the case passes or not.
    void TearDown() override { RemoveTree(underWindows); }

    // Only the path is set here. Tests that need the folder to exist beforehand create it
    // themselves, and the others rely on the install to do so.
    std::string app = scratch / "App";
    std::string underWindows = WindowsDirectory() + "\\VarnelGroupWipe";

    // The installation folder is handed to the run and is not in the script. The result is
    // returned unchecked, since many cases expect a failure and then compare lib.ErrorStr().
    VarnelBool Install(const std::string& body, const std::string& blob)
    {
        WriteScript(Qiv("version=\"205\" name=\"G\" instpathedit=\"1\"", body), blob);
        return RunInstall(app);
    }

    // Here the folder comes from the script's instpath attribute, unlike in Install. No blob is
    // written, so the file elements of an uninstall serve by name and their position and size can
    // be 0.
    VarnelBool Uninstall(const std::string& body, const std::string& instpath)
    {
        WriteScript(Qiv("version=\"205\" id=\"VarnelGroupTest\" name=\"G\" instpath=\"" + instpath + "\"", body));
        return RunUninstall();
    }

    // Lines as an install run reports them, after the two lines it opens with.
    std::vector<std::string> WithOpeningLines(std::vector<std::string> lines) const
    {
        // The list was taken by value, so inserting at the front leaves the caller's lines alone.
        lines.insert(lines.begin(), {"Project name: G", "Installation path: " + app});
        return lines;
    }
};

}  // namespace

TEST_F(GroupRun, ExtractsStoredAndCompressedMembers)
{
    const std::string big(600000, 'z');  // spans several copy blocks
    BlobBuilder blob;
    int32_t readme = blob.AddCompressed("read me\r\n");
    // The gap makes the next member start somewhere other than the end of the first one, so a
    // reader that ignored the positions and simply read on would get the wrong bytes.
    blob.AddBytes("unreferenced bytes");
    int32_t stored = blob.AddStored("stored bytes");
    int32_t large = blob.AddCompressed(big);
    // The order of the elements differs from that of the blob: again.txt goes back to the first
    // member after stored.bin was read, so one member can serve two files. The position of
    // empty.txt lies past the end of the blob, which is harmless because its size is 0 and there
    // is nothing to read.
    const std::string body = "<group name=\"[SYSTEM]\" path=\"[Install Path]\\sub\\deep\">\r\n" +
                             FileTag(readme, 9, "readme.txt", "compressed=\"1\"") +
                             FileTag(stored, 12, "stored.bin", "compressed=\"256\"") +
                             FileTag(readme, 9, "again.txt", "compressed=\"1\"") +
                             FileTag(large, big.size(), "big.bin", "compressed=\"1\"") +
                             FileTag(99999, 0, "empty.txt", "compressed=\"1\"") + "</group>\r\n";
    ASSERT_EQ(Install(body, blob.Bytes()), VarnelTrue) << lib.ErrorStr();

    // Neither sub nor deep exists before the run, so the install has to create the whole chain of
    // folders.
    const std::string folder = app + "\\sub\\deep";
    EXPECT_EQ(ReadWholeFile(folder + "\\readme.txt"), "read me\r\n");
    EXPECT_EQ(ReadWholeFile(folder + "\\stored.bin"), "stored bytes");
    EXPECT_EQ(ReadWholeFile(folder + "\\again.txt"), "read me\r\n");
    EXPECT_EQ(ReadWholeFile(folder + "\\big.bin"), big);
    EXPECT_TRUE(FileExists(folder + "\\empty.txt"));
    EXPECT_EQ(ReadWholeFile(folder + "\\empty.txt"), "");
    // The macro in the path is expanded in the report while the group's name stays as written, and
    // each file gets one line in script order.
    EXPECT_EQ(VarnelLibrary::messages,
              WithOpeningLines({"Group: [SYSTEM] on " + folder, "Installing: " + folder + "\\readme.txt",
                        "Installing: " + folder + "\\stored.bin", "Installing: " + folder + "\\again.txt",
                        "Installing: " + folder + "\\big.bin", "Installing: " + folder + "\\empty.txt"}));
}

TEST_F(GroupRun, OverwriteRulesAgainstExistingFiles)
{
    // The packaged date lies between the other two. The seconds are all even because a DOS time
    // counts in steps of two seconds, and an odd one would not compare equal after a round trip.
    const int32_t packaged = DosDateTime(2020, 6, 15, 12, 0, 0);
    const int32_t older = DosDateTime(2019, 1, 1, 8, 0, 0);
    const int32_t newer = DosDateTime(2021, 3, 3, 9, 30, 0);
    enum class Existing { None, Older, Same, Newer };
    struct Case {
        const char* overwrite;
        Existing existing;
        bool written;
    };
    // The rules the table pins down: "0" and "256" replace even a newer file, "1" writes only
    // where no file exists, and "2" replaces only a strictly older one. With "2" an equal date
    // therefore means skipped.
    const std::vector<Case> cases = {
        {"0", Existing::None, true},    {"0", Existing::Newer, true},   {"256", Existing::Newer, true},
        {"1", Existing::None, true},    {"1", Existing::Older, false},  {"1", Existing::Newer, false},
        {"2", Existing::None, true},    {"2", Existing::Older, true},   {"2", Existing::Same, false},
        {"2", Existing::Newer, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("overwrite=") + c.overwrite + " existing=" + std::to_string(int(c.existing)));
        // Each case needs a fresh folder, or the file from the case before would turn
        // Existing::None into an existing file.
        RemoveTree(app);
        CreateDirectoryA(app.c_str(), nullptr);
        const std::string target = app + "\\file.txt";
        if (c.existing != Existing::None) {
            // The content "old" differs from the packaged "new", so the content alone tells later
            // whether the file was written.
            WriteWholeFile(target, "old");
            SetFileDosDateTime(target, c.existing == Existing::Older ? older
                                       : c.existing == Existing::Same ? packaged
                                                                      : newer);
        }
        BlobBuilder blob;
        int32_t pos = blob.AddCompressed("new");
        // The attribute is passed as a decimal number: hidden (2) and archive (32) together give
        // "34".
        const std::string attr = std::to_string(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
        ASSERT_EQ(Install("<group path=\"[Install Path]\">\r\n" +
                              FileTag(pos, 3, "file.txt",
                                      std::string("compressed=\"1\" overwrite=\"") + c.overwrite + "\" date=\"" +
                                          std::to_string(packaged) + "\" attr=\"" + attr + "\"") +
                              "</group>\r\n",
                          blob.Bytes()),
                  VarnelTrue)
            << lib.ErrorStr();
        EXPECT_EQ(ReadWholeFile(target), c.written ? "new" : "old");
        // There is only one file, so its line is the last one reported, and its first word must
        // agree with what happened to the content.
        EXPECT_EQ(VarnelLibrary::messages.back(), (c.written ? "Installing: " : "Skipping: ") + target);
        // Written or skipped, the file takes the element's date and attributes.
        EXPECT_EQ(FileDosDateTime(target), packaged);
        EXPECT_EQ(FileAttributes(target), static_cast<uint32_t>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
        // Takes the hidden attribute off again before the next case, or the end of the test,
        // clears the folder away.
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(GroupRun, RejectsBadElementsWhenReached)
{
    struct Case {
        std::string file;
        std::string error;
    };
    const std::vector<Case> cases = {
        {FileTag(0, 1, "x.txt", "overwrite=\"3\""), "Error in install file: invalid overwrite info"},
        {FileTag(0, 1, "x.txt", "size=\"1k\""), "'1k' is not a valid integer value"},
        {"<File pos=\"0\" size=\"1\">x.txt</File>\r\n", "Unsupported subtag <File> found in <group>"},
        {"<file pos=\"-1\" size=\"1\">x.txt</file>\r\n",
         "Error in install file: negative size or position for " + app + "\\x.txt"},
        {"<file pos=\"0\" size=\"-5\">x.txt</file>\r\n",
         "Error in install file: negative size or position for " + app + "\\x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RemoveTree(app);
        // A good file stands before the bad one because these errors surface only when the run
        // reaches the element. By then first.txt has been handled, so its absence afterwards
        // depends on the rollback.
        EXPECT_EQ(Install("<group path=\"[Install Path]\">\r\n" + FileTag(0, 2, "first.txt") + c.file + "</group>\r\n",
                          "ok"),
                  VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), c.error);
        EXPECT_FALSE(FileExists(app + "\\first.txt")) << "the failed run took back the file before the bad one";
        EXPECT_FALSE(FileExists(app + "\\x.txt"));
    }
}

TEST_F(GroupRun, FailedExtractionKeepsTheEarlierVersion)
{
    // The text is 27 bytes long, which is the size the cases below give when the size itself is
    // meant to be right.
    const std::string valid = Compress("the new version of the file");
    std::string corrupted = valid;
    // A zlib stream starts with a two-byte header, so index 5 lies in the compressed data behind
    // it. Exclusive or with a nonzero value is certain to change the byte.
    corrupted[5] = static_cast<char>(corrupted[5] ^ 0x55);
    // A size that differs from what the zlib stream holds, in either direction, is no member:
    // an understated size used to install the first bytes of the file as "Success".
    std::string twentyThousand(20000, '\0');
    // i * 31 alone would repeat every 256 bytes; adding i / 253 shifts the pattern as it goes on.
    // For example, index 1 gives 31 and index 253 gives 7843 + 1, which is 164 as a byte.
    for (size_t i = 0; i < twentyThousand.size(); ++i)
        twentyThousand[i] = static_cast<char>(i * 31 + i / 253);
    const std::string large = Compress(twentyThousand);
    auto largeTag = [](size_t size) { return FileTag(0, size, "f.txt", "compressed=\"1\""); };
    struct Case {
        const char* label;
        std::string blob;
        std::string file;
        std::string error;
    };
    // Two kinds of failure are told apart. Data that ends too early or does not match the stated
    // size gives "Stream read error", while data that zlib itself cannot decode gives "error". The
    // last case is the stored counterpart of the size checks: 20001 bytes asked of a blob of
    // 20000.
    const std::vector<Case> cases = {
        {"stored member cut short", "12345", FileTag(0, 10, "f.txt"), "Stream read error"},
        {"position beyond the blob", "12345", FileTag(100, 3, "f.txt"), "Stream read error"},
        {"zlib stream cut short", valid.substr(0, valid.size() / 2), FileTag(0, 27, "f.txt", "compressed=\"1\""),
         "Stream read error"},
        {"zlib stream shorter than size", valid, FileTag(0, 40, "f.txt", "compressed=\"1\""), "Stream read error"},
        {"corrupted zlib stream", corrupted, FileTag(0, 27, "f.txt", "compressed=\"1\""), "error"},
        {"not zlib at all", "plain text, no zlib header", FileTag(0, 5, "f.txt", "compressed=\"1\""), "error"},
        {"size one below the stream's", large, largeTag(19999), "Stream read error"},
        {"size one above the stream's", large, largeTag(20001), "Stream read error"},
        {"half the stream's size", large, largeTag(10000), "Stream read error"},
        {"size 1 for a long stream", large, largeTag(1), "Stream read error"},
        {"stored member past the end of the blob", twentyThousand, FileTag(0, 20001, "f.txt"), "Stream read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveTree(app);
        CreateDirectoryA(app.c_str(), nullptr);
        // The file that must survive. It has no overwrite attribute to protect it, so the run
        // really does try to replace it and fails while extracting.
        WriteWholeFile(app + "\\f.txt", "earlier version");
        EXPECT_EQ(Install("<group path=\"[Install Path]\">\r\n" + c.file + "</group>\r\n", c.blob), VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), c.error);
        EXPECT_EQ(ReadWholeFile(app + "\\f.txt"), "earlier version");

        // Nothing else is left in the folder: no temporary file, no partial file.
        EXPECT_EQ(FolderEntries(app), std::vector<std::string>{"f.txt"});
    }
}

// A file held open without sharing cannot be opened to compare, so it counts as missing; it
// cannot be moved aside either, so the new version waits beside it for the next restart.
TEST_F(GroupRun, FileHeldOpenCountsAsMissingAndIsReplacedAtTheNextRestart)
{
    CreateDirectoryA(app.c_str(), nullptr);
    const std::string target = app + "\\busy.txt";
    WriteWholeFile(target, "busy");
    // A share mode of 0 makes other attempts to open the file fail until the handle is closed.
    UniqueFile held(CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    // overwrite="1" would normally leave an existing file alone, so an install that goes ahead
    // proves the held file was taken as missing. The result is kept for later because the handle
    // has to be released first.
    VarnelBool result =
        Install("<group path=\"[Install Path]\">\r\n" + FileTag(0, 3, "busy.txt", "overwrite=\"1\"") + "</group>\r\n",
                "new");
    // Must come before the checks: ReadWholeFile could not open busy.txt while it is held without
    // sharing.
    held.reset();
    EXPECT_EQ(result, VarnelTrue) << lib.ErrorStr();
    // The run succeeds, and the need for a restart is reported separately from its true or false
    // result.
    EXPECT_EQ(lib.RunResult(), VarnelResultRestartRequired);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Group:  on " + app, "Installing: " + target,
                                                    "In use, replaced at the next restart: " + target}));
    EXPECT_EQ(ReadWholeFile(target), "busy");
    // The new content waits under the target's name with .vnl-next added, and the old file stays
    // in use until the restart.
    EXPECT_EQ(ReadWholeFile(target + ".vnl-next"), "new");
    // Withdraws the pending replacement, so that the next restart of the machine does not act on a
    // scratch file. A true result also shows that one was registered.
    EXPECT_TRUE(CancelAtRestart(target + ".vnl-next"));
}

TEST_F(GroupRun, UninstallModes)
{
    struct Case {
        const char* params;
        std::vector<std::string> remaining;  // what is left of the folder, "" for the folder itself
        std::vector<std::string> reports;    // after the two run lines; %F stands for the folder
    };
    // With filedeletion 1 only listed files go: the read-only one is kept with a warning, and the
    // missing one is still reported as deleted. With 2 all files directly in the folder go,
    // read-only and hidden ones too, but not those in subfolders. Adding dirdeletion 1 changes
    // nothing, because sub keeps the folder from being empty. Only dirdeletion 2 takes the whole
    // tree, and the values 256 and 3 delete nothing.
    const std::vector<Case> cases = {
        {"filedeletion=\"1\"", {"", "readonly.txt", "other.txt", "sub\\inner.txt"}, {"Deleting files installed on %F", "Deleting: %F\\listed.txt", "WARNING: Kept %F\\readonly.txt: it cannot be deleted", "Deleting: %F\\missing.txt"}},
        {"filedeletion=\"2\"", {"", "sub\\inner.txt"}, {"Deleting all files from %F"}},
        {"filedeletion=\"2\" dirdeletion=\"1\"", {"", "sub\\inner.txt"}, {"Deleting all files from %F"}},
        {"dirdeletion=\"2\"", {}, {"Removing folder %F and all contents"}},
        {"filedeletion=\"256\" dirdeletion=\"3\"", {"", "listed.txt", "readonly.txt", "other.txt", "sub\\inner.txt"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        RemoveTree(app);
        CreateDirectoryA(app.c_str(), nullptr);
        CreateDirectoryA((app + "\\sub").c_str(), nullptr);
        for (const char* name : {"listed.txt", "readonly.txt", "other.txt", "sub\\inner.txt"})
            WriteWholeFile(app + "\\" + name, name);
        // The read-only and hidden files separate the modes: deleting listed files respects the
        // read-only attribute, whereas deleting everything does not stop at either.
        SetFileAttributesA((app + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
        SetFileAttributesA((app + "\\other.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);

        // missing.txt is listed but was not created above, and other.txt was created but is not
        // listed.
        const std::string body = std::string("<group path=\"[Install Path]\" ") + c.params + ">\r\n" +
                                 FileTag(0, 0, "listed.txt") + FileTag(0, 0, "readonly.txt") +
                                 FileTag(0, 0, "missing.txt") + "</group>\r\n";
        ASSERT_EQ(Uninstall(body, app), VarnelTrue) << lib.ErrorStr();
        std::vector<std::string> expected = {"Uninstalling Project: G", "  from: " + app};
        for (std::string line : c.reports) {
            // Replaces the first %F only, which is enough as each report holds exactly one. A
            // report without it would make replace throw, since find then returns npos.
            line.replace(line.find("%F"), 2, app);
            expected.push_back(line);
        }
        EXPECT_EQ(VarnelLibrary::messages, expected);
        // The empty name stands for the folder itself, which is why it is checked with
        // DirectoryExists and without a trailing backslash.
        for (const char* name : {"", "listed.txt", "readonly.txt", "other.txt", "sub\\inner.txt"}) {
            bool kept = std::find(c.remaining.begin(), c.remaining.end(), name) != c.remaining.end();
            std::string path = *name ? app + "\\" + name : app;
            EXPECT_EQ(*name ? FileExists(path) : DirectoryExists(path), kept) << path;
        }
        // Windows refuses to delete a read-only file, so the attribute is cleared to let the
        // folder be removed before the next case.
        if (FileExists(app + "\\readonly.txt"))
            SetFileAttributesA((app + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST_F(GroupRun, EmptyFolderRemovalOnlyWhenEmpty)
{
    const std::string body = "<group path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">\r\n" +
                             FileTag(0, 0, "a.txt") + "</group>\r\n";
    // A missing folder counts as empty: reported, and the failed removal is ignored.
    ASSERT_EQ(Uninstall(body, app), VarnelTrue) << lib.ErrorStr();
    // The run still succeeds, so an uninstall repeated after the folder has gone is not an error.
    EXPECT_EQ(VarnelLibrary::messages.back(), "Removing empty folder " + app);

    CreateDirectoryA(app.c_str(), nullptr);
    WriteWholeFile(app + "\\a.txt", "a");
    WriteWholeFile(app + "\\user.txt", "kept");
    ASSERT_EQ(Uninstall(body, app), VarnelTrue) << lib.ErrorStr();
    // The deletion being the last line shows that no removal was even attempted: user.txt is not
    // listed, so the folder was not empty.
    EXPECT_EQ(VarnelLibrary::messages.back(), "Deleting: " + app + "\\a.txt");
    EXPECT_TRUE(FileExists(app + "\\user.txt"));

    // a.txt went in the run before, so with user.txt gone the folder is empty and the third run
    // may remove it.
    DeleteFileA((app + "\\user.txt").c_str());
    ASSERT_EQ(Uninstall(body, app), VarnelTrue) << lib.ErrorStr();
    EXPECT_FALSE(DirectoryExists(app));
}

namespace {

// An empty folder leaves nothing after the colon and blank, which is exactly what the case with an
// empty group path expects.
std::string NotFullError(const std::string& folder)
{
    return "The group folder must be a full path: " + folder;
}

std::string NotOwnedError(const std::string& folder, const std::string& resolved)
{
    return "Error in uninstall file: refusing to delete all contents of \"" + folder + "\": " + resolved +
           " is a drive, share or system folder";
}

}  // namespace

// Folders are judged by what they resolve to: no spelling of a root or a system folder gets
// "everything" deleted, and nothing has been deleted when the run stops.
TEST_F(GroupRun, RefusesToWipeFoldersThatAreNotTheProducts)
{
    CreateDirectoryA(app.c_str(), nullptr);
    WriteWholeFile(app + "\\keep.txt", "keep");
    const std::string windows = WindowsDirectory();
    // The first three characters of the Windows folder are its drive's root: C:\Windows gives C:\.
    const std::string drive = windows.substr(0, 3);
    struct Case {
        std::string instpath;
        std::string groupPath;
        std::string error;
    };
    // The first five paths fail as not full: "c:" means the current folder of that drive, and
    // "\\rooted" lacks a drive. The rest are full but resolve to a protected folder through dots,
    // doubled or forward slashes, a parent step or a macro. In the first case the empty instpath
    // is reported before the group's own path is looked at.
    const std::vector<Case> cases = {
        {"", "[Install Path]\\", "The installation folder must be a full path: "},
        {"", "", NotFullError("")},
        {app, "relative\\folder", NotFullError("relative\\folder")},
        {app, "c:", NotFullError("c:")},
        {app, "\\rooted", NotFullError("\\rooted")},
        {app, "C:\\", NotOwnedError("C:\\", "C:\\")},
        {app, "\\\\server\\share", NotOwnedError("\\\\server\\share", "\\\\server\\share")},
        {app, "D:\\.", NotOwnedError("D:\\.", "D:\\")},
        {app, "C:\\x\\..", NotOwnedError("C:\\x\\..", "C:\\")},
        {app, "C:/x/..", NotOwnedError("C:/x/..", "C:\\")},
        {app, "C:\\\\.", NotOwnedError("C:\\\\.", "C:\\")},
        {app, "C:\\x\\\\..\\\\", NotOwnedError("C:\\x\\\\..\\\\", "C:\\")},
        {app, "\\\\server\\share\\x\\..", NotOwnedError("\\\\server\\share\\x\\..", "\\\\server\\share")},
        {app, "[Windows]\\..", NotOwnedError(windows + "\\..", drive)},
        {app, "[Windows]", NotOwnedError(windows, windows)},
        {app, "[Windows]/", NotOwnedError(windows + "/", windows)},
        {app, "[System]\\.", NotOwnedError(SystemDirectory() + "\\.", SystemDirectory())},
        {app, "[Program Files]", NotOwnedError(drive + "Program Files", drive + "Program Files")},
    };
    // Both modes delete things the script does not list, so each has to refuse the same folders
    // with the same message.
    for (const char* mode : {"filedeletion=\"2\"", "dirdeletion=\"2\""}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode) + " " + c.groupPath);
            EXPECT_EQ(Uninstall("<group path=\"" + c.groupPath + "\" " + mode + "></group>\r\n", c.instpath),
                      VarnelFalse);
            EXPECT_EQ(lib.ErrorStr(), c.error);
        }
    }
    // Checked once after all 36 runs, 18 paths in two modes. The file lies in the product's
    // folder, which most cases name as instpath, so it shows that a refused group does not fall
    // back to that folder.
    EXPECT_TRUE(FileExists(app + "\\keep.txt"));
}

// The product's own folder goes however it is spelled, also below a system folder.
TEST_F(GroupRun, WipesTheProductsFolderWhateverItsSpelling)
{
    std::string forward = app;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    struct Case {
        std::string folder;  // created and filled
        std::string groupPath;
    };
    // The folder sub is not created, so the third spelling has to resolve to the product's folder
    // without it. The last case is the counterpart of the refusals above: the Windows folder
    // itself is protected, but a folder below it may be wiped.
    const std::vector<Case> cases = {
        {app, app},
        {app, forward},
        {app, app + "\\sub\\..\\"},
        {app, app + "\\\\."},
        {underWindows, "[Windows]\\VarnelGroupWipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupPath);
        RemoveTree(c.folder);
        CreateDirectoryA(c.folder.c_str(), nullptr);
        WriteWholeFile(c.folder + "\\product.txt", "product");
        // The installation path is the same in all cases, so in the last one the group's folder
        // lies outside it and is still removed.
        ASSERT_EQ(Uninstall("<group path=\"" + c.groupPath + "\" dirdeletion=\"2\"></group>\r\n", app), VarnelTrue)
            << lib.ErrorStr();
        EXPECT_FALSE(DirectoryExists(c.folder));
    }
}

// A packaged file whose name addresses a device would write to the device: refused as a file
// that cannot be created, before anything is reported or written for it.
TEST_F(GroupRun, RefusesDeviceNamesAsFileNames)
{
    // The spellings cover what Windows ignores when it looks for a device: upper or lower case,
    // one or more extensions, and blanks or dots after the device's name, as in "LPT9 .log" or
    // "nul...".
    const std::vector<std::string> devices = {
        "COM1", "com9.txt", "aux.txt", "Prn", "LPT1.log", "LPT9 .log", "nul...", "Con  ", "NUL.tar.gz",
    };
    for (const std::string& name : devices) {
        SCOPED_TRACE(name);
        RemoveTree(app);
        EXPECT_EQ(Install("<group path=\"[Install Path]\">\r\n" + FileTag(0, 2, "first.txt") + FileTag(0, 2, name) +
                              "</group>\r\n",
                          "ok"),
                  VarnelFalse);
        // The message repeats the name as the script spells it, including trailing blanks and
        // dots, and not the device it would resolve to.
        EXPECT_EQ(lib.ErrorStr(), "Cannot create file " + app + "\\" + name);
        // The file before it was written, and the failed run takes it back with its folder.
        EXPECT_EQ(VarnelLibrary::messages,
                  WithOpeningLines({"Group:  on " + app, "Installing: " + app + "\\first.txt",
                            "Rolling back: " + app + "\\first.txt", "Rolling back: " + app}));
        EXPECT_FALSE(DirectoryExists(app));
    }
    // Names that only resemble a device are files like any other.
    for (const std::string name : {"COM10.txt", "console.txt", "auxiliary", "nul_file"}) {
        SCOPED_TRACE(name);
        RemoveTree(app);
        ASSERT_EQ(Install("<group path=\"[Install Path]\">\r\n" + FileTag(0, 2, name) + "</group>\r\n", "ok"),
                  VarnelTrue)
            << lib.ErrorStr();
        // Reading the content back from the folder proves that an ordinary file was written there.
        EXPECT_EQ(ReadWholeFile(app + "\\" + name), "ok");
    }
}

// The product comes from the host (tests/engine/make-product-links.sh): its Help and Docs
// folders are links to a folder outside it, and App holds a link to a folder under a packaged
// name. Nothing behind a link is deleted; the linked groups are skipped with a warning naming
// the link, and a folder that stays is reported.
TEST_F(GroupRun, UninstallDeletesNothingThroughALink)
{
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    // The links are looked for below the current folder, so the test depends on where it is
    // started.
    const std::string base = std::string(current) + "\\product-links";
    const std::string product = base + "\\product", victim = base + "\\victim";
    if (!DirectoryExists(product))
        GTEST_SKIP() << "the host link fixture is missing; run through ctest";
    // If Help were an ordinary folder, the groups below would delete real files and the test would
    // prove nothing about links, so it stops here.
    ASSERT_NE(FileAttributes(product + "\\Help") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);

    // The groups reach a link in three ways: the group's folder is the link itself, with listed
    // files and with everything deleted; a parent of the folder is the link; or an ordinary folder
    // contains a link, here data, both as a listed file and within a full removal.
    const std::string body =
        "<group path=\"[Install Path]\\Help\" filedeletion=\"1\">" + FileTag(0, 0, "manual.txt") + "</group>\r\n" +
        "<group path=\"[Install Path]\\Help\" filedeletion=\"2\" dirdeletion=\"2\"></group>\r\n" +
        "<group path=\"[Install Path]\\Docs\\Inner\" filedeletion=\"2\" dirdeletion=\"1\"></group>\r\n" +
        "<group path=\"[Install Path]\\App\" filedeletion=\"1\" dirdeletion=\"2\">" + FileTag(0, 0, "app.txt") +
        FileTag(0, 0, "data") + "</group>\r\n";
    ASSERT_EQ(Uninstall(body, product), VarnelTrue) << lib.ErrorStr();

    // Hides the fixture's member of the same name for the rest of the test: here it is the App
    // folder of the host's product.
    const std::string app = product + "\\App";
    // Each warning names the skipped folder first and then the link that caused it. For Docs\Inner
    // the two differ, because the link is its parent Docs.
    std::vector<std::string> expected = {
        "WARNING: Skipping " + product + "\\Help: " + product + "\\Help is a junction or symbolic link",
        "WARNING: Skipping " + product + "\\Help: " + product + "\\Help is a junction or symbolic link",
        "WARNING: Skipping " + product + "\\Docs\\Inner: " + product + "\\Docs is a junction or symbolic link",
        "Deleting files installed on " + app, "Deleting: " + app + "\\app.txt", "Deleting: " + app + "\\data",
        "Removing folder " + app + " and all contents"};
    // Wine cannot remove a host link to a folder that is not empty; then the folder stays, and
    // the report says so.
    if (DirectoryExists(app))
        expected.push_back("WARNING: Could not remove the folder " + app);
    EXPECT_EQ(Reported(), expected);
    // The folder behind the links must keep both the unlisted files and manual.txt, which the
    // first group lists by name.
    for (const char* kept : {"help\\keep.txt", "help\\manual.txt", "docs\\Inner\\keep.txt", "docs\\Inner\\manual.txt",
                             "data\\keep.txt"})
        EXPECT_TRUE(FileExists(victim + "\\" + kept)) << kept;
    // The ordinary file in App must be gone in either case, so skipping links does not stop the
    // remaining deletions.
    EXPECT_FALSE(FileExists(app + "\\app.txt"));
}

// A folder the uninstall cannot remove is reported, not passed over.
TEST_F(GroupRun, AFolderThatStaysIsReported)
{
    CreateDirectoryA(app.c_str(), nullptr);
    WriteWholeFile(app + "\\held.txt", "held");
    // Opened without sharing, the file cannot be deleted, and so its folder cannot be removed
    // either.
    HANDLE held = CreateFileA((app + "\\held.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const VarnelBool result = Uninstall("<group path=\"[Install Path]\" dirdeletion=\"2\"></group>\r\n", app);
    // The raw handle is closed before the first assertion on the result. A failing ASSERT_EQ
    // returns from the test at once and would leave the file locked for the cleanup.
    CloseHandle(held);
    // A folder that stays is a warning, not a failure of the run.
    ASSERT_EQ(result, VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Removing folder " + app + " and all contents",
                                                    "WARNING: Could not remove the folder " + app}));
    EXPECT_TRUE(DirectoryExists(app));
}

// A file's name is a name in its group's folder: one with a folder in it, or one that the
// system resolves to the folder or its parent, is refused before anything is written or deleted.
TEST_F(GroupRun, RefusesFileNamesThatLeaveTheirFolder)
{
    // Windows drops trailing dots and blanks from a name, so ". ." and "..." do not name a file of
    // their own. Both kinds of slash count as separators, also at the very start.
    const std::vector<std::string> names = {"..\\esc.txt", "sub\\x.txt", "sub/x.txt", "..", ". .", "...", "\\x.txt"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        StartAfresh();
        const std::string error = "Error in install file: the file name \"" + name +
                                  "\" must name a file inside its group's folder";
        // The bad name is in the second group, after a group that is valid. That nothing is
        // reported and the folder is not even created shows that names are checked across the
        // whole script before work begins, with no rollback involved.
        EXPECT_EQ(Install("<group path=\"[Install Path]\">\r\n" + FileTag(0, 2, "first.txt") + "</group>\r\n" +
                              "<group path=\"[Install Path]\\inner\">\r\n" + FileTag(0, 2, name) + "</group>\r\n",
                          "ok"),
                  VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), error);
        EXPECT_TRUE(Reported().empty());
        EXPECT_FALSE(DirectoryExists(app));

        // The uninstall half needs files that a premature deletion would remove: first.txt belongs
        // to the valid first group, which would be handled before the bad name is reached.
        CreateDirectoryA(app.c_str(), nullptr);
        WriteWholeFile(app + "\\first.txt", "first");
        WriteWholeFile(scratch / "esc.txt", "outside");
        EXPECT_EQ(Uninstall("<group path=\"[Install Path]\" filedeletion=\"1\">" + FileTag(0, 2, "first.txt") +
                                "</group>\r\n<group path=\"[Install Path]\\inner\" filedeletion=\"1\">" +
                                FileTag(0, 2, name) + "</group>\r\n",
                            app),
                  VarnelFalse);
        // The uninstall gives the very same text, so it too speaks of the "install file".
        EXPECT_EQ(lib.ErrorStr(), error);
        EXPECT_TRUE(FileExists(app + "\\first.txt"));
        EXPECT_TRUE(FileExists(scratch / "esc.txt"));
    }
}

// Every path an element uses must be a full path once its macros are expanded: environment
// variables are not expanded, so "%ProgramData%" would land in the current folder. The install
// refuses such a script before anything is written, whichever element holds the path.
TEST_F(GroupRun, RefusesPathsThatAreNotFullBeforeAnythingIsWritten)
{
    // Precedes each case's element in the script, so a check made only on reaching the element
    // would leave first.txt, or at least a report of it.
    const std::string files = "<group path=\"[Install Path]\">\r\n" + FileTag(0, 2, "first.txt") + "</group>\r\n";
    struct Case {
        std::string element;
        std::string error;
    };
    // "C:Gizmo" has a drive but no backslash, so it depends on that drive's current folder. A
    // program is judged after its path and name are joined, as in bin\setup.exe. The last case
    // gives the plug-in a full path so that the check gets as far as the licence text.
    const std::vector<Case> cases = {
        {"<group path=\"%ProgramData%\\Gizmo\">" + FileTag(0, 2, "a.txt") + "</group>",
         "The group folder must be a full path: %ProgramData%\\Gizmo"},
        {"<group path=\"Gizmo\"></group>", "The group folder must be a full path: Gizmo"},
        {"<group path=\"C:Gizmo\"></group>", "The group folder must be a full path: C:Gizmo"},
        {"<run path=\"bin\">setup.exe</run>", "The program must be a full path: bin\\setup.exe"},
        {"<run>setup.exe</run>", "The program must be a full path: setup.exe"},
        {"<comsvr>server.dll</comsvr>", "The COM server must be a full path: server.dll"},
        {"<license dll=\"Palomet.dll\">[Install Path]\\License.txt</license>",
         "The licence plug-in must be a full path: Palomet.dll"},
        {"<license dll=\"[Install Path]\\Palomet.dll\">%TEMP%\\License.txt</license>",
         "The licence text must be a full path: %TEMP%\\License.txt"},
    };
    // An empty folder of its own serves as the current folder, so that anything written through a
    // relative path would show up there.
    const std::string current = scratch / "current";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        StartAfresh();
        CreateDirectoryA(current.c_str(), nullptr);
        char previous[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, previous);
        ASSERT_TRUE(SetCurrentDirectoryA(current.c_str()));
        const VarnelBool result = Install(files + c.element + "\r\n", "ok");
        // The current folder belongs to the whole process, and Windows does not let a folder be
        // removed while it is current. It is therefore put back before any check and before the
        // next round starts.
        SetCurrentDirectoryA(previous);
        EXPECT_EQ(result, VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), c.error);
        EXPECT_TRUE(Reported().empty());
        EXPECT_FALSE(DirectoryExists(app));
        // An empty listing shows that no relative path was resolved against the current folder and
        // created there.
        EXPECT_TRUE(FolderEntries(current).empty());
    }
}
