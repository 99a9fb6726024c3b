// What an install leaves outside its folder, through the real library: shortcuts read back
// through the shell's link interface, entries of list variables such as PATH compared byte for
// byte, the known folders' macros, and a file association with a quoted command line.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "RegistryReading.h"
#include "ScriptFixture.h"
#include "ShellLink.h"
#include "TestSupport.h"

namespace {

// The script vocabulary has no element of this name, so a run that meets it fails. The tests put
// it last in the body, after the elements whose undoing they check.
const char* const FailingElement = "<bogus></bogus>\r\n";

// The folder becomes the script's instpath, so "[Install Path]" in a body stands for it, and the
// tests can build the paths they expect from the same string.
std::string Script(const std::string& folder, const std::string& body)
{
    return Qiv("version=\"205\" id=\"VarnelShellTest\" name=\"Shell\" instpathedit=\"1\" instpath=\"" + folder + "\"",
               body);
}

// Both runs into "My App" in the scratch folder: a folder with a blank, as Program Files is.
class ShellFixture : public ScriptFixture {
protected:
    // The folder exists before the first run, so tests can place files in it ahead of an install.
    // The member is already set here, because members are initialised before the constructor's
    // body runs.
    ShellFixture() { CreateDirectoryA(folder.c_str(), nullptr); }

    // Initialised from the base class's scratch folder, which is constructed first. The blank in
    // the name is what makes the quoting of command lines visible in the tests below.
    const std::string folder = scratch / "My App";

    // Writes the script anew before the run, so a test can change the body from one call to the
    // next. On false, Error() gives the reason.
    bool Install(const std::string& body)
    {
        WriteScript(Script(folder, body));
        return RunInstall("") == VarnelTrue;
    }
    // A successful uninstall deletes the script, so it is written again here. The caller must pass
    // the body whose traces are to go; no install need have come before, as
    // RemovesOnlyItsEntryWhereverItStands shows.
    bool Uninstall(const std::string& body)
    {
        WriteScript(Script(folder, body));
        return RunUninstall() == VarnelTrue;
    }
    std::string Error() const { return lib.ErrorStr(); }
};

// --- Shortcuts ---------------------------------------------------------------------------------

using Shortcut = ShellFixture;

// The text "App" carries no extension, and the two <cmd> tags are separate arguments, which the
// engine has to join into one command line.
const char* const ShortcutElement =
    "<shortcut path=\"[Install Path]\\Product Menu\" target=\"[Install Path]\\App.exe\" workdir=\"[Install Path]\" "
    "icon=\"[Install Path]\\App.ico\" iconindex=\"2\" description=\"Starts the app\">App"
    "<cmd>[Install Path]\\Settings.ini</cmd><cmd>/x</cmd></shortcut>\r\n";

TEST_F(Shortcut, CreatedWithEveryPartAndRemovedWithItsEmptiedFolder)
{
    // No element of the script names this file as its own; it is there to show at the end that the
    // uninstall leaves it alone.
    WriteWholeFile(folder + "\\App.exe", "stand-in");
    ASSERT_TRUE(Install(ShortcutElement)) << Error();
    // The engine adds ".lnk" to the name "App".
    const std::string file = folder + "\\Product Menu\\App.lnk";
    TShellLink link;
    ASSERT_TRUE(LoadShellLink(file, link)) << file;
    EXPECT_EQ(folder + "\\App.exe", link.Target);
    // The first argument is quoted because its expanded path holds the blank of "My App"; "/x" has
    // none and stays bare. One blank joins the two.
    EXPECT_EQ("\"" + folder + "\\Settings.ini\" /x", link.Arguments);
    EXPECT_EQ(folder, link.WorkingFolder);
    EXPECT_EQ(folder + "\\App.ico", link.IconFile);
    EXPECT_EQ(2, link.IconIndex);
    EXPECT_EQ("Starts the app", link.Description);

    ASSERT_TRUE(Uninstall(ShortcutElement)) << Error();
    EXPECT_FALSE(FileExists(file));
    EXPECT_FALSE(DirectoryExists(folder + "\\Product Menu"));
    EXPECT_TRUE(FileExists(folder + "\\App.exe"));
}

TEST_F(Shortcut, FolderThatHoldsMoreStaysAtUninstall)
{
    // App.exe is not written in this test, so the install also shows that a shortcut can be made
    // before its target exists.
    ASSERT_TRUE(Install(ShortcutElement)) << Error();
    // Written between the two runs, so the folder is not empty once the shortcut is gone. The list
    // expected below also proves that App.lnk itself was removed.
    WriteWholeFile(folder + "\\Product Menu\\Notes.txt", "the user's");
    ASSERT_TRUE(Uninstall(ShortcutElement)) << Error();
    EXPECT_EQ(std::vector<std::string>{"Notes.txt"}, FolderEntries(folder + "\\Product Menu"));
}

// The desktop is the profile's folder, never the product's: it stays even when emptied.
TEST_F(Shortcut, OnTheDesktopThroughItsMacro)
{
    char desktop[MAX_PATH + 1] = {};
    // The create flag makes the folder where the profile has none yet, so the last check has a
    // folder to find.
    ASSERT_EQ(S_OK, SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, nullptr, 0, desktop));
    // This name already ends in ".lnk", and the file expected below has the extension once: the
    // engine does not add a second.
    const std::string element =
        "<shortcut path=\"[Desktop]\" target=\"[Install Path]\\App.exe\">Varnel Shell Test.lnk</shortcut>\r\n";
    const std::string file = std::string(desktop) + "\\Varnel Shell Test.lnk";
    ASSERT_TRUE(Install(element)) << Error();
    EXPECT_TRUE(FileExists(file));
    ASSERT_TRUE(Uninstall(element)) << Error();
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(DirectoryExists(desktop));
}

TEST_F(Shortcut, FailedRunRemovesItsShortcutAndPutsBackTheOneBefore)
{
    // This first round serves to get a real link file: it is copied to Kept.lnk, and the uninstall
    // then removes the original, which leaves the copy alone in the folder.
    ASSERT_TRUE(Install(ShortcutElement)) << Error();
    const std::string kept = folder + "\\Kept.lnk";
    CopyFileA((folder + "\\Product Menu\\App.lnk").c_str(), kept.c_str(), FALSE);
    // The whole content is kept, so the comparison after the failed run catches a link that was
    // rewritten as well as one that was lost.
    const std::string before = ReadWholeFile(kept);
    ASSERT_TRUE(Uninstall(ShortcutElement)) << Error();

    // A shortcut of the product's name already there (from an earlier version, say).
    const std::string other = "<shortcut path=\"[Install Path]\" target=\"C:\\Other.exe\">Kept</shortcut>\r\n";
    // The order matters: App.lnk is new, Kept.lnk replaces a file already there, and then the run
    // fails. Undoing it takes a deletion for the first and a restoration for the second.
    ASSERT_FALSE(Install(ShortcutElement + std::string(other) + FailingElement));
    EXPECT_FALSE(DirectoryExists(folder + "\\Product Menu"));
    EXPECT_EQ(before, ReadWholeFile(kept));
    // Kept.lnk must be the sole entry, so a backup copy left behind by the run would fail here
    // too. The script and the blob lie one level up and do not show.
    EXPECT_EQ((std::vector<std::string>{"Kept.lnk"}), FolderEntries(folder));
}

TEST_F(Shortcut, IncompleteElementIsRefused)
{
    // Folder and name are given and the target is missing. The message lists the three required
    // parts whichever is absent, and names the shortcut with its extension.
    EXPECT_FALSE(Install("<shortcut path=\"[Install Path]\">App</shortcut>\r\n"));
    EXPECT_EQ("Error in install file: <shortcut> App.lnk needs a folder (path), a name (its text) and a target",
              Error());
}

// --- List variables ----------------------------------------------------------------------------

// The value as the system holds it, read and written in wide characters.
struct WideValue {
    // Compared along with the text, so an engine that turned a REG_SZ into a REG_EXPAND_SZ, or the
    // reverse, would fail the tests.
    DWORD type;
    std::wstring text;  // the terminating zero included
    bool operator==(const WideValue& other) const { return type == other.type && text == other.text; }
};

// GoogleTest finds this function by its name and prints a failed comparison through it. The length
// stands in for the text, which may run to thousands of characters.
void PrintTo(const WideValue& value, std::ostream* out)
{
    *out << "type " << value.type << ", " << value.text.size() << " characters";
}

const char* const UserEnvironment = "Environment";
const char* const SystemEnvironment = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// Gives nullopt when the key cannot be opened as well as when the value is absent, so a test can
// compare with nullopt to ask whether a variable is gone.
std::optional<WideValue> ReadWide(HKEY root, const char* key, const std::wstring& name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    std::optional<WideValue> value;
    // The first query passes no buffer and yields the size in bytes; the second fetches the data.
    // "A" with its terminating zero takes 4 bytes and so gives a string of 2 characters.
    if (RegQueryValueExW(opened, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
        std::wstring text(size / sizeof(wchar_t), L'\0');
        if (RegQueryValueExW(opened, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&text[0]), &size) ==
            ERROR_SUCCESS)
            value = WideValue{type, text};
    }
    RegCloseKey(opened);
    return value;
}

// Creates the key first, so that opening it succeeds on a profile without one. A failed ASSERT
// leaves this function, not the test that called it.
void WriteWide(HKEY root, const char* key, const std::wstring& name, const WideValue& value)
{
    CreateRegistryKey(root, key);
    HKEY opened = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(root, key, 0, KEY_SET_VALUE, &opened));
    // The size is in bytes and has to cover the terminating zero, which the caller has already put
    // into the text.
    RegSetValueExW(opened, name.c_str(), 0, value.type, reinterpret_cast<const BYTE*>(value.text.c_str()),
                   static_cast<DWORD>(value.text.size() * sizeof(wchar_t)));
    RegCloseKey(opened);
}

// A missing key or value is no error here, so the fixture can call it whether or not a test left
// its variable behind.
void DeleteWide(HKEY root, const char* key, const std::wstring& name)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key, 0, KEY_SET_VALUE, &opened) != ERROR_SUCCESS) return;
    RegDeleteValueW(opened, name.c_str());
    RegCloseKey(opened);
}

// Widens char by char without a code page, so it is right for ASCII text only; the scratch
// folder's path has to be ASCII as well.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A list of folders at least Length characters long, with references to other variables and a
// character that no single-byte code page shares with the rest (Greek omega).
std::wstring LongList(size_t length)
{
    // The hexadecimal escape ends at "m", which is no hexadecimal digit; a letter from a to f in
    // its place would be read as part of the character's number.
    std::wstring list = L"%SystemRoot%\\system32;C:\\\x03A9mega\\bin";
    // Whole entries are added until the length is reached, so the list may run a little over. For
    // 1100 it starts at 34 characters, ends with "Folder59" and holds 1104.
    for (int n = 0; list.size() < length; ++n) list += L";C:\\Tools\\Folder" + std::to_wstring(n);
    return list;
}

// A variable of each test's own, never PATH itself: tests run side by side in one prefix.
class ListVariable : public ShellFixture {
protected:
    // Runs after a failed assertion too, and clears both places without asking which one the test
    // used.
    ~ListVariable() override
    {
        DeleteWide(HKEY_CURRENT_USER, UserEnvironment, variable);
        DeleteWide(HKEY_LOCAL_MACHINE, SystemEnvironment, variable);
    }

    const std::wstring variable = Wide("VarnelTest" + std::string(
        ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The extra parameters follow the name's closing quote directly, so they must begin with a
    // blank, as in " machine=\"1\"".
    std::string Element(const std::string& entry, const std::string& params = "") const
    {
        return "<envlist name=\"" + std::string(variable.begin(), variable.end()) + "\"" + params + ">" + entry +
               "</envlist>\r\n";
    }
    std::wstring Entry() const { return Wide(folder + "\\bin"); }
};

TEST_F(ListVariable, LongValuesGetOneEntryAndGiveItBackByteForByte)
{
    struct Case {
        size_t length;
        DWORD type;
        // Selects the place checked and the element's machine parameter together. The system case
        // needs the right to write below HKEY_LOCAL_MACHINE.
        bool system;
    };
    const std::vector<Case> cases = {
        {1100, REG_SZ, false}, {9000, REG_EXPAND_SZ, false}, {9000, REG_EXPAND_SZ, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.system ? " system" : " user"));
        const HKEY root = c.system ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
        const char* key = c.system ? SystemEnvironment : UserEnvironment;
        const std::string element = Element("[Install Path]\\bin", c.system ? " machine=\"1\"" : "");
        const WideValue before{c.type, LongList(c.length) + L'\0'};
        WriteWide(root, key, variable, before);

        ASSERT_TRUE(Install(element)) << Error();
        // The expected text drops the old terminating zero, adds a semicolon and the entry, and
        // ends with a new zero: "...Folder59" becomes "...Folder59;" followed by the folder's
        // "\\bin". The type stays as it was.
        EXPECT_EQ(ReadWide(root, key, variable),
                  (WideValue{c.type, before.text.substr(0, before.text.size() - 1) + L";" + Entry() + L'\0'}));
        ASSERT_TRUE(Uninstall(element)) << Error();
        EXPECT_EQ(ReadWide(root, key, variable), before);
    }
}

TEST_F(ListVariable, EntryAlreadyThereIsNotAddedAgain)
{
    // The same folder in capitals and with a closing backslash: the engine must recognise it as
    // its entry in spite of both differences.
    std::wstring differently = Entry() + L"\\";
    CharUpperBuffW(&differently[0], static_cast<DWORD>(differently.size()));
    for (const std::wstring& list : {differently + L";C:\\Other", L"C:\\Other;" + Entry()}) {
        const WideValue before{REG_EXPAND_SZ, list + L'\0'};
        WriteWide(HKEY_CURRENT_USER, UserEnvironment, variable, before);
        ASSERT_TRUE(Install(Element("[Install Path]\\bin"))) << Error();
        EXPECT_EQ(ReadWide(HKEY_CURRENT_USER, UserEnvironment, variable), before);
        // A repeated install must leave the list as it was, too.
        ASSERT_TRUE(Install(Element("[Install Path]\\bin"))) << Error();
        EXPECT_EQ(ReadWide(HKEY_CURRENT_USER, UserEnvironment, variable), before);
    }
}

TEST_F(ListVariable, RemovesOnlyItsEntryWhereverItStands)
{
    struct Case {
        std::wstring before, after;
    };
    const std::wstring entry = Entry();
    // No install precedes these uninstalls, so the entry is found in the value itself. One
    // semicolon goes with it: "A;;" plus the entry becomes "A;", where the empty piece survives.
    // The last list lacks the entry and keeps even its closing semicolon.
    const std::vector<Case> cases = {
        {L"A;" + entry + L";B", L"A;B"},
        {entry + L";A", L"A"},
        {L"A;;" + entry + L"\\", L"A;"},
        {L"A;B;", L"A;B;"},
    };
    for (const Case& c : cases) {
        WriteWide(HKEY_CURRENT_USER, UserEnvironment, variable, {REG_EXPAND_SZ, c.before + L'\0'});
        ASSERT_TRUE(Uninstall(Element("[Install Path]\\bin"))) << Error();
        EXPECT_EQ(ReadWide(HKEY_CURRENT_USER, UserEnvironment, variable), (WideValue{REG_EXPAND_SZ, c.after + L'\0'}));
    }
}

TEST_F(ListVariable, NewVariableIsCreatedAndDeletedAgain)
{
    ASSERT_TRUE(Install(Element("[Install Path]\\bin"))) << Error();
    // A variable that did not exist gets the plain string type and the entry alone, without a
    // semicolon.
    EXPECT_EQ(ReadWide(HKEY_CURRENT_USER, UserEnvironment, variable), (WideValue{REG_SZ, Entry() + L'\0'}));
    ASSERT_TRUE(Uninstall(Element("[Install Path]\\bin"))) << Error();
    // Once its last entry is gone the value itself must go; an empty value left behind would not
    // equal nullopt.
    EXPECT_EQ(ReadWide(HKEY_CURRENT_USER, UserEnvironment, variable), std::nullopt);
}

TEST_F(ListVariable, FailedRunPutsTheValueBack)
{
    const WideValue before{REG_EXPAND_SZ, LongList(9000) + L'\0'};
    WriteWide(HKEY_CURRENT_USER, UserEnvironment, variable, before);
    ASSERT_FALSE(Install(Element("[Install Path]\\bin") + FailingElement));
    EXPECT_EQ(ReadWide(HKEY_CURRENT_USER, UserEnvironment, variable), before);

    // The second half starts without the variable: here undoing means deleting the value that the
    // run created, not writing an old one back.
    DeleteWide(HKEY_CURRENT_USER, UserEnvironment, variable);
    ASSERT_FALSE(Install(Element("[Install Path]\\bin") + FailingElement));
    EXPECT_EQ(ReadWide(HKEY_CURRENT_USER, UserEnvironment, variable), std::nullopt);
}

// --- Macros ------------------------------------------------------------------------------------

using FolderMacros = ShellFixture;

TEST_F(FolderMacros, EachExpandsToItsKnownFolder)
{
    const std::string key = "Software\\VarnelTests\\FolderMacros";
    ScratchKey cleanup(HKEY_CURRENT_USER, key);
    struct Case {
        std::string macro;
        std::string folder;
    };
    // The last case repeats a macro in small letters, because macro names match in any case.
    // "[User Programs]" is expected as a subfolder of the local application data.
    const std::vector<Case> cases = {
        {"[Programs Menu]", KnownFolderOf(FOLDERID_Programs)},
        {"[Common Programs Menu]", KnownFolderOf(FOLDERID_CommonPrograms)},
        {"[Desktop]", KnownFolderOf(FOLDERID_Desktop)},
        {"[AppData]", KnownFolderOf(FOLDERID_RoamingAppData)},
        {"[Local AppData]", KnownFolderOf(FOLDERID_LocalAppData)},
        {"[ProgramData]", KnownFolderOf(FOLDERID_ProgramData)},
        {"[User Programs]", KnownFolderOf(FOLDERID_LocalAppData) + "\\Programs"},
        {"[local appdata]", KnownFolderOf(FOLDERID_LocalAppData)},
    };
    std::string values;
    // The index names the value, V0 to V7, so one install covers the whole table and the loop
    // below finds each case's result again.
    for (size_t i = 0; i < cases.size(); ++i)
        values += "<regdata name=\"V" + std::to_string(i) + "\" type=\"1\" expmacros=\"1\">" + cases[i].macro +
                  "\\Varnel</regdata>\r\n";
    ASSERT_TRUE(Install("<regrootkey hkey=\"-2147483647\"><regkey name=\"" + key + "\">\r\n" + values +
                        "</regkey></regrootkey>\r\n"))
        << Error();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].macro);
        // Without a folder from the system, the comparison below would have nothing meaningful to
        // expect.
        ASSERT_FALSE(cases[i].folder.empty());
        EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, key, "V" + std::to_string(i)),
                  cases[i].folder + "\\Varnel");
    }
}

// --- File associations -------------------------------------------------------------------------

using Association = ShellFixture;

// The command line quotes the program's path, which holds a blank; only expmacros="all" expands
// a macro that does not lead the text, and expmacros="1" keeps the meaning it always had.
TEST_F(Association, QuotedCommandLineWithTheInstallationFolder)
{
    const std::string classes = "Software\\Classes\\";
    ScratchKey extension(HKEY_CURRENT_USER, classes + ".varneltest");
    ScratchKey type(HKEY_CURRENT_USER, classes + "VarnelTest.Document");
    // One regkey may name several levels at once, as "shell\\open\\command" does. The four values
    // below it and DefaultIcon differ in their expmacros and in where the macro stands, which
    // decides what is expanded.
    const std::string body =
        "<regrootkey hkey=\"-2147483647\"><regkey name=\"Software\"><regkey name=\"Classes\">\r\n"
        "<regkey name=\".varneltest\" deletable=\"1\"><regdata type=\"1\">VarnelTest.Document</regdata></regkey>\r\n"
        "<regkey name=\"VarnelTest.Document\" deletable=\"1\">\r\n"
        "<regdata type=\"1\">Varnel test document</regdata>\r\n"
        "<regkey name=\"DefaultIcon\"><regdata type=\"1\" expmacros=\"all\">[Install Path]\\Gizmo.exe,0</regdata>"
        "</regkey>\r\n"
        "<regkey name=\"shell\\open\\command\">"
        "<regdata type=\"1\" expmacros=\"all\">\"[Install Path]\\Gizmo.exe\" \"%1\"</regdata>"
        "<regdata name=\"Leading\" type=\"1\" expmacros=\"1\">\"[Install Path]\\Gizmo.exe\" \"%1\"</regdata>"
        "<regdata name=\"Unknown\" type=\"2\" expmacros=\"ALL\">[Windows]\\[Temp]\\%TEMP%</regdata>"
        "</regkey>\r\n"
        "</regkey></regkey></regkey></regrootkey>\r\n";
    ASSERT_TRUE(Install(body)) << Error();
    const std::string command = classes + "VarnelTest.Document\\shell\\open\\command";
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, classes + ".varneltest", ""), "VarnelTest.Document");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, command, ""), "\"" + folder + "\\Gizmo.exe\" \"%1\"");
    // The text begins with a quotation mark, so the macro does not lead it and stays as written.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, command, "Leading"), "\"[Install Path]\\Gizmo.exe\" \"%1\"");
    // "ALL" counts like "all". A name in brackets that is no macro stays as text, and %TEMP% is
    // stored unexpanded, for whoever reads the REG_EXPAND_SZ value. The raw reading includes the
    // terminating zero.
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, command, "Unknown"),
              (RegValue{REG_EXPAND_SZ, WindowsDirectory() + "\\[Temp]\\%TEMP%" + '\0'}));
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, classes + "VarnelTest.Document\\DefaultIcon", ""),
              folder + "\\Gizmo.exe,0");

    // The class keys themselves are shared keys, which an uninstall never deletes; what is below
    // them goes.
    ASSERT_TRUE(Uninstall(body)) << Error();
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, command));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, classes + "VarnelTest.Document\\DefaultIcon"));
}

}  // namespace
