// Registry entries through the real library: keys and values written by the install run and
// deleted by the uninstall run, read back from the Wine registry with advapi32.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "RegistryReading.h"
#include "ScriptFixture.h"

namespace {

// These are the predefined handles written as signed 32-bit numbers: 0x80000001 is -2147483647 and
// 0x80000002 is -2147483646.
const char* const HkeyCurrentUser = "-2147483647";
const char* const HkeyLocalMachine = "-2147483646";

// The registry stores the closing null of a string as part of its data, so it belongs to the
// expected bytes: "Hello world" is 12 bytes and an empty string is 1, not 0.
RegValue String(const std::string& text) { return {REG_SZ, text + '\0'}; }
RegValue ExpandString(const std::string& text) { return {REG_EXPAND_SZ, text + '\0'}; }
RegValue Binary(const std::string& bytes) { return {REG_BINARY, bytes}; }
RegValue Dword(uint32_t value)
{
    // Takes the number as it lies in memory, which on Windows is low byte first: 123 becomes 7B 00
    // 00 00.
    return {REG_DWORD, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

// There is no instpath, so the install folder comes from the argument of Install.
std::string Script(const std::string& registryElements)
{
    return Qiv("version=\"205\" id=\"VarnelRegistryTest\" name=\"Reg\" instpathedit=\"3\"", registryElements);
}

// hkeyParam is either empty, which leaves the attribute out altogether, or starts with a blank,
// because it is joined directly to the tag name.
std::string RootKey(const std::string& hkeyParam, const std::string& keys)
{
    return "<regrootkey" + hkeyParam + ">\r\n" + keys + "</regrootkey>\r\n";
}

std::string CurrentUserKeys(const std::string& keys)
{
    return RootKey(std::string(" hkey=\"") + HkeyCurrentUser + "\"", keys);
}

// Both runs of a script through the real library: the install into a folder nothing else
// uses, the uninstall of a script written anew (a successful one deletes it).
class Registry : public ScriptFixture {
protected:
    bool Install(const std::string& folder = "C:\\App") { return RunInstall(folder) == VarnelTrue; }

    // Takes the script text again instead of relying on the file of the install run, so a test can
    // also uninstall without having installed, on keys it made itself.
    bool Uninstall(const std::string& scriptText)
    {
        WriteScript(scriptText);
        return RunUninstall() == VarnelTrue;
    }

    std::string Error() const { return lib.ErrorStr(); }
};

}  // namespace

// The small script of the format's reference, its registry part both ways.
TEST_F(Registry, DemoViewerExampleBothWays)
{
    ScratchKey cleanup(HKEY_LOCAL_MACHINE, "Software\\Demo Viewer");
    const std::string scriptText =
        "<qiv version=\"205\" id=\"DemoViewer\" name=\"Demo Viewer 1.0\" instpath=\"[Program Files]\\Demo Viewer\" "
        "instpathedit=\"2\" uninstall=\"0\">\r\n"
        "<regrootkey hkey=\"-2147483646\">\r\n"
        "<regkey name=\"Software\">\r\n"
        "<regkey name=\"Demo Viewer\" deletable=\"1\">\r\n"
        "<regdata name=\"InstallPath\" type=\"1\" expmacros=\"1\">[Install Path]</regdata>\r\n"
        "</regkey>\r\n"
        "</regkey>\r\n"
        "</regrootkey>\r\n"
        "</qiv>\r\n";
    // Works out by hand what [Program Files] stands for, taking the drive from the Windows folder
    // so that the test does not assume a drive letter.
    const std::string folder = WindowsDirectory().substr(0, 1) + ":\\Program Files\\Demo Viewer";
    WriteScript(scriptText);

    // The empty folder leaves the choice to the script's own instpath, as the reported
    // installation path below confirms.
    ASSERT_TRUE(Install("")) << Error();
    // A nested key is reported with its full path from the root, and the value written into it
    // gets no line of its own.
    EXPECT_EQ(VarnelLibrary::messages,
              (std::vector<std::string>{"Project name: Demo Viewer 1.0", "Installation path: " + folder,
                                        "  Reg key: \\Software", "  Reg key: \\Software\\Demo Viewer"}));
    EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, "Software\\Demo Viewer", "InstallPath"), String(folder));

    // Keys and values the script does not list go with the deletable key.
    CreateRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Demo Viewer\\Plugins\\Viewer");
    ASSERT_TRUE(Uninstall(scriptText)) << Error();
    // Deleting keys is silent: the two opening lines are all that the uninstall reports.
    EXPECT_EQ(VarnelLibrary::messages,
              (std::vector<std::string>{"Uninstalling Project: Demo Viewer 1.0", "  from: " + folder}));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software\\Demo Viewer"));
    // Software is listed as well but is not marked deletable, so it must outlive the product's
    // key.
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, "Software"));
}

// Each case installs one value "V" into a key that was not there before, then compares the type
// and the raw bytes. A failing case must leave neither the value nor the key.
TEST_F(Registry, WritesEachValueKindWithItsTypeAndBytes)
{
    const std::string key = "Software\\VarnelTests\\ValueKinds";
    ScratchKey cleanup(HKEY_CURRENT_USER, key);
    const std::string windows = WindowsDirectory();
    // The type cases behave as if the top bit of a byte were ignored: 129, 130 and $83 act like 1,
    // 2 and 3, and 128 is as unknown as 0. Types 5 and 127 are different again: the install
    // succeeds and makes the key but writes no value, which is why both value and error are empty
    // there.
    struct Case {
        std::string params;              // the regdata parameters besides name
        // A macro is expanded only at the start of the text and only when the low byte of
        // expmacros is not 0, so 256 leaves it alone. Types 3 and 4 do not read the flag, which is
        // why "bad" does no harm there. A decimal number must fit a signed 32-bit integer: -1 and
        // $FFFFFFFF give the same bytes, but 4294967295 is refused.
        std::string text;
        std::optional<RegValue> value;   // what the value "V" holds afterwards; nothing: no value
        std::string error;               // empty: the install succeeds
    };
    // In binary text a byte takes three characters, two digits and a blank, and the blank after
    // the last byte may be left out. "0A FF 1" has 7 characters, so (7 + 1) / 3 = 2 bytes are
    // stored and the odd digit is dropped; a lone "A" gives 0 bytes, a value that exists but is
    // empty. A doubled blank makes "0A  FF" 6 characters long and fails on the length, while
    // "0AFF" fails because its third character is no blank.
    const std::vector<Case> cases = {
        {"type=\"1\"", "Hello world", String("Hello world"), ""},
        {"type=\"1\"", "", String(""), ""},
        {"type=\"2\"", "%SystemRoot%\\x", ExpandString("%SystemRoot%\\x"), ""},
        {"type=\"1\"", "[Windows]\\x", String("[Windows]\\x"), ""},
        {"type=\"1\" expmacros=\"1\"", "[Windows]\\x", String(windows + "\\x"), ""},
        {"type=\"1\" expmacros=\"256\"", "[Windows]\\x", String("[Windows]\\x"), ""},
        {"type=\"2\" expmacros=\"1\"", "[System]", ExpandString(SystemDirectory()), ""},
        {"type=\"1\" expmacros=\"1\"", "x\\[Windows]", String("x\\[Windows]"), ""},
        {"type=\"1\" expmacros=\"1\"", "[Temp]\\x", std::nullopt, "\"[Temp]\" is not a valid macro"},
        {"type=\"1\" expmacros=\"on\"", "x", std::nullopt, "'on' is not a valid integer value"},
        {"type=\"3\"", "123", Dword(123), ""},
        {"type=\"3\"", "$FFFFFFFF", Dword(0xFFFFFFFF), ""},
        {"type=\"3\"", "-1", Dword(0xFFFFFFFF), ""},
        {"type=\"3\"", "0x7B", Dword(123), ""},
        {"type=\"3\"", "-2147483648", Dword(0x80000000), ""},
        {"type=\"3\"", "4294967295", std::nullopt, "'4294967295' is not a valid integer value"},
        {"type=\"3\"", "", std::nullopt, "'' is not a valid integer value"},
        {"type=\"3\"", "12a", std::nullopt, "'12a' is not a valid integer value"},
        {"type=\"3\" expmacros=\"1\"", "[Windows]", std::nullopt, "'[Windows]' is not a valid integer value"},
        {"type=\"4\"", "0A FF 10", Binary("\x0A\xFF\x10"), ""},
        {"type=\"4\"", "0a ff 10", Binary("\x0A\xFF\x10"), ""},
        {"type=\"4\"", "0A FF 10 ", Binary("\x0A\xFF\x10"), ""},
        {"type=\"4\"", "0A FF 1", Binary("\x0A\xFF"), ""},
        {"type=\"4\"", "00", Binary(std::string(1, '\0')), ""},
        {"type=\"4\"", "A", Binary(""), ""},
        {"type=\"4\" expmacros=\"bad\"", "0A", Binary("\x0A"), ""},
        {"type=\"3\" expmacros=\"bad\"", "1", Dword(1), ""},
        {"type=\"4\"", "", std::nullopt, "No data for binary registry entry"},
        {"type=\"4\"", "0A  FF", std::nullopt, "Binary definition string has incorrect length"},
        // A leading blank never reaches the engine: loading drops blanks after the opening tag.
        {"type=\"4\"", "0A FF  10", std::nullopt, "Binary definition string has incorrect length"},
        {"type=\"4\"", "0AFF", std::nullopt, "Invalid binary data definition string"},
        {"type=\"4\"", "0A F 10", std::nullopt, "Invalid binary data definition string"},
        {"type=\"4\"", "0A G1", std::nullopt, "'$G1' is not a valid integer value"},
        {"type=\"129\"", "S", String("S"), ""},
        {"type=\"130\"", "S", ExpandString("S"), ""},
        {"type=\"$83\"", "7", Dword(7), ""},
        {"type=\"128\"", "S", std::nullopt, "Encountered unknown registry data type"},
        {"type=\"0\"", "S", std::nullopt, "Encountered unknown registry data type"},
        {"", "S", std::nullopt, "Encountered unknown registry data type"},
        {"type=\"5\"", "S", std::nullopt, ""},
        {"type=\"127\"", "S", std::nullopt, ""},
        {"type=\"string\"", "S", std::nullopt, "'string' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("<regdata " + c.params + ">" + c.text + "</regdata>");
        // Without this a case that expects no value would find the "V" of the case before it, and
        // the test that a failed run removes its own key would start with the key already there.
        cleanup.Delete();
        StartAfresh();
        WriteScript(Script(CurrentUserKeys("<regkey name=\"Software\\VarnelTests\\ValueKinds\">\r\n"
                                           "<regdata name=\"V\" " + c.params + ">" + c.text + "</regdata>\r\n"
                                           "</regkey>\r\n")));
        EXPECT_EQ(Install(), c.error.empty());
        if (!c.error.empty()) {
            EXPECT_EQ(Error(), c.error);
        }
        // Compares optionals: an absent value equals nullopt, which differs from a value that is
        // present with no bytes.
        EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key, "V"), c.value);
        // A failed run takes back the key it made.
        EXPECT_EQ(RegistryKeyExists(HKEY_CURRENT_USER, key), c.error.empty());
        // The key is reported before its value is tried, so a failing case has this line too,
        // followed by the rollback line, which spells out the root. Reported leaves out the two
        // opening lines of the run.
        std::vector<std::string> reports = {"  Reg key: \\Software\\VarnelTests\\ValueKinds"};
        if (!c.error.empty()) reports.push_back("Rolling back: HKEY_CURRENT_USER\\" + key);
        EXPECT_EQ(Reported(), reports);
    }
}

// Leaving the name out and giving an empty one both mean the key's default value, so the second
// text replaces the first. A replacement may also change the type, as "Same" goes from a string to
// a number.
TEST_F(Registry, ValueWithoutNameIsTheKeysDefaultAndAnotherValueReplacesIt)
{
    const std::string key = "Software\\VarnelTests\\DefaultValue";
    ScratchKey cleanup(HKEY_CURRENT_USER, key);
    WriteScript(Script(CurrentUserKeys("<regkey name=\"Software\\VarnelTests\\DefaultValue\">\r\n"
                                       "<regdata type=\"1\">first</regdata>\r\n"
                                       "<regdata name=\"\" type=\"1\">second</regdata>\r\n"
                                       "<regdata name=\"Same\" type=\"1\">text</regdata>\r\n"
                                       "<regdata name=\"Same\" type=\"3\">5</regdata>\r\n"
                                       "</regkey>\r\n")));
    ASSERT_TRUE(Install()) << Error();
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key, ""), String("second"));
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key, "Same"), Dword(5));
}

// A default setting: written only when the value is not there yet, so a value the user changed
// survives the next install; a value written anyway is rolled back as usual.
TEST_F(Registry, KeepExistingWritesOnlyAnAbsentValue)
{
    const std::string key = "Software\\VarnelTests\\Settings";
    ScratchKey cleanup(HKEY_CURRENT_USER, key);
    // The flag counts by its low byte, so 256 is off and "Build" is written on each install, next
    // to two values that are kept.
    const std::string body = CurrentUserKeys("<regkey name=\"Software\\VarnelTests\\Settings\" deletable=\"1\">\r\n"
                                             "<regdata name=\"Theme\" type=\"1\" keepexisting=\"1\">light</regdata>\r\n"
                                             "<regdata type=\"3\" keepexisting=\"1\">7</regdata>\r\n"
                                             "<regdata name=\"Build\" type=\"1\" keepexisting=\"256\">12</regdata>\r\n"
                                             "</regkey>\r\n");
    WriteScript(Script(body));
    ASSERT_TRUE(Install()) << Error();
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key, "Theme"), String("light"));
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key, ""), Dword(7));

    // The user's choices stay; a flag whose low byte is 0 writes as always.
    WriteRegistryValue(HKEY_CURRENT_USER, key, "Theme", String("dark"));
    // The script's default is a number and the user's value a string: being present is what keeps
    // a value, whatever its type.
    WriteRegistryValue(HKEY_CURRENT_USER, key, "", String("user's"));
    WriteRegistryValue(HKEY_CURRENT_USER, key, "Build", String("11"));
    ASSERT_TRUE(Install()) << Error();
    // The value without a name is reported as "(default)", and "Build" has no line because it was
    // overwritten as usual.
    EXPECT_EQ(Reported(), (std::vector<std::string>{"  Reg key: \\Software\\VarnelTests\\Settings",
                                                    "  Keeping existing value: Theme",
                                                    "  Keeping existing value: (default)"}));
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key, "Theme"), String("dark"));
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key, ""), String("user's"));
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key, "Build"), String("12"));

    // A failed run takes back a default it wrote and leaves the kept value alone.
    DeleteRegistryTree(HKEY_CURRENT_USER, key);
    // The key exists with "Theme" alone, so the next install meets both sides at once: one value
    // to keep, and two to write and then take back.
    CreateRegistryKey(HKEY_CURRENT_USER, key);
    WriteRegistryValue(HKEY_CURRENT_USER, key, "Theme", String("dark"));
    // The program does not exist, so the run fails after the registry part has been carried out
    // and has something to roll back.
    WriteScript(Script(body + "<run path=\"C:\\Varnel\\missing\">absent.exe</run>\r\n"));
    EXPECT_FALSE(Install());
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, key, "Theme"), String("dark"));
    // The two written values are gone while "Theme" remains, so the rollback removes single values
    // and leaves a key that was there before the run.
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, key, "").has_value());
    EXPECT_FALSE(ReadRegistryValue(HKEY_CURRENT_USER, key, "Build").has_value());

    // The uninstall deletes the key, the kept values with it.
    ASSERT_TRUE(Uninstall(Script(body))) << Error();
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, key));
}

// Each nested key closes the open key when it ends; the value after it goes back to its own key.
TEST_F(Registry, ValueAfterANestedKeyLandsInItsOwnKey)
{
    ScratchKey cleanup(HKEY_CURRENT_USER, "Software\\VarnelTests\\Nesting");
    // "Deep\\Deeper" makes two levels with one element and is reported once. "InInner" and "After"
    // are the values that matter: each comes after a nested key has ended and must go to the key
    // around it.
    WriteScript(Script(CurrentUserKeys("<regkey name=\"Software\\VarnelTests\\Nesting\">\r\n"
                                       "<regdata name=\"Before\" type=\"1\">b</regdata>\r\n"
                                       "<regkey name=\"Inner\">\r\n"
                                       "<regkey name=\"Deep\\Deeper\">\r\n"
                                       "<regdata name=\"InDeeper\" type=\"3\">1</regdata>\r\n"
                                       "</regkey>\r\n"
                                       "<regdata name=\"InInner\" type=\"1\">i</regdata>\r\n"
                                       "</regkey>\r\n"
                                       "<regdata name=\"After\" type=\"1\">a</regdata>\r\n"
                                       "</regkey>\r\n")));
    ASSERT_TRUE(Install()) << Error();
    EXPECT_EQ(Reported(), (std::vector<std::string>{
                              "  Reg key: \\Software\\VarnelTests\\Nesting",
                              "  Reg key: \\Software\\VarnelTests\\Nesting\\Inner",
                              "  Reg key: \\Software\\VarnelTests\\Nesting\\Inner\\Deep\\Deeper",
                          }));
    const std::string outer = "Software\\VarnelTests\\Nesting";
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, outer, "Before"), String("b"));
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, outer, "After"), String("a"));
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, outer + "\\Inner", "InInner"), String("i"));
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, outer + "\\Inner\\Deep\\Deeper", "InDeeper"), Dword(1));
    // These two would be found if the engine went on writing to the key it had opened last instead
    // of returning to the outer one.
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, outer + "\\Inner", "After"), std::nullopt);
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, outer + "\\Inner\\Deep\\Deeper", "InInner"), std::nullopt);
}

// A root may be given as a signed decimal or as hexadecimal with $, and both spellings of a handle
// must reach the same root.
TEST_F(Registry, RootKeyFromDecimalAndHexadecimalHandles)
{
    struct Case {
        const char* hkey;
        HKEY root;
    };
    const std::vector<Case> cases = {
        {"-2147483647", HKEY_CURRENT_USER},
        {"$80000001", HKEY_CURRENT_USER},
        {"-2147483646", HKEY_LOCAL_MACHINE},
        {"$80000002", HKEY_LOCAL_MACHINE},
    };
    const std::string key = "Software\\VarnelTests\\Roots";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hkey);
        ScratchKey cleanup(c.root, key);
        // The value's text is the handle as the case spells it, so what is read back can only come
        // from this case and not from the other spelling of the same root.
        const std::string scriptText = Script(RootKey(std::string(" hkey=\"") + c.hkey + "\"",
                                                  std::string("<regkey name=\"Software\\VarnelTests\\Roots\" deletable=\"1\">\r\n"
                                                  "<regdata name=\"Root\" type=\"1\">") + c.hkey + "</regdata>\r\n"
                                                  "</regkey>\r\n"));
        StartAfresh();
        WriteScript(scriptText);
        ASSERT_TRUE(Install()) << Error();
        EXPECT_EQ(ReadRegistryValue(c.root, key, "Root"), String(c.hkey));
        ASSERT_TRUE(Uninstall(scriptText)) << Error();
        EXPECT_FALSE(RegistryKeyExists(c.root, key));
        // Deleting a key whose name is a path removes its last part only; the parents on the way
        // stay even though the element named them.
        EXPECT_TRUE(RegistryKeyExists(c.root, "Software\\VarnelTests"));
    }
}

// Without hkey the first key cannot be created, so the install stops there: one key is reported
// and "Child" is not reached. The uninstall of the same script succeeds and does nothing, even
// though the key is marked deletable.
TEST_F(Registry, MissingRootKeyFailsTheInstallAndIsPassedOverAtUninstall)
{
    const std::string scriptText = Script(RootKey("", "<regkey name=\"Software\\VarnelTests\\NoRoot\" deletable=\"1\">\r\n"
                                                  "<regkey name=\"Child\"></regkey>\r\n"
                                                  "</regkey>\r\n"));
    WriteScript(scriptText);
    EXPECT_FALSE(Install());
    EXPECT_EQ(Error(), "Can't create registry key \\Software\\VarnelTests\\NoRoot");
    EXPECT_EQ(Reported(), std::vector<std::string>{"  Reg key: \\Software\\VarnelTests\\NoRoot"});
    EXPECT_TRUE(Uninstall(scriptText)) << Error();
    EXPECT_EQ(VarnelLibrary::messages.size(), 2u) << "nothing is reported for the keys";
}

TEST_F(Registry, UninstallDeletesWhatIsDeletableDirectlyOrByInheritance)
{
    ScratchKey cleanup(HKEY_CURRENT_USER, "Software\\VarnelTests\\Deletable");
    const std::string base = "Software\\VarnelTests\\Deletable";
    // Under a deletable key the flag is not even read: "maybe" raises nothing there.
    const std::string scriptText = Script(CurrentUserKeys(
        "<regkey name=\"Software\\VarnelTests\\Deletable\">\r\n"
        "<regkey name=\"A\">\r\n"
        "<regkey name=\"A1\" deletable=\"1\">\r\n"
        "<regkey name=\"A1x\" deletable=\"0\"></regkey>\r\n"
        "<regdata name=\"Odd\" type=\"zzz\">never read</regdata>\r\n"
        "</regkey>\r\n"
        "<regkey name=\"A2\" deletable=\"256\"></regkey>\r\n"
        "<regkey name=\"A3\"></regkey>\r\n"
        "</regkey>\r\n"
        "<regkey name=\"B\" deletable=\"$FF\">\r\n"
        "<regkey name=\"B1\" deletable=\"maybe\"></regkey>\r\n"
        "</regkey>\r\n"
        "<regkey name=\"C\" deletable=\"256\">\r\n"
        "<regkey name=\"C1\" deletable=\"1\"></regkey>\r\n"
        "</regkey>\r\n"
        "<regkey name=\"Missing\" deletable=\"1\"></regkey>\r\n"
        "</regkey>\r\n"));
    // Creates the state an install would have left, without running one. "Missing" is left out on
    // purpose, and the parents A, A1, B and C come into being with their children.
    const std::vector<std::string> keys = {"A", "A\\A1\\A1x", "A\\A2", "A\\A3", "B\\B1", "C\\C1"};
    for (const std::string& key : keys) CreateRegistryKey(HKEY_CURRENT_USER, base + "\\" + key);
    // No element names this key, so it can go only as part of the tree below A1.
    CreateRegistryKey(HKEY_CURRENT_USER, base + "\\A\\A1\\Unlisted");
    ASSERT_TRUE(Uninstall(scriptText)) << Error();
    struct Expect {
        const char* key;
        bool exists;
    };
    const std::vector<Expect> expected = {
        {"", true},     {"A", true},        {"A\\A1", false}, {"A\\A2", true}, {"A\\A3", true},
        {"B", false},   {"C", true},        {"C\\C1", false}, {"Missing", false},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.key);
        // An empty name stands for the base key itself, so the separator is left out for it.
        EXPECT_EQ(RegistryKeyExists(HKEY_CURRENT_USER, base + (*e.key ? "\\" : "") + e.key), e.exists);
    }
}

// This is the counterpart of the "maybe" in the test above: with no deletable key around it the
// flag has to be read, and a text that is no number ends the run before the key is touched.
TEST_F(Registry, NonIntegerDeletableFailsTheUninstallWhenNotInherited)
{
    ScratchKey cleanup(HKEY_CURRENT_USER, "Software\\VarnelTests\\BadFlag");
    const std::string scriptText = Script(CurrentUserKeys("<regkey name=\"Software\\VarnelTests\\BadFlag\" deletable=\"yes\"></regkey>\r\n"));
    CreateRegistryKey(HKEY_CURRENT_USER, "Software\\VarnelTests\\BadFlag");
    EXPECT_FALSE(Uninstall(scriptText));
    EXPECT_EQ(Error(), "'yes' is not a valid integer value");
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, "Software\\VarnelTests\\BadFlag"));
}

// The same offending script fails both runs with the same error, but leaves different traces. The
// install takes back what it made, while the uninstall does not restore the keys it deleted before
// reaching the error.
TEST_F(Registry, UnsupportedSubtagsInBothRuns)
{
    const std::string base = "Software\\VarnelTests\\Unsupported";
    ScratchKey cleanup(HKEY_CURRENT_USER, base);
    struct Case {
        std::string keys;   // inside the regrootkey
        std::string error;
        bool childDeleted;  // Second\Child is deletable through Second and comes before the error
    };
    // Each script first has a deletable key that is handled before the offending element.
    const std::string first = "<regkey name=\"Software\\VarnelTests\\Unsupported\\First\" deletable=\"1\"></regkey>\r\n";
    // Element names are compared with their case, so <RegKey> is as unsupported as <regdata>
    // directly under the root key. In the third case the error lies one level deeper, after a
    // valid child.
    const std::vector<Case> cases = {
        {first + "<regdata name=\"V\" type=\"1\">x</regdata>\r\n", "Unsupported subtag <regdata> found in <regrootkey>", false},
        {first + "<RegKey name=\"Software\\VarnelTests\\Unsupported\\Second\"></RegKey>\r\n",
         "Unsupported subtag <RegKey> found in <regrootkey>", false},
        {first + "<regkey name=\"Software\\VarnelTests\\Unsupported\\Second\" deletable=\"1\">\r\n"
                 "<regkey name=\"Child\"></regkey>\r\n<value name=\"V\"></value>\r\n</regkey>\r\n",
         "Unsupported subtag <value> found in <regkey>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        cleanup.Delete();
        const std::string scriptText = Script(CurrentUserKeys(c.keys));
        StartAfresh();
        WriteScript(scriptText);
        EXPECT_FALSE(Install());
        EXPECT_EQ(Error(), c.error);
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\First")) << "the failed run took its key back";

        // The failed install has left none of these keys, so they are made by hand to give the
        // uninstall something to delete.
        CreateRegistryKey(HKEY_CURRENT_USER, base + "\\First");
        CreateRegistryKey(HKEY_CURRENT_USER, base + "\\Second\\Child");
        EXPECT_FALSE(Uninstall(scriptText));
        EXPECT_EQ(Error(), c.error);
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\First")) << "siblings go in document order";
        // The parent of the offending element is deleted only after its children: not at all.
        EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\Second"));
        // Children are handled in document order and the parent after them. In the third case
        // Child has gone by the time <value> is met, and Second has not had its turn yet; in the
        // other two nothing under Second is deleted.
        EXPECT_EQ(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\Second\\Child"), !c.childDeleted);
    }
}

// A key without a name stands for its parent: deleting it would take the parent's whole subtree.
// Both runs refuse it, and the uninstall refuses before it deletes any key of the element.
TEST_F(Registry, RegkeyWithoutNameIsRefusedInBothRuns)
{
    const std::string base = "Software\\VarnelTests\\Nameless";
    ScratchKey cleanup(HKEY_CURRENT_USER, base);
    const std::string keep = "<regkey name=\"Software\\VarnelTests\\Nameless\\Keep\" deletable=\"1\"></regkey>\r\n";
    struct Case {
        std::string keys;
        std::string error;
    };
    // A name that is missing, empty or a lone backslash counts as no name. The last case puts the
    // nameless key inside another, where the error names the parent's path; its deletable 0 does
    // not help, since the missing name alone is refused.
    const std::vector<Case> cases = {
        {keep + "<regkey deletable=\"1\"><regdata name=\"V\" type=\"1\">x</regdata></regkey>\r\n",
         "Error in install file: a <regkey> in the root key has no name"},
        {keep + "<regkey name=\"\" deletable=\"1\"></regkey>\r\n",
         "Error in install file: a <regkey> in the root key has no name"},
        {keep + "<regkey name=\"\\\" deletable=\"1\"></regkey>\r\n",
         "Error in install file: a <regkey> in the root key has no name"},
        {keep + "<regkey name=\"Software\\VarnelTests\\Nameless\">\r\n"
                "<regkey name=\"Inner\" deletable=\"1\"></regkey>\r\n"
                "<regkey deletable=\"0\"><regdata name=\"V\" type=\"1\">x</regdata></regkey>\r\n"
                "</regkey>\r\n",
         "Error in install file: a <regkey> in \\Software\\VarnelTests\\Nameless has no name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        cleanup.Delete();
        const std::string scriptText = Script(CurrentUserKeys(c.keys));
        StartAfresh();
        WriteScript(scriptText);
        EXPECT_FALSE(Install());
        EXPECT_EQ(Error(), c.error);
        // If a nameless key stood for its parent, the value "V" would land in the root key for the
        // first case and in the base key for the last, so both places are checked.
        EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, "", "V"), std::nullopt) << "nothing in the root key";
        EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, base, "V"), std::nullopt) << "nothing in the parent key";
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\Keep")) << "the failed run took its key back";

        // Made by hand for the uninstall, because the failed install has left nothing behind.
        CreateRegistryKey(HKEY_CURRENT_USER, base + "\\Keep");
        CreateRegistryKey(HKEY_CURRENT_USER, base + "\\Inner");
        EXPECT_FALSE(Uninstall(scriptText));
        EXPECT_EQ(Error(), c.error);
        // Keep comes before the nameless element and is deletable, yet it stays. That differs from
        // an unsupported subtag, where the siblings before it are already deleted, so the names
        // must be checked before the deleting starts.
        EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\Keep"));
        EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, base + "\\Inner"));
        EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, "Software\\VarnelTests"));
    }
}

// A shared key marked deletable stays, with a warning; what the product put below it goes.
TEST_F(Registry, SharedKeysAreNeverDeletedButTheirProductKeysAre)
{
    struct Case {
        HKEY root;
        const char* hkey;
        std::string name;    // the deletable element's name, as the script spells it
        std::string shared;  // the key as the registry names it
        bool productShared;  // the product's key below it is shared too
    };
    // The classes root is the handle 0x80000000, which is -2147483648 as a signed 32-bit number.
    const char* const HkeyClassesRoot = "-2147483648";
    // The "SOFTWARE" row shows that shared keys are recognised whatever their case. For
    // Software\Classes the test's product key is itself a direct child of the classes and so
    // shared, while one level lower, under CLSID, it is an ordinary key and goes.
    const std::vector<Case> cases = {
        {HKEY_CURRENT_USER, HkeyCurrentUser, "Software", "Software", false},
        {HKEY_CURRENT_USER, HkeyCurrentUser, "SOFTWARE", "Software", false},
        {HKEY_CURRENT_USER, HkeyCurrentUser, "Software\\Microsoft", "Software\\Microsoft", false},
        {HKEY_CURRENT_USER, HkeyCurrentUser, "Environment", "Environment", false},
        {HKEY_CURRENT_USER, HkeyCurrentUser, "Control Panel", "Control Panel", false},
        {HKEY_LOCAL_MACHINE, HkeyLocalMachine, "Software", "Software", false},
        // Every direct child of the classes is shared; a class's own keys below it are not.
        {HKEY_CURRENT_USER, HkeyCurrentUser, "Software\\Classes", "Software\\Classes", true},
        {HKEY_CURRENT_USER, HkeyCurrentUser, "Software\\Classes\\CLSID", "Software\\Classes\\CLSID", false},
        {HKEY_CLASSES_ROOT, HkeyClassesRoot, "CLSID", "CLSID", false},
        {HKEY_CLASSES_ROOT, HkeyClassesRoot, "Interface", "Interface", false},
        {HKEY_CLASSES_ROOT, HkeyClassesRoot, ".txt", ".txt", false},
        // The machine's System tree is shared whole.
        {HKEY_LOCAL_MACHINE, HkeyLocalMachine, "System", "System", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string product = c.shared + "\\VarnelSharedTest";
        // The sibling appears in no script. It would vanish if the shared key were deleted with
        // its tree, so its survival is the real proof that the key was spared.
        const std::string sibling = c.shared + "\\VarnelSharedSibling";
        ScratchKey productCleanup(c.root, product);
        ScratchKey siblingCleanup(c.root, sibling);
        CreateRegistryKey(c.root, product + "\\Child");
        CreateRegistryKey(c.root, sibling);
        // The product key has no flag of its own and is deletable through the shared key around
        // it. That inheritance has to work even though the outer key is kept.
        const std::string scriptText = Script(RootKey(std::string(" hkey=\"") + c.hkey + "\"",
                                                  "<regkey name=\"" + c.name + "\" deletable=\"1\">\r\n"
                                                  "<regkey name=\"VarnelSharedTest\"></regkey>\r\n"
                                                  "</regkey>\r\n"));
        StartAfresh();
        // Keeping a shared key is a warning and not a failure, so the run must still succeed.
        ASSERT_TRUE(Uninstall(scriptText)) << Error();
        std::vector<std::string> warnings;
        // Children are handled before their parent, so the warning for the product key comes first
        // when it is shared too. The text repeats the name as the script spells it, "SOFTWARE"
        // included.
        if (c.productShared)
            warnings.push_back("WARNING: Keeping the shared registry key \\" + c.name + "\\VarnelSharedTest");
        warnings.push_back("WARNING: Keeping the shared registry key \\" + c.name);
        EXPECT_EQ(Reported(), warnings);
        EXPECT_EQ(RegistryKeyExists(c.root, product), c.productShared);
        EXPECT_TRUE(RegistryKeyExists(c.root, sibling));
    }
}
