// Install and uninstall runs through the real library: folder choice, reports, the uninstall
// script, the library copy and the registration in the Wine registry.
#include <gtest/gtest.h>

#include <windows.h>

#include "PackageFormat.h"
#include "RegistryReading.h"
#include "ScriptFixture.h"
#include "TestSupport.h"

namespace {

// Builds a root element without children. The parameters go in verbatim, so the caller writes the
// quotes itself. A script with a body is built with Qiv or written out in full.
std::string RootTag(const std::string& params)
{
    return "<qiv " + params + "></qiv>\r\n";
}

using InstallRun = ScriptFixture;
using ErrorStr = ScriptFixture;

}  // namespace

// Each row gives the instpathedit value, the folder passed to the run and the prepared answer of
// the query callback. The rows show that 0 forbids a supplied folder, 1 lets it replace the
// proposal, 2 asks when none is supplied, and 3 takes what is supplied, even an empty string, and
// ignores instpath.
TEST_F(InstallRun, ChoosesTheFolderByInstpathedit)
{
    // The script proposes [Windows]\App, so the expected default has to be built from the Windows
    // folder of the machine the run happens on.
    const std::string windows = WindowsDirectory();
    struct Case {
        const char* edit;
        const char* supplied;
        // An absent answer and an empty one differ: nullopt leaves the proposal standing, while an
        // empty string replaces it and the run reports an empty folder.
        std::optional<std::string> answer;  // what the query callback types, if it is asked
        bool succeeds;
        std::string folder;                 // reported folder, or the error text
        std::vector<std::string> queries;   // folders offered to the query callback
    };
    // The 256 row is refused just like the 0 row: 256 is 0x100, whose low byte is 0. In the row
    // with "E:\\never" an answer is ready, but the supplied D:\Mine wins and the callback is not
    // asked, hence the empty query list.
    const std::vector<Case> cases = {
        {"0", "", std::nullopt, true, windows + "\\App", {}},
        {"0", "D:\\Mine", std::nullopt, false, "You can't edit the path for this installation", {}},
        {"256", "D:\\Mine", std::nullopt, false, "You can't edit the path for this installation", {}},
        {"1", "", std::nullopt, true, windows + "\\App", {}},
        {"1", "[Program Files]\\Other", std::nullopt, true, "[Program Files]\\Other", {}},
        {"2", "", std::nullopt, true, windows + "\\App", {windows + "\\App"}},
        {"2", "", std::string("E:\\Typed Folder"), true, "E:\\Typed Folder", {windows + "\\App"}},
        {"2", "", std::string(""), true, "", {windows + "\\App"}},
        {"2", "D:\\Mine", std::string("E:\\never"), true, "D:\\Mine", {}},
        {"3", "", std::nullopt, true, "", {}},
        {"3", "D:\\Mine", std::nullopt, true, "D:\\Mine", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("instpathedit=") + c.edit + " supplied=" + c.supplied);
        // Messages and queries are compared as whole lists further down, so nothing from the row
        // before may be left over.
        StartAfresh();
        WriteScript(RootTag(std::string("version=\"205\" name=\"Demo\" instpath=\"[Windows]\\App\" instpathedit=\"") +
                            c.edit + "\""));
        // The callback reads this answer while the run is going on, so it has to be set before
        // RunInstall and after the fresh start.
        VarnelLibrary::queryAnswer = c.answer;
        VarnelBool result = RunInstall(c.supplied);
        // Checked for refused rows as well: a forbidden folder is turned down without a question
        // to the user.
        EXPECT_EQ(VarnelLibrary::queries, c.queries);
        if (c.succeeds) {
            EXPECT_EQ(result, VarnelTrue);
            EXPECT_EQ(VarnelLibrary::messages,
                      (std::vector<std::string>{"Project name: Demo", "Installation path: " + c.folder}));
        } else {
            EXPECT_EQ(result, VarnelFalse);
            EXPECT_EQ(lib.ErrorStr(), c.folder);
            // The refusal falls between the two reports: the project name is already out, the
            // installation path is not.
            EXPECT_EQ(VarnelLibrary::messages, std::vector<std::string>{"Project name: Demo"});
        }
    }
}

// The same script file goes through an install and then an uninstall, and both must give the same
// verdict and the same error text.
TEST_F(InstallRun, AcceptsOnlyVersions200To205InBothRuns)
{
    struct Case {
        std::string version;
        std::string error;  // empty: accepted
    };
    auto version = [](int number) { return "version=\"" + std::to_string(number) + "\""; };
    // "$CD" is accepted because a leading $ marks a hexadecimal number: 12 * 16 + 13 = 205. That
    // row also spells the parameter name in capitals, so names match in any case. The last row has
    // the letter O in place of the zero, which fails as a number before any range is compared. An
    // absent version counts as an invalid one.
    const std::vector<Case> cases = {
        {version(PackageFormat::MinScriptVersion), ""},
        {version(PackageFormat::MaxScriptVersion), ""},
        {"VERSION=\"$CD\"", ""},
        {version(PackageFormat::MinScriptVersion - 1), "Invalid install file version"},
        {version(PackageFormat::MaxScriptVersion + 1), "Invalid install file version"},
        {"", "Invalid install file version"},
        {"version=\"2O5\"", "'2O5' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        StartAfresh();
        // The id is needed because an uninstall refuses a script without one, which would hide the
        // version verdict. With instpathedit 3 the run simply takes the scratch folder it is
        // given.
        WriteScript(RootTag(std::string(c.version) + " id=\"VarnelVersionTest\" name=\"V\" instpathedit=\"3\""));
        EXPECT_EQ(RunInstall(scratch.Path()), c.error.empty() ? VarnelTrue : VarnelFalse)
            << lib.ErrorStr();
        if (!c.error.empty()) {
            EXPECT_EQ(lib.ErrorStr(), c.error);
            EXPECT_TRUE(VarnelLibrary::messages.empty()) << "nothing is reported before the version test";
        }
        // This runs after a refused install too, so the uninstall's own version check is what
        // produces the error here.
        EXPECT_EQ(RunUninstall(), c.error.empty() ? VarnelTrue : VarnelFalse) << lib.ErrorStr();
        if (!c.error.empty()) {
            EXPECT_EQ(lib.ErrorStr(), c.error);
            EXPECT_TRUE(FileExists(script)) << "a refused uninstall keeps its script";
        }
    }
}

TEST_F(InstallRun, RejectsUnknownSubtagsWhenReached)
{
    // Element names are matched with their case: <group> is a known element, <Group> is not,
    // although parameter names may be written in any case.
    WriteScript("<qiv version=\"205\" name=\"Demo\" instpathedit=\"3\">\r\n<Group name=\"x\"></Group>\r\n</qiv>\r\n");
    EXPECT_EQ(RunInstall("C:\\x"), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "Unsupported subtag <Group> found in <qiv>");
    // Both reports are out before the error, so the run looks at the root's children only after it
    // has settled the folder.
    EXPECT_EQ(VarnelLibrary::messages, (std::vector<std::string>{"Project name: Demo", "Installation path: C:\\x"}));
}

TEST_F(InstallRun, MissingScriptOrDataFileNamesThePath)
{
    // Neither file exists yet, and the error names the script: the script is opened before the
    // data file.
    EXPECT_EQ(lib.Install(script.c_str(), data.c_str(), nullptr), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), "Cannot open file " + script);
    WriteWholeFile(script, RootTag("version=\"205\""));
    // Now the script opens and the data file is the one that fails. The error comes before any
    // report, although the script itself is acceptable.
    EXPECT_EQ(lib.Install(script.c_str(), data.c_str(), nullptr), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), "Cannot open file " + data);
    EXPECT_TRUE(VarnelLibrary::messages.empty());
}

TEST_F(InstallRun, MalformedScriptGivesTheMarkupError)
{
    // The markup is well formed here; it is the name of the root element that is refused.
    WriteScript("<install version=\"205\"></install>\r\n");
    EXPECT_EQ(RunInstall(""), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "XML Error: Tag <qiv> expected");
}

TEST_F(ErrorStr, KeepsTheLastFailureUntilTheNextOne)
{
    // Before any failure the text is an empty string and not a null pointer, so a caller may print
    // it without a check.
    ASSERT_NE(lib.ErrorStr(), nullptr);
    EXPECT_STREQ(lib.ErrorStr(), "");

    WriteScript(RootTag("version=\"300\""));
    EXPECT_EQ(RunInstall(""), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "Invalid install file version");
    WriteScript(RootTag("version=\"205\" instpathedit=\"3\""));
    EXPECT_EQ(RunInstall(""), VarnelTrue);
    // The successful run in between does not clear the text. Callers must therefore go by the
    // return value and read the text only after VarnelFalse.
    EXPECT_STREQ(lib.ErrorStr(), "Invalid install file version");
    // A null script path is handled like an empty one: the call fails in the usual way, and the
    // message ends after the blank where the path would stand.
    EXPECT_EQ(lib.UnInstall(nullptr), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "Cannot open file ");
}

TEST_F(InstallRun, WithoutCallbacksRunsSilentlyAndTakesTheProposal)
{
    // instpathedit 2 would normally ask for the folder. With no callback to ask, the run goes on
    // with the proposal instead of failing.
    lib.Reload();  // no callbacks registered
    const std::string proposal = scratch / "Proposed";
    // The group's path uses the [Install Path] macro, so where a.txt lands shows which folder the
    // run really chose. The folder is not created beforehand; the run has to make it.
    WriteScript(Qiv("version=\"205\" instpath=\"" + proposal + "\" instpathedit=\"2\" uninstall=\"0\"",
                    "<group path=\"[Install Path]\"><file pos=\"0\" size=\"2\">a.txt</file></group>\r\n"),
                "ok");
    EXPECT_EQ(RunInstall(""), VarnelTrue);
    EXPECT_EQ(ReadWholeFile(proposal + "\\a.txt"), "ok") << "the proposed folder is the one installed into";
}

TEST_F(InstallRun, RefusesAProposedFolderLongerThanTheQueryBuffer)
{
    // The proposal has 3 + 270 = 273 characters, which is above the limit of 260 that the message
    // names.
    const std::string longFolder = "C:\\" + std::string(270, 'a');
    WriteScript(RootTag("version=\"205\" name=\"Long\" instpath=\"" + longFolder + "\" instpathedit=\"2\""));
    EXPECT_EQ(RunInstall(""), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), "The proposed installation folder is longer than 260 characters: " + longFolder);
    // The length is checked before the callback is called, so the callback never sees a shortened
    // folder.
    EXPECT_TRUE(VarnelLibrary::queries.empty());

    // Without a query callback nothing needs to fit the buffer: the proposal is taken.
    lib.SetQueryProc(nullptr);
    EXPECT_EQ(RunInstall(""), VarnelTrue);
    // The same long folder is now only reported. The script has no body and asks for no
    // uninstaller, so nothing has to be created under that path.
    EXPECT_EQ(VarnelLibrary::messages.back(), "Installation path: " + longFolder);
}

// The whole round: install with an uninstaller, then uninstall, then uninstall again.
TEST_F(InstallRun, LeavesAnUninstallerThatRemovesItself)
{
    // The blank in the folder name matters: it is what makes the registered uninstall command need
    // quotes.
    const std::string folder = scratch / "App Dir";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string id = "VarnelRoundTrip";
    // The instpath given here differs from the folder passed to the run, so the two can be told
    // apart in the uninstall script. The parameter "extra" has no meaning to the run and shows
    // that unknown parameters are carried over.
    WriteScript("<qiv version=\"205\" id=\"" + id + "\" name=\"Demo App\" instpath=\"[Program Files]\\Demo\" "
                "instpathedit=\"1\" uninstall=\"1\" extra=\"kept\"></qiv>\r\n");

    ASSERT_EQ(RunInstall(folder), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(VarnelLibrary::messages,
              (std::vector<std::string>{"Project name: Demo App", "Installation path: " + folder}));
    const std::string uninstallScript = folder + "\\UnInstall.xml";
    // Only instpath changes: the macro path gives way to the folder actually used, already
    // expanded. The uninstall run learns its folder from this value, since UnInstall takes nothing
    // but the script's path.
    EXPECT_EQ(ReadWholeFile(uninstallScript),
              "<qiv version=\"205\" id=\"" + id + "\" name=\"Demo App\" instpath=\"" + folder +
                  "\" instpathedit=\"1\" uninstall=\"1\" extra=\"kept\"></qiv>\r\n");
    // The library's copy must match, byte for byte, the one that lies beside the test program.
    EXPECT_EQ(ReadWholeFile(folder + "\\Varnel.dll"), ReadWholeFile(TestProgramFolder() + "\\Varnel.dll"));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, UninstallKey + id, "DisplayName"), "Demo App");
    // Quoted, because the folder holds a blank.
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, UninstallKey + id, "UninstallString"),
              "\"" + folder + "\\UnInstall.exe\"");

    // lib.UnInstall is called directly below, so the install's messages have to be cleared by hand
    // before the exact comparison.
    VarnelLibrary::messages.clear();
    // The sequence ends with the callback registered. The empty query list further down therefore
    // means that the run did not ask, not that there was nobody to ask.
    lib.SetQueryProc(nullptr);
    lib.SetQueryProc(VarnelLibrary::AnswerQuery);
    ASSERT_EQ(lib.UnInstall(uninstallScript.c_str()), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(VarnelLibrary::messages,
              (std::vector<std::string>{"Uninstalling Project: Demo App", "  from: " + folder}));
    EXPECT_TRUE(VarnelLibrary::queries.empty()) << "an uninstall never asks for a folder";
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, UninstallKey + id));
    EXPECT_FALSE(FileExists(uninstallScript));
    EXPECT_TRUE(FileExists(folder + "\\Varnel.dll")) << "the library copy is not the uninstall run's to remove";

    // The first uninstall deleted its own script, so a second one fails when it opens the file and
    // goes no further.
    EXPECT_EQ(lib.UnInstall(uninstallScript.c_str()), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), "Cannot open file " + uninstallScript);
}

TEST_F(InstallRun, UninstallStringWithoutBlanksStaysUnquoted)
{
    const std::string folder = scratch / "AppDir";
    CreateDirectoryA(folder.c_str(), nullptr);
    // uninstall="-1" counts as set, because its low byte is 0xFF and not zero.
    WriteScript(RootTag("version=\"205\" id=\"VarnelUnquoted\" name=\"N\" instpathedit=\"1\" uninstall=\"-1\""));
    // The folder is passed with a trailing backslash, and the expected command holds a single one
    // before UnInstall.exe: the run drops the separator before it builds paths.
    ASSERT_EQ(RunInstall(folder + "\\"), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, std::string(UninstallKey) + "VarnelUnquoted", "UninstallString"),
              folder + "\\UnInstall.exe");
    EXPECT_EQ(lib.UnInstall((folder + "\\UnInstall.xml").c_str()), VarnelTrue) << lib.ErrorStr();
}

TEST_F(InstallRun, UninstallFlagTestsTheLowByteOnly)
{
    // 256 is 0x100 and its low byte is 0, so the flag counts as off although the number is not
    // zero. Neither a script nor a registration may appear.
    WriteScript(RootTag("version=\"205\" id=\"VarnelLowByte\" instpathedit=\"1\" uninstall=\"256\""));
    ASSERT_EQ(RunInstall(scratch.Path()), VarnelTrue);
    EXPECT_FALSE(FileExists(scratch / "UnInstall.xml"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(UninstallKey) + "VarnelLowByte"));
}

// A run that needs the installation folder refuses an empty or relative one before anything
// happens: otherwise files, the uninstall script and the registration would follow whatever the
// current folder is.
TEST_F(InstallRun, RefusesAFolderThatIsNotAFullPathWhenTheRunNeedsOne)
{
    // rootParams is appended to the root parameters that the rows share, and body becomes the
    // content of the root element. supplied is also the text expected at the end of the error
    // message.
    struct Case {
        const char* label;
        std::string rootParams;
        std::string body;
        std::string supplied;
    };
    const std::string group = "<group path=\"[Install Path]\\sub\"><file pos=\"0\" size=\"2\">a.txt</file></group>\r\n";
    // C:relative and \rooted are refused too, since they depend on the current folder of a drive
    // and on the current drive. The run row writes [install path] in small letters, so macros
    // match in any case. The registry row needs expmacros="1", without which the text would be
    // stored as it stands. Its hkey, -2147483647, is 0x80000001 as an unsigned 32-bit value, which
    // is HKEY_CURRENT_USER, the root that is checked after the run.
    const std::vector<Case> cases = {
        {"uninstaller, no folder", "uninstall=\"1\"", "", ""},
        {"uninstaller, relative folder", "uninstall=\"1\"", "", "relative\\dir"},
        {"uninstaller, drive-relative folder", "uninstall=\"1\"", "", "C:relative"},
        {"uninstaller, rooted folder", "uninstall=\"1\"", "", "\\rooted"},
        {"group in the folder", "", group, ""},
        {"group in a relative folder", "", group, "dir"},
        {"program in the folder", "", "<run path=\"[install path]\">x.exe</run>\r\n", ""},
        {"argument in the folder", "", "<run path=\"C:\\x\"><cmd>[Install Path]\\log</cmd></run>\r\n", ""},
        {"registry value of the folder", "",
         "<regrootkey hkey=\"-2147483647\"><regkey name=\"Software\\VarnelFolderTest\">"
         "<regdata name=\"Path\" type=\"1\" expmacros=\"1\">[Install Path]</regdata></regkey></regrootkey>\r\n",
         ""},
        {"COM server, whose plug-in lies in the folder", "", "<comsvr>C:\\x\\server.dll</comsvr>\r\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        StartAfresh();
        // An empty folder becomes the current one for the run. Anything created through a relative
        // path would land in it and be seen by the check that it is still empty.
        const std::string current = scratch / "current";
        CreateDirectoryA(current.c_str(), nullptr);
        // instpathedit 3 hands the supplied text on unchanged, so the empty and relative folders
        // really reach the full path check.
        WriteScript(Qiv("version=\"205\" id=\"VarnelRelative\" name=\"Rel\" instpathedit=\"3\" " + c.rootParams, c.body),
                    "ok");
        char previous[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, previous);
        ASSERT_TRUE(SetCurrentDirectoryA(current.c_str()));
        const VarnelBool result = RunInstall(c.supplied);
        // The current folder belongs to the whole process, so it is put back straight after the
        // run, before any check and before the next row starts afresh. The result is kept in a
        // variable for that reason.
        SetCurrentDirectoryA(previous);
        EXPECT_EQ(result, VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), "The installation folder must be a full path: " + c.supplied);
        // The refusal comes after the project name and in place of the installation path report.
        EXPECT_EQ(VarnelLibrary::messages, std::vector<std::string>{"Project name: Rel"});
        EXPECT_TRUE(FolderEntries(current).empty());
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(UninstallKey) + "VarnelRelative"));
        EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "Software\\VarnelFolderTest"));
    }
}

// The counterpart of the refusals: an empty folder is no error as long as nothing in the script
// resolves to it.
TEST_F(InstallRun, RunThatNeedsNoFolderWorksWithAnEmptyOne)
{
    const std::string fixed = scratch / "fixed";
    // The registry value contains [Install Path] but has no expmacros, so it is plain text and
    // does not make the run need a folder. The group names a full path of its own.
    WriteScript("<qiv version=\"205\" id=\"VarnelEmptyFolder\" name=\"Reg\" instpathedit=\"3\">\r\n"
                            "<regrootkey hkey=\"-2147483647\"><regkey name=\"Software\\VarnelEmptyFolder\" deletable=\"1\">"
                            "<regdata name=\"Literal\" type=\"1\">[Install Path]</regdata></regkey></regrootkey>\r\n"
                            "<group path=\"" + fixed + "\"><file pos=\"0\" size=\"2\">a.txt</file></group>\r\n"
                "</qiv>\r\n",
                "ok");
    ASSERT_EQ(RunInstall(""), VarnelTrue) << lib.ErrorStr();
    // The macro's name is stored literally, brackets included.
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, "Software\\VarnelEmptyFolder", "Literal"), "[Install Path]");
    EXPECT_EQ(ReadWholeFile(fixed + "\\a.txt"), "ok");
    // The uninstall accepts the empty folder as well. deletable="1" on the key is what lets it
    // remove the key.
    ASSERT_EQ(RunUninstall(), VarnelTrue) << lib.ErrorStr();
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, "Software\\VarnelEmptyFolder"));
}

TEST_F(InstallRun, UninstallRefusesAnEmptyFolderWhereTheScriptUsesIt)
{
    const std::string uninstallScript = scratch / "UnInstall.xml";
    // The script has no instpath, so the uninstall's folder is empty. The group then refers to it
    // through the macro, which makes the folder necessary.
    WriteWholeFile(uninstallScript,
                   "<qiv version=\"205\" id=\"VarnelRelative\" name=\"U\">\r\n"
                   "<group path=\"[Install Path]\" filedeletion=\"1\"><file>a.txt</file></group>\r\n</qiv>\r\n");
    EXPECT_EQ(lib.UnInstall(uninstallScript.c_str()), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "The installation folder must be a full path: ");
    // The "from:" line is missing: the run stops before it reports a folder. The script stays, so
    // the uninstall can be tried again.
    EXPECT_EQ(VarnelLibrary::messages, std::vector<std::string>{"Uninstalling Project: U"});
    EXPECT_TRUE(FileExists(uninstallScript));
}

// The entry in the list of installed programs carries what that list shows, and goes with the
// uninstall.
TEST_F(InstallRun, RegistrationHoldsTheValuesTheProgramListShows)
{
    const std::string folder = scratch / "Sized App";
    const std::string id = "VarnelRegistrationValues";
    const std::string key = UninstallKey + id;
    // 1025 + 2048 + 0 bytes in two groups: 3073 bytes, 4 KB rounded up. The skipped file counts.
    WriteScript("<qiv version=\"205\" id=\"" + id + "\" name=\"Sized\" instpathedit=\"1\" uninstall=\"1\">\r\n"
                "<group path=\"[Install Path]\"><file pos=\"0\" size=\"1025\">a.bin</file>"
                "<file pos=\"0\" size=\"0\">empty.txt</file></group>\r\n"
                "<group path=\"[Install Path]\\sub\"><file pos=\"0\" size=\"2048\" overwrite=\"1\">b.bin</file>"
                "</group>\r\n</qiv>\r\n",
                std::string(2048, 'x'));
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    // The file is there before the run, so the element with overwrite="1" meets an existing file
    // and is skipped. Its 2048 bytes still belong to the expected size.
    WriteWholeFile(folder + "\\sub\\b.bin", "kept");
    ASSERT_EQ(RunInstall(folder), VarnelTrue) << lib.ErrorStr();

    // The quotes enclose the path alone. The quiet command appends its switch after the closing
    // quote, so the switch is not taken as part of the file name.
    const std::string command = "\"" + folder + "\\UnInstall.exe\"";
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, key, "UninstallString"), command);
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, key, "QuietUninstallString"), command + " /S");
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, key, "InstallLocation"), folder);
    // 3073 / 1024 is just over 3, so the value is 4. Rounding down would give 3, and leaving out
    // the skipped file would give 1025 bytes, or 2.
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, key, "EstimatedSize"), 4u);
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, key, "NoModify"), 1u);
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, key, "NoRepair"), 1u);

    ASSERT_EQ(lib.UnInstall((folder + "\\UnInstall.xml").c_str()), VarnelTrue) << lib.ErrorStr();
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key));
}

TEST_F(InstallRun, RefusesAnEmptyIdBeforeChangingAnything)
{
    const std::string message = "Error in install file: the project has no id, so no uninstaller can be registered";
    const std::string uninstallKey = std::string(UninstallKey);
    // UninstallKey ends in the separator that precedes an id, so the last character is cut off to
    // name the key itself. It has to exist beforehand, or the check after the uninstall would
    // prove nothing.
    ASSERT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, uninstallKey.substr(0, uninstallKey.size() - 1)));
    WriteScript(RootTag("version=\"205\" id=\"\" name=\"NoId\" instpathedit=\"1\" uninstall=\"1\""));
    EXPECT_EQ(RunInstall(scratch.Path()), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), message);
    // The id is checked before the script is written, so a refused install leaves no uninstaller
    // behind.
    EXPECT_FALSE(FileExists(scratch / "UnInstall.xml"));

    // An uninstall script without id must not delete the whole Uninstall key.
    const std::string uninstallScript = scratch / "UnInstall.xml";
    // This script gives a full instpath, so the missing id is the only reason left for a refusal.
    // With an empty id, the entry's key would be the parent key that holds every product's entry.
    WriteWholeFile(uninstallScript, RootTag("version=\"205\" name=\"NoId\" instpath=\"" + scratch.Path() + "\""));
    EXPECT_EQ(lib.UnInstall(uninstallScript.c_str()), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), message);
    EXPECT_TRUE(FileExists(uninstallScript));
    EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, uninstallKey.substr(0, uninstallKey.size() - 1)));

    // Without an uninstaller the id is not needed.
    WriteScript(RootTag("version=\"205\" name=\"NoId\" instpathedit=\"3\""));
    EXPECT_EQ(RunInstall(""), VarnelTrue) << lib.ErrorStr();
}

TEST_F(InstallRun, UninstallSkipsLicenceElements)
{
    const std::string uninstallScript = scratch / "UnInstall.xml";
    WriteWholeFile(uninstallScript, "<qiv version=\"205\" id=\"VarnelLicence\" name=\"L\">\r\n"
                                    "<license dll=\"x.dll\">l.txt</license>\r\n</qiv>\r\n");
    // No x.dll or l.txt is created, and the uninstall still succeeds: it passes over the element
    // without needing either file.
    EXPECT_EQ(lib.UnInstall(uninstallScript.c_str()), VarnelTrue) << lib.ErrorStr();
    // The folder is empty here too, but nothing in the script uses it, so the run only reports it
    // as empty.
    EXPECT_EQ(VarnelLibrary::messages, (std::vector<std::string>{"Uninstalling Project: L", "  from: "}));
}

// The product's identity goes into its entry as plain strings, each only when given; the icon
// is a path whose macros are expanded.
TEST_F(InstallRun, RegistersTheIdentityValuesTheScriptGives)
{
    const std::string folder = scratch / "Identity";
    const std::string key = std::string(UninstallKey) + "VarnelIdentity";
    // Pairs of registry value name and expected text. Only DisplayIcon differs from what the
    // script says: its macro is expanded, while the ",0" after the path is kept.
    const std::string identity[][2] = {
        {"DisplayVersion", "2.4.1"},
        {"Publisher", "Example Works"},
        {"DisplayIcon", folder + "\\app.exe,0"},
        {"URLInfoAbout", "https://example.com/app"},
    };
    WriteScript(RootTag("version=\"205\" id=\"VarnelIdentity\" name=\"Identity\" instpathedit=\"1\" uninstall=\"1\" "
                        "displayversion=\"2.4.1\" publisher=\"Example Works\" displayicon=\"[Install Path]\\app.exe,0\" "
                        "url=\"https://example.com/app\""));
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_EQ(RunInstall(folder), VarnelTrue) << lib.ErrorStr();
    for (const auto& value : identity) {
        // The raw value is compared, so its type and its terminating null count as well.
        // DisplayIcon is a plain REG_SZ too, because its macro is resolved at install time and not
        // left to the reader.
        EXPECT_EQ(ReadRegistryValue(HKEY_LOCAL_MACHINE, key, value[0]), (RegValue{REG_SZ, value[1] + '\0'}))
            << value[0];
    }
    ASSERT_EQ(lib.UnInstall((folder + "\\UnInstall.xml").c_str()), VarnelTrue) << lib.ErrorStr();

    // Without them, the entry holds none of these values.
    WriteScript(RootTag("version=\"205\" id=\"VarnelIdentity\" name=\"Identity\" instpathedit=\"1\" uninstall=\"1\""));
    // The uninstall above removed the whole entry, so whatever this run leaves out cannot be a
    // remnant of the first one.
    ASSERT_EQ(RunInstall(folder), VarnelTrue) << lib.ErrorStr();
    for (const auto& value : identity)
        EXPECT_FALSE(ReadRegistryValue(HKEY_LOCAL_MACHINE, key, value[0]).has_value()) << value[0];
    ASSERT_EQ(lib.UnInstall((folder + "\\UnInstall.xml").c_str()), VarnelTrue) << lib.ErrorStr();
}

TEST_F(InstallRun, RefusesADisplayVersionThatIsNotDottedNumbers)
{
    // The rows cover a letter inside and in front, an empty number in the middle, at the end and
    // at the start, and text after the version. 1234567890 consists of digits only and is below
    // 2147483647, but is refused as well, so the form also limits how long a number may be.
    for (const char* version : {"2.4.x", "v2", "2..4", "2.4.", ".1", "1.2.3 beta", "1234567890"}) {
        SCOPED_TRACE(version);
        StartAfresh();
        WriteScript(RootTag(std::string("version=\"205\" id=\"VarnelBadVersion\" name=\"V\" instpathedit=\"1\" "
                                        "uninstall=\"1\" displayversion=\"") + version + "\""));
        EXPECT_EQ(RunInstall(scratch.Path()), VarnelFalse);
        EXPECT_EQ(lib.ErrorStr(), std::string("Error in install file: displayversion '") + version +
                                      "' is not a version of dotted numbers such as 2.4.1");
        // Not even the project name has been reported: this check comes earlier than the one on
        // the folder.
        EXPECT_TRUE(VarnelLibrary::messages.empty());
        EXPECT_FALSE(FileExists(scratch / "UnInstall.xml"));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(UninstallKey) + "VarnelBadVersion"));
    }
}

// A folder that holds another product's uninstaller is refused before anything changes, naming
// that product; the same id is the same product.
TEST_F(InstallRun, RefusesAFolderHoldingAnotherProductsUninstaller)
{
    const std::string folder = scratch / "Shared";
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string other = "<qiv version=\"205\" id=\"VarnelOtherProduct\" name=\"Other Product\" instpath=\"" +
                              folder + "\"></qiv>\r\n";
    // Only the script is placed in the folder. The other product is recognised from the id and
    // name in that file, without any registry entry.
    WriteWholeFile(folder + "\\UnInstall.xml", other);
    const std::string body = "<group path=\"[Install Path]\"><file pos=\"0\" size=\"2\">a.txt</file></group>\r\n";
    WriteScript(Qiv("version=\"205\" id=\"VarnelThisProduct\" name=\"This\" instpathedit=\"1\" uninstall=\"1\"", body), "ok");
    EXPECT_EQ(RunInstall(folder), VarnelFalse);
    EXPECT_EQ(lib.ErrorStr(), "The folder " + folder +
                                  " holds the uninstaller of another product, Other Product (id VarnelOtherProduct); "
                                  "choose another folder");
    EXPECT_EQ(VarnelLibrary::messages, std::vector<std::string>{"Project name: This"});
    EXPECT_EQ(ReadWholeFile(folder + "\\UnInstall.xml"), other);
    // The planted script is still the only entry, so neither a.txt nor the library copy was
    // written before the refusal.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"UnInstall.xml"});
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, std::string(UninstallKey) + "VarnelThisProduct"));

    // A damaged script names no product and removes nothing: it is replaced, with a warning.
    WriteWholeFile(folder + "\\UnInstall.xml", "<qiv version=\"205\"");
    // The planted text breaks off inside the root tag, so no id can be read from it. The run goes
    // on, because there is no product to protect.
    ASSERT_EQ(RunInstall(folder), VarnelTrue) << lib.ErrorStr();
    ASSERT_GE(VarnelLibrary::messages.size(), 2u);
    // The project name is message 0, so the warning is message 1. rfind with position 0 finds the
    // text only at the very start, which makes it a prefix check; the reason inside the
    // parentheses is left open.
    EXPECT_EQ(VarnelLibrary::messages[1].rfind("WARNING: The uninstall script in " + folder + " cannot be read (", 0), 0u)
        << VarnelLibrary::messages[1];
    EXPECT_EQ(ReadWholeFile(folder + "\\a.txt"), "ok");

    // The same id, in any case of its letters, installs over it.
    WriteWholeFile(folder + "\\UnInstall.xml", "<qiv version=\"205\" id=\"varnelthisproduct\" name=\"This\"></qiv>\r\n");
    ASSERT_EQ(RunInstall(folder), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(ReadWholeFile(folder + "\\a.txt"), "ok");
    ASSERT_EQ(lib.UnInstall((folder + "\\UnInstall.xml").c_str()), VarnelTrue) << lib.ErrorStr();
}

// An uninstaller removes the entry of its id only when the entry names its own folder: a later
// installation of the same id elsewhere keeps its entry.
TEST_F(InstallRun, UninstallKeepsAnEntryThatNamesAnotherFolder)
{
    const std::string id = "VarnelEntryOwner";
    const std::string key = std::string(UninstallKey) + id;
    const std::string first = scratch / "First", second = scratch / "Second";
    for (const std::string& folder : {first, second}) CreateDirectoryA(folder.c_str(), nullptr);
    WriteScript(RootTag("version=\"205\" id=\"" + id + "\" name=\"Owner\" instpathedit=\"1\" uninstall=\"1\""));
    ASSERT_EQ(RunInstall(first), VarnelTrue) << lib.ErrorStr();
    // The second install uninstalls the first; its script is put back, as when that uninstall
    // had not happened.
    const std::string firstScript = ReadWholeFile(first + "\\UnInstall.xml");
    ASSERT_EQ(RunInstall(second), VarnelTrue) << lib.ErrorStr();
    // The uninstall may have taken the folder along. If the folder is still there, the call fails
    // without harm.
    CreateDirectoryA(first.c_str(), nullptr);
    WriteWholeFile(first + "\\UnInstall.xml", firstScript);

    VarnelLibrary::messages.clear();
    // The put-back script carries the same id but names First as its folder, while the entry now
    // names Second. The run cleans up its own folder and only reports that the entry stays.
    ASSERT_EQ(lib.UnInstall((first + "\\UnInstall.xml").c_str()), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(VarnelLibrary::messages,
              (std::vector<std::string>{"Uninstalling Project: Owner", "  from: " + first,
                                        "The entry " + id + " in the list of installed programs belongs to the "
                                        "installation in " + second + "; it stays"}));
    EXPECT_FALSE(FileExists(first + "\\UnInstall.xml"));
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, key, "InstallLocation"), second);

    // This script's folder matches the entry's InstallLocation, so the entry goes this time.
    ASSERT_EQ(lib.UnInstall((second + "\\UnInstall.xml").c_str()), VarnelTrue) << lib.ErrorStr();
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, key));
}

// An older version over a newer one is refused before anything changes, naming both versions,
// with Windows Installer's code for it; the option allows it, and the same or a newer version
// installs as usual.
TEST_F(InstallRun, RefusesADowngradeUnlessAllowed)
{
    const std::string id = "VarnelDowngrade";
    const std::string key = std::string(UninstallKey) + id;
    const std::string folder = scratch / "Versions";
    CreateDirectoryA(folder.c_str(), nullptr);
    // Installs the same product into the same folder with the given version. An empty version
    // leaves the parameter out altogether instead of writing an empty one.
    auto install = [&](const std::string& version) {
        const std::string param = version.empty() ? "" : " displayversion=\"" + version + "\"";
        WriteScript(RootTag("version=\"205\" id=\"" + id + "\" name=\"Versions\" instpathedit=\"1\" uninstall=\"1\"" + param));
        return RunInstall(folder);
    };
    // 2.10 is newer than 2.9.5 because the parts are compared as numbers, 10 against 9. A
    // comparison as text would put 2.9.5 first and let the downgrade through.
    ASSERT_EQ(install("2.10"), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(lib.RunResult(), 0);

    EXPECT_EQ(install("2.9.5"), VarnelFalse);
    EXPECT_STREQ(lib.ErrorStr(), "Version 2.10 of Versions is installed; this package holds the older version 2.9.5. "
                                 "Uninstall the installed version first, or run the package with /ALLOWDOWNGRADE");
    // The result code tells a caller why the run failed without its having to parse the message;
    // successful runs give 0.
    EXPECT_EQ(lib.RunResult(), VarnelResultOtherVersion);
    EXPECT_EQ(VarnelLibrary::messages, std::vector<std::string>{"Project name: Versions"});
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, key, "DisplayVersion"), "2.10");

    // Each row installs over what the row before left. 2.10.0 equals 2.10, as a missing part
    // counts as zero; 3 is newer; a package without a version is not compared and goes in over
    // version 3.
    for (const char* same : {"2.10", "2.10.0", "3", ""}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(install(same), VarnelTrue) << lib.ErrorStr();
        EXPECT_EQ(lib.RunResult(), 0);
    }
    // The row before installed a package without a version, so 3 is installed again to have
    // something newer to downgrade from.
    ASSERT_EQ(install("3"), VarnelTrue) << lib.ErrorStr();
    // The option is set on the library and not passed with the run, so it is set back to 0 once
    // the downgrade is done.
    lib.SetRunOptions(VarnelOptionAllowDowngrade);
    EXPECT_EQ(install("1.0"), VarnelTrue) << lib.ErrorStr();
    lib.SetRunOptions(0);
    EXPECT_EQ(ReadRegistryString(HKEY_LOCAL_MACHINE, key, "DisplayVersion"), "1.0");
    ASSERT_EQ(lib.UnInstall((folder + "\\UnInstall.xml").c_str()), VarnelTrue) << lib.ErrorStr();
}

// The uninstall script is the installation script as the run read it, in the markup's own
// written form, with the chosen folder as instpath: every element kind, layout the writer
// normalises (line breaks, blanks, a parameter given twice, text beside subtags), an upgrade
// in place, and a failed run, which leaves the script of the install before it as it was.
TEST_F(InstallRun, UninstallScriptIsTheScriptAsRead)
{
    const std::string folder = scratch / "Copy Dir";
    const std::string id = "VarnelScriptCopy";
    const ScratchKey values(HKEY_CURRENT_USER, "Software\\VarnelScriptCopy");
    const ScratchKey registration(HKEY_LOCAL_MACHINE, std::string(UninstallKey) + id);
    BlobBuilder blob;
    // AddStored returns the position of the text in the data file. All file elements below point
    // at these same four bytes, so their size has to be 4.
    const int32_t text = blob.AddStored("text");
    const std::string pos = std::to_string(text);
    const std::string root = "version=\"205\" id=\"" + id + "\" name=\"Copy\" instpath=\"[Program Files]\\Copy\" "
                             "instpathedit=\"1\" uninstall=\"1\"";
    // The same root as it must be written back: the parameters keep their order, and only instpath
    // now holds the real folder.
    const std::string rootOut = "<qiv version=\"205\" id=\"" + id + "\" name=\"Copy\" instpath=\"" + folder +
                                "\" instpathedit=\"1\" uninstall=\"1\">";
    struct Case {
        const char* label;
        std::string before;    // installed first, when not empty
        std::string body;
        bool fails;
        std::string expected;  // what follows the root's opening tag
    };
    // In the first row, runs of blanks, tabs and line breaks between parameters shrink to one
    // blank. A repeated parameter keeps its first place but takes the later spelling and value, so
    // size="9" with SIZE="4" gives SIZE="4" before attr. Text after the files moves ahead of them,
    // and the line break after "note" becomes two blanks. The registry row keeps $80000001 as
    // written. In the failing row the size of -1 stops the run, so the expected text describes the
    // script installed before it.
    const std::vector<Case> cases = {
        {"groups", "",
         "note\r\n<group name=\"Program\"   path=\"[Install Path]\"\r\n\tfiledeletion=\"1\" dirdeletion=\"1\">"
         "<file pos=\"" + pos + "\" size=\"9\" attr=\"32\" SIZE=\"4\">a.txt</file>\r\n"
         "  <file pos=\"" + pos + "\" size=\"4\"  >b c.txt</file> tail text </group>\r\n"
         "<group path=\"[Install Path]\\Empty\" dirdeletion=\"1\"></group>\r\n"
         "<group path=\"[Install Path]\\Sub\"><file pos=\"" + pos + "\" size=\"4\" compressed=\"0\">d.txt</file></group>",
         false,
         "note  \r\n<group name=\"Program\" path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">tail text \r\n"
         "<file pos=\"" + pos + "\" SIZE=\"4\" attr=\"32\">a.txt</file>\r\n"
         "<file pos=\"" + pos + "\" size=\"4\">b c.txt</file>\r\n</group>\r\n"
         "<group path=\"[Install Path]\\Empty\" dirdeletion=\"1\"></group>\r\n"
         "<group path=\"[Install Path]\\Sub\">\r\n<file pos=\"" + pos + "\" size=\"4\" compressed=\"0\">d.txt</file>\r\n"
         "</group>\r\n"},
        {"registry, runs, COM servers and shortcuts", "",
         "<regrootkey hkey=\"$80000001\"><regkey name=\"Software\"><regkey name=\"VarnelScriptCopy\" deletable=\"1\">"
         "<regdata name=\"v\" type=\"1\">value</regdata><regdata name=\"n\" type=\"4\">7</regdata></regkey></regkey>"
         "</regrootkey>\r\n"
         "<run path=\"[Install Path]\" uninstall=\"1\" wait=\"1\">tool.exe<cmd>/x</cmd><cmd>\"a b\"</cmd></run>\r\n"
         "<comsvr uninstall=\"1\">[Install Path]\\server.dll</comsvr>\r\n"
         "<shortcut path=\"[Install Path]\\Menu\" target=\"[Install Path]\\App.exe\">App.lnk</shortcut>",
         false,
         "\r\n<regrootkey hkey=\"$80000001\">\r\n<regkey name=\"Software\">\r\n"
         "<regkey name=\"VarnelScriptCopy\" deletable=\"1\">\r\n<regdata name=\"v\" type=\"1\">value</regdata>\r\n"
         "<regdata name=\"n\" type=\"4\">7</regdata>\r\n</regkey>\r\n</regkey>\r\n</regrootkey>\r\n"
         "<run path=\"[Install Path]\" uninstall=\"1\" wait=\"1\">tool.exe\r\n<cmd>/x</cmd>\r\n<cmd>\"a b\"</cmd>\r\n"
         "</run>\r\n<comsvr uninstall=\"1\">[Install Path]\\server.dll</comsvr>\r\n"
         "<shortcut path=\"[Install Path]\\Menu\" target=\"[Install Path]\\App.exe\">App.lnk</shortcut>\r\n"},
        {"upgrade in place", "<group path=\"[Install Path]\" filedeletion=\"1\"><file pos=\"" + pos +
         "\" size=\"4\">old.txt</file></group>",
         "<group path=\"[Install Path]\" filedeletion=\"1\"><file pos=\"" + pos + "\" size=\"4\">new.txt</file></group>",
         false,
         "\r\n<group path=\"[Install Path]\" filedeletion=\"1\">\r\n<file pos=\"" + pos +
         "\" size=\"4\">new.txt</file>\r\n</group>\r\n"},
        {"failed run", "<group path=\"[Install Path]\"><file pos=\"" + pos + "\" size=\"4\">kept.txt</file></group>",
         "<group path=\"[Install Path]\"><file pos=\"" + pos + "\" size=\"4\">a.txt</file>"
         "<file pos=\"" + pos + "\" size=\"-1\">b.txt</file></group>",
         true,
         "\r\n<group path=\"[Install Path]\">\r\n<file pos=\"" + pos + "\" size=\"4\">kept.txt</file>\r\n</group>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RemoveTree(folder);
        // An entry left by the row before would make the next install an upgrade, and only the
        // rows with a "before" body are meant to have an earlier installation.
        registration.Delete();
        CreateDirectoryA(folder.c_str(), nullptr);
        if (!c.before.empty()) {
            WriteScript(Qiv(root, c.before), blob.Bytes());
            ASSERT_EQ(RunInstall(folder), VarnelTrue) << lib.ErrorStr();
        }
        WriteScript(Qiv(root, c.body), blob.Bytes());
        ASSERT_EQ(RunInstall(folder), c.fails ? VarnelFalse : VarnelTrue) << lib.ErrorStr();
        // For the failing row this compares with the earlier install's script, so the new script
        // may take its place only once the run has succeeded.
        EXPECT_EQ(ReadWholeFile(folder + "\\UnInstall.xml"), rootOut + c.expected + "</qiv>\r\n");
    }
}

// The run reads the groups' files from its script while it runs; a script that is itself the
// uninstall script the run replaces (run again from the installation folder) is read to its end
// first and closed before its successor takes its place.
TEST_F(InstallRun, ScriptThatTheRunReplacesIsReadWhole)
{
    const std::string folder = scratch / "Again";
    CreateDirectoryA(folder.c_str(), nullptr);
    BlobBuilder blob;
    const int32_t text = blob.AddStored("text");
    std::string files;
    // Three hundred elements make the script long, so that much of it is still to be read when the
    // run begins to work on the first files.
    for (int i = 0; i < 300; ++i) files += FileTag(text, 4, "f" + std::to_string(i) + ".txt");
    WriteScript(Qiv("version=\"205\" id=\"VarnelReadWhole\" name=\"Again\" instpathedit=\"1\" uninstall=\"1\"",
                    "<group path=\"[Install Path]\" filedeletion=\"1\">\r\n" + files + "</group>\r\n"),
                blob.Bytes());
    ASSERT_EQ(RunInstall(folder), VarnelTrue) << lib.ErrorStr();
    const std::string uninstallScript = folder + "\\UnInstall.xml";
    // Kept for comparison. The second run starts from this text, and since it is already in the
    // written form and names the same folder, writing it again must give the same bytes.
    const std::string first = ReadWholeFile(uninstallScript);

    VarnelLibrary::messages.clear();
    // The script being read and the script to be written are the same path here. If the file were
    // replaced or removed too early, the remaining elements would be lost; if it were still open,
    // it could stand in the way of the replacement.
    ASSERT_EQ(lib.Install(uninstallScript.c_str(), data.c_str(), folder.c_str()), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(ReadWholeFile(uninstallScript), first);
    EXPECT_EQ(FolderEntries(folder).size(), 302u);  // the files, the script and the library
    ASSERT_EQ(lib.UnInstall(uninstallScript.c_str()), VarnelTrue) << lib.ErrorStr();
    // filedeletion="1" on the group lets the uninstall delete all 300 files, and the script
    // removes itself. The library copy stays, as after any uninstall.
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"Varnel.dll"});
}
