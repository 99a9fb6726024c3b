// Failed install runs through the real library: every change the run made is undone, in
// reverse order, and reported; the error that failed the run stays the one ErrorStr gives.
// Also the engine's own files beside a target: temporary files of a killed run are removed,
// previous versions kept by a killed run are put back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>

#include "RegistryReading.h"
#include "ScriptFixture.h"
#include "TestSupport.h"
#include "UniqueHandle.h"

namespace {

const char* const FailingElement = "<bogus></bogus>\r\n";
const char* const FailingElementError = "Unsupported subtag <bogus> found in <qiv>";

// A file as a user sees it: bytes, last-write time (full precision) and attributes.
struct FileState {
    std::string bytes;
    uint64_t written;
    DWORD attributes;
    bool operator==(const FileState& other) const
    {
        return bytes == other.bytes && written == other.written && attributes == other.attributes;
    }
};

void PrintTo(const FileState& state, std::ostream* out)
{
    *out << "{\"" << state.bytes << "\", time " << state.written << ", attributes " << state.attributes << "}";
}

FileState StateOf(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    const uint64_t written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                             data.ftLastWriteTime.dwLowDateTime;
    return {ReadWholeFile(path), written, data.dwFileAttributes};
}

// A file with a last-write time that no DOS date-time can express (odd seconds, milliseconds).
void WriteFileWithTime(const std::string& path, const std::string& bytes, DWORD attributes)
{
    WriteWholeFile(path, bytes);
    SYSTEMTIME moment = {2011, 7, 0, 9, 13, 37, 41, 123};
    FILETIME time;
    SystemTimeToFileTime(&moment, &time);
    {
        const UniqueFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        SetFileTime(file.get(), nullptr, nullptr, &time);
    }
    SetFileAttributesA(path.c_str(), attributes);
}

// Install runs into the scratch folder's "App", which exists before the run, with a test key
// of its own under HKEY_CURRENT_USER and an uninstall registration of its own.
class Rollback : public ScriptFixture {
protected:
    std::string app = scratch / "App";
    // Named after the test: the cases run side by side.
    std::string testName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::string testKey = "Software\\VarnelRollback." + testName;
    std::string id = "VarnelRollback." + testName;

    void SetUp() override
    {
        CreateDirectoryA(app.c_str(), nullptr);
        DeleteRegistryTree(HKEY_CURRENT_USER, testKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, UninstallKey + id);
    }

    void TearDown() override
    {
        DeleteRegistryTree(HKEY_CURRENT_USER, testKey);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, UninstallKey + id);
        SetEnvironmentVariableA("PROBE_RECORD", nullptr);
        SetEnvironmentVariableA("COMSERVER_RECORD", nullptr);
    }

    std::optional<RegValue> TestKeyValue(const std::string& name) const
    {
        return ReadRegistryValue(HKEY_CURRENT_USER, testKey, name);
    }

    VarnelBool Install(const std::string& body, const std::string& blob, const std::string& rootParams = "")
    {
        WriteScript(Qiv("version=\"205\" id=\"" + id + "\" name=\"RB\" instpathedit=\"1\"" + rootParams, body), blob);
        return RunInstall(app);
    }
};

}  // namespace

TEST_F(Rollback, FailureInTheLastGroupRestoresFilesAndFoldersAsTheyWere)
{
    // Before the run: App with a file that is replaced, a folder that holds a file the run skips
    // but dates anew, and a read-only file the run leaves alone.
    WriteFileWithTime(app + "\\replaced.txt", "previous version", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
    CreateDirectoryA((app + "\\Existing").c_str(), nullptr);
    WriteFileWithTime(app + "\\Existing\\skipped.txt", "kept as it is", FILE_ATTRIBUTE_ARCHIVE);
    const FileState replaced = StateOf(app + "\\replaced.txt");
    const FileState skipped = StateOf(app + "\\Existing\\skipped.txt");

    BlobBuilder blob;
    const int32_t newText = blob.AddCompressed("new version");
    const std::string date = std::to_string(DosDateTime(2022, 2, 2, 10, 0, 0));
    const std::string body =
        "<group name=\"One\" path=\"[Install Path]\">\r\n" +
        FileTag(newText, 11, "replaced.txt", "compressed=\"1\" attr=\"1\" date=\"" + date + "\"") +
        FileTag(newText, 11, "created.txt", "compressed=\"1\"") + "</group>\r\n" +
        "<group name=\"Two\" path=\"[Install Path]\\New\\Deep\">\r\n" + FileTag(newText, 11, "deep.txt", "compressed=\"1\"") +
        "</group>\r\n" + "<group name=\"Three\" path=\"[Install Path]\\Existing\">\r\n" +
        FileTag(newText, 11, "skipped.txt", "compressed=\"1\" overwrite=\"1\" attr=\"3\" date=\"" + date + "\"") +
        FileTag(newText, 11, "added.txt", "compressed=\"1\"") + "</group>\r\n" +
        "<group name=\"Last\" path=\"[Install Path]\\Last\">\r\n" + FileTag(newText, 11, "fine.txt", "compressed=\"1\"") +
        FileTag(0, 500, "cut.txt") + "</group>\r\n";

    ASSERT_EQ(Install(body, blob.Bytes()), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "Stream read error");

    EXPECT_EQ(StateOf(app + "\\replaced.txt"), replaced);
    EXPECT_EQ(StateOf(app + "\\Existing\\skipped.txt"), skipped);
    EXPECT_EQ(FolderEntries(app), (std::vector<std::string>{"Existing", "replaced.txt"}));
    EXPECT_EQ(FolderEntries(app + "\\Existing"), std::vector<std::string>{"skipped.txt"});

    const std::string rolling = "Rolling back: ";
    EXPECT_EQ(Reported(), (std::vector<std::string>{
                              "Group: One on " + app,
                              "Installing: " + app + "\\replaced.txt",
                              "Installing: " + app + "\\created.txt",
                              "Group: Two on " + app + "\\New\\Deep",
                              "Installing: " + app + "\\New\\Deep\\deep.txt",
                              "Group: Three on " + app + "\\Existing",
                              "Skipping: " + app + "\\Existing\\skipped.txt",
                              "Installing: " + app + "\\Existing\\added.txt",
                              "Group: Last on " + app + "\\Last",
                              "Installing: " + app + "\\Last\\fine.txt",
                              "Installing: " + app + "\\Last\\cut.txt",
                              rolling + app + "\\Last\\fine.txt",
                              rolling + app + "\\Last",
                              rolling + app + "\\Existing\\added.txt",
                              rolling + app + "\\Existing\\skipped.txt",
                              rolling + app + "\\New\\Deep\\deep.txt",
                              rolling + app + "\\New\\Deep",
                              rolling + app + "\\New",
                              rolling + app + "\\created.txt",
                              rolling + app + "\\replaced.txt",
                          }));
}

TEST_F(Rollback, FailureAfterRegistryElementsRestoresKeysAndValues)
{
    WriteRegistryValue(HKEY_CURRENT_USER, testKey, "Untouched", {REG_SZ, std::string("stays", 6)});
    WriteRegistryValue(HKEY_CURRENT_USER, testKey, "Replaced", {REG_DWORD, std::string("\x07\x00\x00\x00", 4)});
    WriteRegistryValue(HKEY_CURRENT_USER, testKey, "Binary", {REG_BINARY, std::string("\x01\x02\x03", 3)});
    const std::string body =
        "<regrootkey hkey=\"-2147483647\">\r\n"
        "<regkey name=\"Software\">\r\n"
        "<regkey name=\"VarnelRollback." + testName + "\">\r\n"
        "<regdata name=\"Replaced\" type=\"1\">now a string</regdata>\r\n"
        "<regdata name=\"Binary\" type=\"4\">0A 0B</regdata>\r\n"
        "<regdata name=\"Binary\" type=\"3\">5</regdata>\r\n"
        "<regdata name=\"Created\" type=\"2\">new</regdata>\r\n"
        "<regkey name=\"Made\\Deeper\">\r\n"
        "<regdata name=\"Inside\" type=\"3\">1</regdata>\r\n"
        "</regkey>\r\n"
        "<regdata type=\"1\">default value</regdata>\r\n"
        "</regkey>\r\n"
        "</regkey>\r\n"
        "</regrootkey>\r\n" +
        std::string(FailingElement);

    ASSERT_EQ(Install(body, ""), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), std::string(FailingElementError));

    EXPECT_EQ(TestKeyValue("Untouched"), (RegValue{REG_SZ, std::string("stays", 6)}));
    EXPECT_EQ(TestKeyValue("Replaced"), (RegValue{REG_DWORD, std::string("\x07\x00\x00\x00", 4)}));
    EXPECT_EQ(TestKeyValue("Binary"), (RegValue{REG_BINARY, std::string("\x01\x02\x03", 3)}));
    EXPECT_FALSE(TestKeyValue("Created"));
    EXPECT_FALSE(TestKeyValue(""));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, testKey + "\\Made"));
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, "Software"));

    const std::string key = "HKEY_CURRENT_USER\\" + testKey;
    EXPECT_EQ(Reported(), (std::vector<std::string>{
                              "  Reg key: \\Software",
                              "  Reg key: \\" + testKey,
                              "  Reg key: \\" + testKey + "\\Made\\Deeper",
                              "Rolling back: " + key + ", value (default)",
                              "Rolling back: " + key + "\\Made\\Deeper",
                              "Rolling back: " + key + "\\Made",
                              "Rolling back: " + key + ", value Created",
                              "Rolling back: " + key + ", value Binary",
                              "Rolling back: " + key + ", value Replaced",
                          }));
}

TEST_F(Rollback, KeysCreatedByTheRunGoWithTheirValues)
{
    const std::string body =
        "<regrootkey hkey=\"-2147483647\">\r\n"
        "<regkey name=\"" + testKey + "\">\r\n"
        "<regdata name=\"A\" type=\"1\">a</regdata>\r\n"
        "<regdata name=\"B\" type=\"3\">2</regdata>\r\n"
        "</regkey>\r\n"
        "</regrootkey>\r\n" +
        std::string(FailingElement);
    ASSERT_EQ(Install(body, ""), VarnelFalse);
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, testKey));
    EXPECT_EQ(Reported(), (std::vector<std::string>{
                              "  Reg key: \\" + testKey,
                              "Rolling back: HKEY_CURRENT_USER\\" + testKey,
                          }));
}

TEST_F(Rollback, FailureAfterAComServerRegistrationUnregistersIt)
{
    for (const char* name : {"Halvern.dll", "TestComServer.dll"})
        ASSERT_TRUE(CopyBuiltFile(name, app + "\\" + name));
    const std::string record = scratch / "servers.txt";
    SetEnvironmentVariableA("COMSERVER_RECORD", record.c_str());
    const std::string server = app + "\\TestComServer.dll";

    ASSERT_EQ(Install("<comsvr>[Install Path]\\TestComServer.dll</comsvr>\r\n" + std::string(FailingElement), ""),
              VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), std::string(FailingElementError));
    EXPECT_EQ(ReadWholeFile(record), "DllRegisterServer " + server + "\r\nDllUnregisterServer " + server + "\r\n");
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Registered COM Server DLL \"" + server + "\"",
                                                    "Rolling back: " + server}));
    EXPECT_EQ(GetModuleHandleA((app + "\\Halvern.dll").c_str()), nullptr);
}

TEST_F(Rollback, ProgramRunsCannotBeUndoneAndARollbackStepThatFailsIsAWarning)
{
    // The program writes into a folder the run created, so the folder cannot be removed; the
    // rollback says so and goes on with the earlier changes.
    ASSERT_TRUE(CopyBuiltFile("probe.exe", scratch / "probe.exe"));
    SetEnvironmentVariableA("PROBE_RECORD", (app + "\\Made\\record.txt").c_str());
    BlobBuilder blob;
    const int32_t text = blob.AddStored("text");
    const std::string body = "<group path=\"[Install Path]\">\r\n" + FileTag(text, 4, "first.txt") + "</group>\r\n" +
                             "<group path=\"[Install Path]\\Made\">\r\n" + FileTag(text, 4, "second.txt") +
                             "</group>\r\n" + "<run path=\"" + scratch.Path() + "\">probe.exe<cmd>x</cmd></run>\r\n" +
                             FailingElement;

    ASSERT_EQ(Install(body, blob.Bytes()), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), std::string(FailingElementError));
    const std::string command = scratch / "probe.exe" + " x";
    const std::vector<std::string> reported = Reported();
    ASSERT_GE(reported.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(reported.end() - 5, reported.end()),
              (std::vector<std::string>{"Cannot undo: " + command, "Rolling back: " + app + "\\Made\\second.txt",
                                        "Rolling back: " + app + "\\Made",
                                        "WARNING: Could not roll back " + app + "\\Made",
                                        "Rolling back: " + app + "\\first.txt"}));
    EXPECT_FALSE(FileExists(app + "\\first.txt"));
    EXPECT_FALSE(FileExists(app + "\\Made\\second.txt"));
    EXPECT_TRUE(FileExists(app + "\\Made\\record.txt"));
}

TEST_F(Rollback, FailuresWhileLeavingTheUninstallerUndoTheRun)
{
    BlobBuilder blob;
    const int32_t text = blob.AddStored("text");
    const std::string body = "<group path=\"[Install Path]\">\r\n" + FileTag(text, 4, "product.txt") + "</group>\r\n";
    struct Case {
        const char* label;
        std::string blocker;  // a folder in the way of this file of the uninstaller
        std::string idParam;  // replaces the project's id
        std::string error;
    };
    const std::vector<Case> cases = {
        {"uninstall script", "UnInstall.xml", "", "Cannot create file " + app + "\\UnInstall.xml"},
        {"library copy", "Varnel.dll", "", "Cannot create file " + app + "\\Varnel.dll"},
        {"registration", "", std::string(300, 'k'), "Failed to set data for 'DisplayName'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveTree(app);
        CreateDirectoryA(app.c_str(), nullptr);
        // The script of an earlier install, unless a folder stands in its place.
        const bool scriptBlocked = c.blocker == "UnInstall.xml";
        if (!scriptBlocked) WriteWholeFile(app + "\\UnInstall.xml", "previous script");
        if (!c.blocker.empty()) CreateDirectoryA((app + "\\" + c.blocker).c_str(), nullptr);
        id = c.idParam.empty() ? "VarnelRollback." + testName : c.idParam;

        ASSERT_EQ(Install(body, blob.Bytes(), " uninstall=\"1\""), VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), c.error);
        std::vector<std::string> left = {"UnInstall.xml"};
        if (!c.blocker.empty() && !scriptBlocked) left.push_back(c.blocker);
        EXPECT_EQ(FolderEntries(app), left);
        if (!scriptBlocked) {
            EXPECT_EQ(ReadWholeFile(app + "\\UnInstall.xml"), "previous script");
        }
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKey + id));
        EXPECT_EQ(VarnelLibrary::messages.back(), "Rolling back: " + app + "\\product.txt");
    }
}

TEST_F(Rollback, ASuccessfulRunDeletesThePreviousVersionsItKept)
{
    WriteWholeFile(app + "\\file.txt", "old");
    BlobBuilder blob;
    const int32_t text = blob.AddStored("new");
    ASSERT_EQ(Install("<group path=\"[Install Path]\">\r\n" + FileTag(text, 3, "file.txt") + FileTag(text, 3, "file.txt") +
                          "</group>\r\n",
                      blob.Bytes()),
              VarnelTrue)
        << lib.ErrorStr();
    EXPECT_EQ(ReadWholeFile(app + "\\file.txt"), "new");
    EXPECT_EQ(FolderEntries(app), std::vector<std::string>{"file.txt"});
}

// A killed run leaves what it left at the moment it died: the new version of a file with the
// previous one kept beside it, and a temporary file half written. The next run of the package
// puts the previous version back before it starts and throws the temporary file away.
TEST_F(Rollback, TheNextRunPutsBackWhatAKilledRunKept)
{
    BlobBuilder blob;
    const int32_t text = blob.AddStored("third");
    const std::string group = "<group path=\"[Install Path]\">\r\n" + FileTag(text, 5, "a.txt") +
                              FileTag(text, 5, "b.txt") + "</group>\r\n";
    for (bool failing : {true, false}) {
        SCOPED_TRACE(failing ? "the next run fails" : "the next run succeeds");
        RemoveTree(app);
        CreateDirectoryA(app.c_str(), nullptr);
        WriteWholeFile(app + "\\a.txt", "second, from the killed run");
        WriteFileWithTime(app + "\\a.txt.vnl-old", "first", FILE_ATTRIBUTE_HIDDEN);
        const FileState first = StateOf(app + "\\a.txt.vnl-old");
        WriteWholeFile(app + "\\b.txt.vnl-new", "half writ");
        WriteWholeFile(app + "\\user.txt", "the user's");

        ASSERT_EQ(Install(group + (failing ? FailingElement : ""), blob.Bytes()), failing ? VarnelFalse : VarnelTrue);
        EXPECT_EQ(Reported().front(), "Restored previous version: " + app + "\\a.txt");
        if (failing) {
            EXPECT_EQ(StateOf(app + "\\a.txt"), first);
            EXPECT_EQ(FolderEntries(app), (std::vector<std::string>{"a.txt", "user.txt"}));
        } else {
            EXPECT_EQ(ReadWholeFile(app + "\\a.txt"), "third");
            EXPECT_EQ(ReadWholeFile(app + "\\b.txt"), "third");
            EXPECT_EQ(FolderEntries(app), (std::vector<std::string>{"a.txt", "b.txt", "user.txt"}));
        }
        SetFileAttributesA((app + "\\a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A skipped file still takes the element's date and attributes; a failed run gives the old ones
// back and leaves the file's bytes alone.
TEST_F(Rollback, SkippedFilesGetTheirDateAndAttributesBack)
{
    WriteFileWithTime(app + "\\kept.txt", "mine", FILE_ATTRIBUTE_HIDDEN);
    const FileState before = StateOf(app + "\\kept.txt");
    ASSERT_EQ(Install("<group path=\"[Install Path]\">\r\n" + FileTag(0, 0, "kept.txt", "overwrite=\"1\" attr=\"1\" date=\"" + std::to_string(DosDateTime(2020, 1, 1, 0, 0, 0)) + "\"") +
                          "</group>\r\n" + FailingElement,
                      ""),
              VarnelFalse);
    EXPECT_EQ(StateOf(app + "\\kept.txt"), before);
    EXPECT_EQ(Reported(), (std::vector<std::string>{"Group:  on " + app, "Skipping: " + app + "\\kept.txt",
                                                    "Rolling back: " + app + "\\kept.txt"}));
}

TEST_F(Rollback, UninstallRunsAreNotRolledBack)
{
    WriteWholeFile(app + "\\gone.txt", "x");
    const std::string uninstallScript = scratch / "UnInstall.xml";
    WriteWholeFile(uninstallScript, "<qiv version=\"205\" id=\"" + id + "\" name=\"RB\" instpath=\"" + app +
                                        "\">\r\n<group path=\"[Install Path]\" filedeletion=\"1\">\r\n" +
                                        FileTag(0, 0, "gone.txt") + "</group>\r\n" + FailingElement + "</qiv>\r\n");
    VarnelLibrary::messages.clear();
    ASSERT_EQ(lib.UnInstall(uninstallScript.c_str()), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), std::string(FailingElementError));
    EXPECT_FALSE(FileExists(app + "\\gone.txt"));
    EXPECT_TRUE(FileExists(uninstallScript)) << "a failed uninstall keeps its script to run again";
    EXPECT_EQ(VarnelLibrary::messages.back(), "Deleting: " + app + "\\gone.txt");
}

// Temporary files that a killed run left go with the next run that writes into their folder,
// and with the uninstall of the folder; a kept previous version is never taken for one.
TEST_F(Rollback, StaleTemporaryFilesAreRemoved)
{
    WriteWholeFile(app + "\\big.bin.vnl-new", "half written");
    WriteWholeFile(app + "\\other.dat.vnl-new", "half written");
    SetFileAttributesA((app + "\\other.dat.vnl-new").c_str(), FILE_ATTRIBUTE_READONLY);
    BlobBuilder blob;
    const int32_t text = blob.AddStored("text");
    ASSERT_EQ(Install("<group path=\"[Install Path]\">\r\n" + FileTag(text, 4, "big.bin") + "</group>\r\n", blob.Bytes()),
              VarnelTrue)
        << lib.ErrorStr();
    EXPECT_EQ(FolderEntries(app), std::vector<std::string>{"big.bin"});

    // The uninstall removes the listed file, a temporary file beside it, and so the folder.
    WriteWholeFile(app + "\\big.bin.vnl-new", "half written");
    const std::string uninstallScript = scratch / "UnInstall.xml";
    WriteWholeFile(uninstallScript, "<qiv version=\"205\" id=\"" + id + "\" name=\"RB\" instpath=\"" + app +
                                        "\">\r\n<group path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">\r\n" +
                                        FileTag(0, 0, "big.bin") + "</group>\r\n</qiv>\r\n");
    ASSERT_EQ(lib.UnInstall(uninstallScript.c_str()), VarnelTrue) << lib.ErrorStr();
    EXPECT_FALSE(DirectoryExists(app));
}

namespace {
// The sizes a file shows, in order, while another thread works on it.
struct SizeWatch {
    std::string path;
    volatile bool done = false;
    std::vector<uint64_t> sizes;
};

DWORD WINAPI WatchSizes(void* data)
{
    SizeWatch& watch = *static_cast<SizeWatch*>(data);
    while (!watch.done) {
        WIN32_FILE_ATTRIBUTE_DATA info;
        if (GetFileAttributesExA(watch.path.c_str(), GetFileExInfoStandard, &info)) {
            const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
            if (watch.sizes.empty() || watch.sizes.back() != size) watch.sizes.push_back(size);
        }
    }
    return 0;
}
}  // namespace

// The uninstall script is written beside its place and only then takes it: someone looking at
// the folder while the run writes sees the earlier script or the whole new one, never an empty
// or cut file (which is all a full disk would leave).
TEST_F(Rollback, TheUninstallScriptIsNeverSeenHalfWritten)
{
    const std::string uninstallScript = app + "\\UnInstall.xml";
    WriteWholeFile(uninstallScript, "earlier");
    SizeWatch watch;
    watch.path = uninstallScript;
    const UniqueHandle watcher(CreateThread(nullptr, 0, WatchSizes, &watch, 0, nullptr));
    ASSERT_TRUE(watcher);
    const VarnelBool result = Install("", "", " uninstall=\"1\" padding=\"" + std::string(3000000, 'p') + "\"");
    watch.done = true;
    WaitForSingleObject(watcher.get(), INFINITE);

    ASSERT_EQ(result, VarnelTrue) << lib.ErrorStr();
    const uint64_t finalSize = ReadWholeFile(uninstallScript).size();
    for (uint64_t size : watch.sizes)
        EXPECT_TRUE(size == 7 || size == finalSize) << "seen with " << size << " bytes";
    EXPECT_FALSE(FileExists(uninstallScript + ".vnl-new"));
}

// No element made the installation folder, so the uninstall script has nowhere to go: the
// message names the script, as it always has, and what the run wrote elsewhere goes again.
TEST_F(Rollback, UninstallScriptWithoutItsFolderNamesTheScript)
{
    const std::string missing = scratch / "Missing";
    const std::string other = scratch / "Other";
    BlobBuilder blob;
    const int32_t text = blob.AddStored("text");
    WriteScript(Qiv("version=\"205\" id=\"" + id + "\" name=\"RB\" instpathedit=\"1\" uninstall=\"1\"",
                    "<group path=\"" + other + "\">\r\n" + FileTag(text, 4, "product.txt") + "</group>\r\n"),
                blob.Bytes());
    ASSERT_EQ(RunInstall(missing), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), "Cannot create file " + missing + "\\UnInstall.xml");
    EXPECT_FALSE(DirectoryExists(other));
    EXPECT_FALSE(DirectoryExists(missing));
    EXPECT_EQ(std::vector<std::string>(VarnelLibrary::messages.end() - 2, VarnelLibrary::messages.end()),
              (std::vector<std::string>{"Rolling back: " + other + "\\product.txt", "Rolling back: " + other}));
}

// A read-only file (of an earlier version, or made so by the user) is replaced when the overwrite
// rule says so, and takes the package's attributes; a failed run puts it back read-only.
TEST_F(Rollback, ReadOnlyTargetIsReplacedAndPutBackOnFailure)
{
    BlobBuilder blob;
    const int32_t newText = blob.AddStored("new version");
    const std::string date = std::to_string(DosDateTime(2030, 1, 1, 10, 0, 0));
    const std::string group = "<group name=\"One\" path=\"[Install Path]\">\r\n" +
                              FileTag(newText, 11, "always.txt", "attr=\"32\"") +
                              FileTag(newText, 11, "newer.txt", "overwrite=\"2\" attr=\"33\" date=\"" + date + "\"") +
                              FileTag(newText, 11, "absent.txt", "overwrite=\"1\" attr=\"32\"") + "</group>\r\n";
    const DWORD readOnly = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE;
    for (const char* name : {"always.txt", "newer.txt", "absent.txt"})
        WriteFileWithTime(app + "\\" + name, "old version", readOnly);
    const FileState before = StateOf(app + "\\always.txt");

    ASSERT_EQ(Install(group + FailingElement, blob.Bytes()), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), FailingElementError);
    for (const char* name : {"always.txt", "newer.txt", "absent.txt"})
        EXPECT_EQ(StateOf(app + "\\" + name), before) << name;
    EXPECT_EQ(FolderEntries(app), (std::vector<std::string>{"absent.txt", "always.txt", "newer.txt"}));

    ASSERT_EQ(Install(group, blob.Bytes()), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(ReadWholeFile(app + "\\always.txt"), "new version");
    EXPECT_EQ(FileAttributes(app + "\\always.txt"), static_cast<uint32_t>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(ReadWholeFile(app + "\\newer.txt"), "new version");
    EXPECT_EQ(FileAttributes(app + "\\newer.txt"), static_cast<uint32_t>(readOnly));
    EXPECT_EQ(ReadWholeFile(app + "\\absent.txt"), "old version") << "overwrite 1 keeps an existing file";
    EXPECT_EQ(FolderEntries(app), (std::vector<std::string>{"absent.txt", "always.txt", "newer.txt"}));
    for (const char* name : {"newer.txt", "absent.txt"}) SetFileAttributesA((app + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The journal of a run is a file, read back from its end: a run that fails after thousands of
// files (far more than one read block of records) undoes each of them, the last first.
TEST_F(Rollback, FailureAfterManyFilesUndoesEveryOneInReverseOrder)
{
    const int count = 1500;
    BlobBuilder blob;
    const int32_t text = blob.AddStored("x");
    std::string files;
    for (int i = 0; i < count; ++i)
        files += FileTag(text, 1, "file" + std::to_string(i) + "-with-a-longer-name-to-fill-the-journal.txt");
    ASSERT_EQ(Install("<group path=\"[Install Path]\\Many\">\r\n" + files + "</group>\r\n" + FailingElement,
                      blob.Bytes()),
              VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), std::string(FailingElementError));
    EXPECT_TRUE(FolderEntries(app).empty());

    std::vector<std::string> expected;
    for (int i = count - 1; i >= 0; --i)
        expected.push_back("Rolling back: " + app + "\\Many\\file" + std::to_string(i) +
                           "-with-a-longer-name-to-fill-the-journal.txt");
    expected.push_back("Rolling back: " + app + "\\Many");
    const std::vector<std::string> reported = Reported();
    ASSERT_GE(reported.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(reported.end() - static_cast<std::ptrdiff_t>(expected.size()), reported.end()),
              expected);
}

// Two runs must not work in one folder at once: the journal of the running one is held open,
// and the other is refused before it changes anything.
TEST_F(Rollback, ARunIntoAFolderThatAnotherRunUsesIsRefused)
{
    const std::string journal = app + "\\Varnel.vnl-journal";
    WriteWholeFile(journal, "Varnel journal 1\n");
    const UniqueFile held(CreateFileA(journal.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    BlobBuilder blob;
    const int32_t text = blob.AddStored("text");
    ASSERT_EQ(Install("<group path=\"[Install Path]\">\r\n" + FileTag(text, 4, "product.txt") + "</group>\r\n",
                      blob.Bytes()),
              VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), "Another install or uninstall is running in " + app);
    EXPECT_EQ(FolderEntries(app), std::vector<std::string>{"Varnel.vnl-journal"});
}

namespace {
// The message after which the stopping callback asks the run to stop, as a console control
// handler does from another thread while the run goes on.
std::string StopAfterMessage;
TSetRunOptionsProc StopSetter = nullptr;

void VARNEL_CALL RecordAndStop(const char* text)
{
    VarnelLibrary::RecordMessage(text);
    if (text == StopAfterMessage) StopSetter(VarnelOptionStop);
}
}

TEST_F(Rollback, AStopRequestEndsTheInstallAtItsNextStepAndUndoesIt)
{
    BlobBuilder blob;
    const int32_t first = blob.AddStored("first");
    const int32_t second = blob.AddStored("second");
    const std::string body = "<group path=\"[Install Path]\">\r\n" + FileTag(first, 5, "first.txt") +
                             FileTag(second, 6, "second.txt") + "</group>\r\n";
    StopSetter = lib.SetRunOptions;
    StopAfterMessage = "Installing: " + app + "\\first.txt";
    lib.SetMsgProc(RecordAndStop);
    EXPECT_EQ(Install(body, blob.Bytes()), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), std::string(VarnelStoppedText));
    EXPECT_EQ(FolderEntries(app), std::vector<std::string>{}) << "the first file is taken back";
    EXPECT_EQ(std::count(VarnelLibrary::messages.begin(), VarnelLibrary::messages.end(),
                         "Installing: " + app + "\\second.txt"),
              0);

    // The flag stays until it is set again: a later install stops before its first step.
    lib.SetMsgProc(VarnelLibrary::RecordMessage);
    EXPECT_EQ(Install(body, blob.Bytes()), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), std::string(VarnelStoppedText));
    EXPECT_TRUE(VarnelLibrary::messages.empty());

    // An uninstall is never stopped half way.
    lib.SetRunOptions(0);
    ASSERT_EQ(Install(body, blob.Bytes()), VarnelTrue) << lib.ErrorStr();
    const std::string uninstallScript = scratch / "UnInstall.xml";
    WriteWholeFile(uninstallScript, "<qiv version=\"205\" id=\"" + id + "\" name=\"RB\" instpath=\"" + app +
                                        "\">\r\n<group path=\"[Install Path]\" filedeletion=\"1\">\r\n" +
                                        FileTag(0, 0, "first.txt") + FileTag(0, 0, "second.txt") + "</group>\r\n</qiv>\r\n");
    lib.SetRunOptions(VarnelOptionStop);
    EXPECT_EQ(lib.UnInstall(uninstallScript.c_str()), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(FolderEntries(app), std::vector<std::string>{});
    lib.SetRunOptions(0);
}
