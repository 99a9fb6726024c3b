// pkgbuild check: one case per kind of mistake, each a small project whose findings are
// compared line by line ("line: severity: <element>: message", the project file left out).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "ProjectCheck.h"
#include "TestSupport.h"

namespace {

// The kit's files and a program, all packed by one group in the installation folder, which
// deletes them at uninstall.
const std::string Kit =
    "<group name=\"Kit\" path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">"
    "<file>UnInstall.exe</file><file>Halvern.dll</file><file>Server.dll</file>"
    "<file>Palomet.dll</file><file>License.txt</file><file>app.exe</file></group>";
const std::string Root = "<qiv version=\"205\" id=\"App\" name=\"App 1.0\" instpath=\"[Program Files]\\App\" uninstall=\"1\">";

// A scratch folder with the sources the projects name, and a folder that is no file.
class TSources {
public:
    TSources()
    {
        // The contents are just the names; no finding compared here depends on them. Neither
        // gone.dat nor gone is among them, which the cases about missing sources rely on.
        for (const char* name : {"UnInstall.exe", "Halvern.dll", "Server.dll", "Palomet.dll", "License.txt",
                                 "app.exe", "readme.txt"})
            WriteWholeFile(scratch_ / name, name);
        // Serves two kinds of case: a file element whose source turns out to be a folder, and a
        // group whose source folder is empty. Putting something into it would change the second.
        std::filesystem::create_directory(scratch_ / "folder");
    }
    // The reference is into the scratch folder object, so it must not be kept longer than this
    // TSources.
    const std::string& Path() const { return scratch_.Path(); }

private:
    ScratchFolder scratch_;
};

// Runs the check on markup held in memory and returns its findings in the order reported. The two
// parts that change from run to run are taken out: the project file in front, and the scratch
// folder inside the message. A finding "(folder)\Project.xml:2: error: ... source file
// (folder)\gone.dat not found" comes back as "2: error: ... source file {base}\gone.dat not
// found".
std::vector<std::string> Check(const TSources& sources, const std::string& markup)
{
    // This helper writes no Project.xml, since RunOn is given the text. The path still matters: it
    // appears in the findings, and relative sources are looked up in its folder.
    TProjectCheck check(sources.Path() + "\\Project.xml", "");
    std::vector<std::string> findings;
    for (const TFinding& finding : check.RunOn(markup)) {
        std::string text = FormatFinding(finding);
        // The next line cuts off the file name and its colon by length alone, so this makes sure
        // they are really there. EXPECT does not stop the function: a wrong prefix is reported and
        // the cut text is compared all the same.
        EXPECT_EQ(text.rfind(finding.File + ":", 0), 0u) << text;
        text = text.substr(finding.File.size() + 1);
        // Only the first mention is replaced, which suffices while a finding names at most one
        // path in the scratch folder.
        const size_t base = text.find(sources.Path());
        if (base != std::string::npos) text.replace(base, sources.Path().size(), "{base}");
        findings.push_back(text);
    }
    return findings;
}

struct TCase {
    const char* Title;
    std::string Markup;
    // The complete list in its exact order and wording. An empty list is a claim too: the markup
    // must give neither an error nor a warning.
    std::vector<std::string> Findings;
};

// One scratch folder serves all cases of a call. Nothing is written into it between them, so a
// case does not depend on those before it.
void RunCases(const std::vector<TCase>& cases)
{
    TSources sources;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        // EXPECT lets the remaining cases run after a mismatch, and the markup is printed so that
        // the line numbers can be counted.
        EXPECT_EQ(Check(sources, c.Markup), c.Findings) << c.Markup;
    }
}

}  // namespace

TEST(ProjectCheck, ACompleteProjectHasNoFindings)
{
    // The order keeps the first case clean. Elements that act at uninstall stand before Kit, which
    // deletes the files they need: the run of app.exe and the comsvr with uninstall="1". Elements
    // that act at install stand after Kit, which brings their files: the second comsvr for the
    // same Server.dll, and the license. The Docs group also precedes Kit, because Kit removes
    // [Install Path] only when it is empty. cmd.exe in [System] is not packed and still gives no
    // finding. The second case uses 200, the lowest version accepted.
    RunCases({
        {"every element, in the recommended order",
         Root + "\n"
         "<run uninstall=\"1\" path=\"[Install Path]\">app.exe<cmd>/cleanup</cmd></run>\n"
         "<comsvr uninstall=\"1\">[Install Path]\\Server.dll</comsvr>\n"
         "<group path=\"[Install Path]\\Docs\" filedeletion=\"2\" dirdeletion=\"2\">"
         "<file source=\"readme.txt\" overwrite=\"2\" attr=\"$20\">Readme.txt</file></group>\n" + Kit + "\n"
         "<comsvr>[Install Path]\\Server.dll</comsvr>\n"
         "<license dll=\"[Install Path]\\Palomet.dll\" accept=\"1\" width=\"420\" height=\"320\">[Install Path]\\License.txt</license>\n"
         "<run path=\"[System]\">cmd.exe<cmd>/c</cmd></run>\n"
         "<regrootkey hkey=\"$80000002\"><regkey name=\"Software\"><regkey name=\"App\" deletable=\"1\">"
         "<regdata name=\"a\" type=\"1\" expmacros=\"1\">[Install Path]</regdata>"
         "<regdata name=\"b\" type=\"2\">%PATH%</regdata>"
         "<regdata name=\"c\" type=\"3\">$FFFFFFFF</regdata>"
         "<regdata name=\"d\" type=\"4\">01 ff 2A</regdata></regkey></regkey></regrootkey>\n"
         "</qiv>\n",
         {}},
        {"no uninstaller wanted: no id, name or UnInstall.exe needed",
         "<qiv version=\"200\">\n<group path=\"C:\\App\"><file>readme.txt</file></group>\n</qiv>", {}},
    });
}

// The message depends on what is known at that place: a near name is suggested, a name known
// elsewhere is sent to its parent, and with nothing near the known names are listed. Element names
// are compared with their case, so Group is unknown, while parameter names are not, so PATH
// passes.
TEST(ProjectCheck, UnknownElementsAndParametersAreNamedWithTheNearestKnownName)
{
    RunCases({
        {"misspelt element", Root + Kit + "\n<grop path=\"C:\\x\"></grop>\n</qiv>",
         {"2: error: <grop>: unknown element in <qiv>; did you mean <group>?"}},
        {"British spelling", Root + Kit + "\n<licence dll=\"x\">y</licence>\n</qiv>",
         {"2: error: <licence>: unknown element in <qiv>; did you mean <license>?"}},
        {"element names keep their case", Root + Kit + "\n<Group path=\"C:\\x\"></Group>\n</qiv>",
         {"2: error: <Group>: unknown element in <qiv>; did you mean <group>?"}},
        {"nothing near", Root + Kit + "\n<zzzzzzzzzz></zzzzzzzzzz>\n</qiv>",
         {"2: error: <zzzzzzzzzz>: unknown element in <qiv>; known here: <group>, <regrootkey>, <run>, <comsvr>, <license>, <shortcut>, <envlist>"}},
        {"known element in the wrong place", Root + Kit + "\n<file>x</file>\n</qiv>",
         {"2: error: <file>: not allowed in <qiv>; it belongs in <group>"}},
        {"stranger inside a group", Root + Kit + "\n<group path=\"C:\\x\">\n<File>a</File></group>\n</qiv>",
         {"3: error: <File>: unknown element in <group>; did you mean <file>?"}},
        {"misspelt parameter", Root + Kit + "\n<group path=\"C:\\x\"><file sorce=\"readme.txt\">readme.txt</file></group>\n</qiv>",
         {"2: error: <file>: unknown parameter \"sorce\"; did you mean \"source\"?"}},
        {"parameter of an element that takes none", Root + Kit + "\n<run path=\"[System]\">x.exe<cmd quote=\"1\">a b</cmd></run>\n</qiv>",
         {"2: error: <cmd>: unknown parameter \"quote\"; none is known here"}},
        {"parameter names ignore case", Root + Kit + "\n<group PATH=\"C:\\x\" FileDeletion=\"1\"></group>\n</qiv>", {}},
        {"subtags of an element that takes none", Root + Kit + "\n<comsvr>[Install Path]\\Server.dll\n<cmd>x</cmd></comsvr>\n</qiv>",
         {"3: warning: <cmd>: <comsvr> takes no subtags; this one is ignored"}},
    });
}

// Integers pass two stages: the text must be a number, where $ begins a hexadecimal one, so $CD is
// 205, and the number must then suit its parameter. Where only the low bits count, a larger value
// is a warning that tells what it acts as: 256 is 0x100 and acts as 0, 258 is 0x102 and acts as 2.
// A registry value type keeps 7 bits, so 129, 0x81, acts as 1.
TEST(ProjectCheck, ValuesOutsideTheirKindsAreFound)
{
    const std::string group = "<group path=\"C:\\x\"><file overwrite=\"%\">readme.txt</file></group>";
    // Puts the value under test in place of the template's only percent sign, working on a copy so
    // that the template can be used again. replace returns a reference to the local text, but the
    // lambda's deduced return type is a plain string, so the caller gets a copy of its own.
    auto withOverwrite = [&](const std::string& value) {
        std::string text = group;
        return text.replace(text.find('%'), 1, value);
    };
    // -2147483647 is $80000001 read as a signed 32-bit number: HKEY_CURRENT_USER. Both elements
    // stay open, so each case has to close regkey and regrootkey.
    const std::string key = "<regrootkey hkey=\"-2147483647\"><regkey name=\"k\">";
    // Not every flag is cut to 8 bits: the low 8 bits of 257 are 1, yet a comsvr with
    // uninstall="257" acts in neither run. As it never registers its server, no missing
    // Halvern.dll is reported for it either. One wrong value does not hide the next: the license
    // with width="wide" also gets both warnings about files that are not packed. Types 0 and 9 are
    // both errors, but only the message for 9 adds that nothing is written.
    RunCases({
        {"version not an integer", "<qiv version=\"1.2.0\">\n</qiv>",
         {"1: error: <qiv>: \"version\": '1.2.0' is not a valid integer value"}},
        {"version too old", "<qiv version=\"199\">\n</qiv>",
         {"1: error: <qiv>: version 199 is outside 200 to 205: every run refuses the script"}},
        {"version too new", "<qiv version=\"206\">\n</qiv>",
         {"1: error: <qiv>: version 206 is outside 200 to 205: every run refuses the script"}},
        {"version in hexadecimal", "<qiv version=\"$CD\">\n</qiv>", {}},
        {"version missing", "<qiv>\n</qiv>", {"1: warning: <qiv>: no version given; the package gets 205"}},
        {"instpathedit other", "<qiv version=\"205\" instpathedit=\"3\">\n</qiv>",
         {"1: warning: <qiv>: \"instpathedit\" is 3, which takes the caller's folder unchanged and an empty one when none is given"}},
        {"flag beyond 8 bits", "<qiv version=\"205\" uninstall=\"256\">\n</qiv>",
         {"1: warning: <qiv>: \"uninstall\": only the low 8 bits of 256 count, so it acts as 0"}},
        {"overwrite yes", "<qiv version=\"205\">\n" + withOverwrite("yes") + "\n</qiv>",
         {"2: error: <file>: \"overwrite\": 'yes' is not a valid integer value"}},
        {"overwrite 3", "<qiv version=\"205\">\n" + withOverwrite("3") + "\n</qiv>",
         {"2: error: <file>: \"overwrite\" is 3; it must be 0, 1 or 2"}},
        {"deletion modes", "<qiv version=\"205\">\n<group path=\"C:\\x\" filedeletion=\"3\" dirdeletion=\"258\"></group>\n</qiv>",
         {"2: warning: <group>: \"filedeletion\" is 3, which deletes no file at uninstall",
          "2: warning: <group>: \"dirdeletion\": only the low 8 bits of 258 count, so it acts as 2"}},
        {"hkey no root key", "<qiv version=\"205\">\n<regrootkey hkey=\"1\"></regrootkey>\n</qiv>",
         {"2: error: <regrootkey>: \"hkey\" 1 is no root key; use HKEY_CLASSES_ROOT (HKCR), HKEY_CURRENT_USER "
          "(HKCU), HKEY_LOCAL_MACHINE (HKLM), HKEY_USERS (HKU) or HKEY_CURRENT_CONFIG (HKCC)"}},
        {"hkey misspelt", "<qiv version=\"205\">\n<regrootkey hkey=\"HKLN\"></regrootkey>\n</qiv>",
         {"2: error: <regrootkey>: \"hkey\" HKLN is no root key; use HKEY_CLASSES_ROOT (HKCR), HKEY_CURRENT_USER "
          "(HKCU), HKEY_LOCAL_MACHINE (HKLM), HKEY_USERS (HKU) or HKEY_CURRENT_CONFIG (HKCC)"}},
        {"hkey HKEY_CURRENT_CONFIG", "<qiv version=\"205\">\n<regrootkey hkey=\"$80000005\"></regrootkey>\n</qiv>", {}},
        {"regkey without name", "<qiv version=\"205\">\n<regrootkey hkey=\"$80000001\"><regkey></regkey></regrootkey>\n</qiv>",
         {"2: error: <regkey>: \"name\" is missing: the key's name below the enclosing key"}},
        {"value type 0", "<qiv version=\"205\">\n" + key + "\n<regdata name=\"v\" type=\"0\">x</regdata></regkey></regrootkey>\n</qiv>",
         {"3: error: <regdata>: \"type\" 0 is no registry value type; use 1 (string), 2 (expandable string), 3 (integer) or 4 (binary)"}},
        {"identity values", "<qiv version=\"205\" displayversion=\"2.4.1\" publisher=\"P\" displayicon=\"[Install Path]\\a.exe\" "
                            "url=\"https://example.com\">\n</qiv>", {}},
        {"display version not dotted numbers", "<qiv version=\"205\" displayversion=\"2.4-beta\">\n</qiv>",
         {"1: error: <qiv>: \"displayversion\" '2.4-beta' is not a version of dotted numbers such as 2.4.1: every "
          "install refuses the script"}},
        {"display icon with an unknown macro", "<qiv version=\"205\" displayicon=\"[Icons]\\a.ico\">\n</qiv>",
         {"1: error: <qiv>: \"displayicon\" begins with [Icons], which is not one of the macros [Install Path], "
          "[Program Files], [Windows], [System], [Programs Menu], [Common Programs Menu], [Desktop], [AppData], "
          "[Local AppData], [ProgramData] and [User Programs]"}},
        {"value kept when present", "<qiv version=\"205\">\n" + key + "\n<regdata name=\"v\" type=\"1\" keepexisting=\"1\">x</regdata></regkey></regrootkey>\n</qiv>", {}},
        {"value type 9", "<qiv version=\"205\">\n" + key + "\n<regdata name=\"v\" type=\"9\">x</regdata></regkey></regrootkey>\n</qiv>",
         {"3: error: <regdata>: \"type\" 9 is no registry value type: nothing is written; use 1 (string), "
          "2 (expandable string), 3 (integer) or 4 (binary)"}},
        {"value type beyond 7 bits", "<qiv version=\"205\">\n" + key + "\n<regdata name=\"v\" type=\"129\">x</regdata></regkey></regrootkey>\n</qiv>",
         {"3: warning: <regdata>: \"type\": only the low 7 bits of 129 count, so it acts as 1"}},
        {"value type missing", "<qiv version=\"205\">\n" + key + "\n<regdata name=\"v\">x</regdata></regkey></regrootkey>\n</qiv>",
         {"3: error: <regdata>: \"type\" is missing: 1 string, 2 expandable string, 3 integer, 4 binary"}},
        {"integer value data", "<qiv version=\"205\">\n" + key + "\n<regdata name=\"v\" type=\"3\">ten</regdata></regkey></regrootkey>\n</qiv>",
         {"3: error: <regdata>: the text 'ten' is not a valid integer value"}},
        {"binary value data", "<qiv version=\"205\">\n" + key + "\n<regdata name=\"v\" type=\"4\">01 2</regdata></regkey></regrootkey>\n</qiv>",
         {"3: error: <regdata>: the text must be two-digit hexadecimal numbers separated by single blanks"}},
        {"integer parameter", "<qiv version=\"205\">\n<license dll=\"C:\\P.dll\" width=\"wide\">C:\\L.txt</license>\n</qiv>",
         {"2: error: <license>: \"width\": 'wide' is not a valid integer value",
          "2: warning: <license>: licence plug-in C:\\P.dll is not in the package; make sure it exists on the target machine",
          "2: warning: <license>: licence text C:\\L.txt is not in the package; make sure it exists on the target machine"}},
        {"run in neither run", "<qiv version=\"205\">\n<run uninstall=\"2\" path=\"[System]\">x.exe</run>\n</qiv>",
         {"2: warning: <run>: \"uninstall\" is 2, which runs the program in neither run"}},
        {"comsvr in neither run", "<qiv version=\"205\">\n<comsvr uninstall=\"257\">[System]\\x.dll</comsvr>\n</qiv>",
         {"2: warning: <comsvr>: \"uninstall\" is 257, which registers the server in neither run"}},
        {"unknown macro", "<qiv version=\"205\">\n<group path=\"[Temp]\\x\"></group>\n</qiv>",
         {"2: error: <group>: \"path\" begins with [Temp], which is not one of the macros [Install Path], "
          "[Program Files], [Windows], [System], [Programs Menu], [Common Programs Menu], [Desktop], [AppData], "
          "[Local AppData], [ProgramData] and [User Programs]"}},
        {"known folder macros", "<qiv version=\"205\">\n<group path=\"[ProgramData]\\x\"></group>\n"
         "<group path=\"[user programs]\\x\"></group>\n</qiv>", {}},
        {"macros ignore case", "<qiv version=\"205\">\n<group path=\"[install PATH]\\x\"></group>\n</qiv>", {}},
        {"builder's own parameters", "<qiv version=\"205\">\n<group path=\"C:\\x\"><file pos=\"7\">readme.txt</file></group>\n</qiv>",
         {"2: warning: <file>: \"pos\" is filled in by the builder; the value given is replaced"}},
    });
}

TEST(ProjectCheck, ShortcutsListVariablesAndCommandLines)
{
    // The same HKEY_CURRENT_USER number as above, with both elements left open for the cases to
    // close.
    const std::string key = "<regrootkey hkey=\"-2147483647\"><regkey name=\"Software\\Classes\\x\">";
    // The roots here ask for no uninstaller, so Kit is not needed. The complete shortcut points to
    // an app.exe that no group packs and still gives no finding, unlike a run element in the
    // installation folder. An empty shortcut yields all its mistakes at once, the bad number first
    // and then the three missing parts. With expmacros="All", in whatever case, a macro may stand
    // behind a quotation mark; with "1" it would have to be at the very start of the value.
    RunCases({
        {"complete shortcut", "<qiv version=\"205\">\n<shortcut path=\"[Programs Menu]\\App\" target=\"[Install Path]\\app.exe\" "
         "workdir=\"[Install Path]\" icon=\"[Install Path]\\app.exe\" iconindex=\"1\" description=\"d\">App<cmd>/x</cmd>"
         "</shortcut>\n</qiv>", {}},
        {"shortcut without folder, target and name", "<qiv version=\"205\">\n<shortcut iconindex=\"one\"></shortcut>\n</qiv>",
         {"2: error: <shortcut>: \"iconindex\": 'one' is not a valid integer value",
          "2: error: <shortcut>: \"path\" is missing: the folder of the shortcut, such as [Programs Menu]\\Product",
          "2: error: <shortcut>: \"target\" is missing: the program the shortcut starts",
          "2: error: <shortcut>: the shortcut's name (the element's text) is missing"}},
        {"shortcut with a stranger", "<qiv version=\"205\">\n<shortcut path=\"[Desktop]\" target=\"x.exe\">A\n<cmds></cmds></shortcut>\n</qiv>",
         {"3: error: <cmds>: unknown element in <shortcut>; did you mean <cmd>?"}},
        {"list entry", "<qiv version=\"205\">\n<envlist name=\"PATH\" machine=\"1\">[Install Path]\\bin</envlist>\n</qiv>", {}},
        {"list entry without variable and entry", "<qiv version=\"205\">\n<envlist></envlist>\n</qiv>",
         {"2: error: <envlist>: \"name\" is missing: the variable, such as PATH",
          "2: error: <envlist>: the entry (the element's text) is missing"}},
        {"list entry with unknown macro", "<qiv version=\"205\">\n<envlist name=\"PATH\">[Bin]\\x</envlist>\n</qiv>",
         {"2: error: <envlist>: \"text\" begins with [Bin], which is not one of the macros [Install Path], "
          "[Program Files], [Windows], [System], [Programs Menu], [Common Programs Menu], [Desktop], [AppData], "
          "[Local AppData], [ProgramData] and [User Programs]"}},
        {"every macro in a value", "<qiv version=\"205\">\n" + key +
         "\n<regdata type=\"1\" expmacros=\"All\">\"[Install Path]\\a.exe\" \"%1\"</regdata></regkey></regrootkey>\n</qiv>", {}},
        {"expmacros neither integer nor all", "<qiv version=\"205\">\n" + key +
         "\n<regdata type=\"1\" expmacros=\"any\">x</regdata></regkey></regrootkey>\n</qiv>",
         {"3: error: <regdata>: \"expmacros\": 'any' is neither an integer nor all"}},
    });
}

TEST(ProjectCheck, PackageForOneUserNeedsNoAdministratorRights)
{
    // Ends before the closing bracket of the tag, so that a case can add an instpath; the case
    // must then close the tag.
    const std::string perUser = "<qiv version=\"205\" peruser=\"1\"";
    // Builds the one message all machine-wide places share; what goes between "which" and "needs".
    // For line "4", regrootkey and HKEY_LOCAL_MACHINE it ends in "has no administrator rights,
    // which HKEY_LOCAL_MACHINE needs".
    auto finding = [&](const std::string& line, const std::string& element, const std::string& what) {
        return line + ": error: <" + element + ">: a package for one user (peruser) has no administrator rights, "
               "which " + what + " needs";
    };
    RunCases({
        {"per-user package of the user's own places", perUser + " instpath=\"[User Programs]\\App\">\n"
         "<group path=\"[Install Path]\"></group>\n<shortcut path=\"[Programs Menu]\" target=\"[Install Path]\\a.exe\">A</shortcut>\n"
         "<regrootkey hkey=\"-2147483647\"></regrootkey>\n<envlist name=\"PATH\">[Install Path]</envlist>\n</qiv>", {}},
        {"machine-wide places", perUser + " instpath=\"[Program Files]\\App\">\n"
         "<group path=\"C:\\Windows\\Fonts\"></group>\n<shortcut path=\"[Common Programs Menu]\" target=\"a.exe\">A</shortcut>\n"
         "<regrootkey hkey=\"-2147483646\"></regrootkey>\n<regrootkey hkey=\"$80000000\"></regrootkey>\n"
         "<comsvr uninstall=\"1\">[System]\\x.dll</comsvr>\n<envlist name=\"PATH\" machine=\"1\">x</envlist>\n</qiv>",
         {finding("1", "qiv", "\"instpath\" [Program Files]\\App"),
          finding("2", "group", "\"path\" C:\\Windows\\Fonts"),
          finding("3", "shortcut", "\"path\" [Common Programs Menu]"),
          finding("4", "regrootkey", "HKEY_LOCAL_MACHINE"),
          finding("5", "regrootkey", "HKEY_CLASSES_ROOT (use HKEY_CURRENT_USER\\Software\\Classes)"),
          finding("6", "comsvr", "a COM server registered for the machine"),
          "6: error: <comsvr>: COM plug-in [Install Path]\\Halvern.dll is not in the package",
          "6: warning: <comsvr>: COM server [System]\\x.dll is not in the package; make sure it exists on the target machine",
          finding("7", "envlist", "a system environment variable")}},
        {"same places for every user", "<qiv version=\"205\" peruser=\"256\" instpath=\"[Program Files]\\App\">\n</qiv>",
         {"1: warning: <qiv>: \"peruser\": only the low 8 bits of 256 count, so it acts as 0"}},
    });
}

TEST(ProjectCheck, RequiredParametersSourcesAndTargets)
{
    RunCases({
        {"uninstaller without id and name", "<qiv version=\"205\" uninstall=\"1\">\n" + Kit + "\n</qiv>",
         {"1: error: <qiv>: \"id\" is missing: the key of the uninstall registration",
          "1: error: <qiv>: \"name\" is missing: the name in the list of installed programs"}},
        {"uninstaller not packaged", Root + "\n</qiv>",
         {"1: error: <qiv>: \"uninstall\" is set but no group with path [Install Path] packs UnInstall.exe"}},
        {"uninstaller in another folder", Root + "\n<group path=\"[Install Path]\\bin\"><file>UnInstall.exe</file></group>\n</qiv>",
         {"1: error: <qiv>: \"uninstall\" is set but no group with path [Install Path] packs UnInstall.exe"}},
        {"group without path", "<qiv version=\"205\">\n<group name=\"g\"></group>\n</qiv>",
         {"2: error: <group>: \"path\" is missing: the folder of the group's files"}},
        {"regrootkey without hkey", "<qiv version=\"205\">\n<regrootkey></regrootkey>\n</qiv>",
         {"2: error: <regrootkey>: \"hkey\" is missing: the install fails with \"Can't create registry key\""}},
        {"file without name", "<qiv version=\"205\">\n<group path=\"C:\\x\"><file source=\"readme.txt\"></file></group>\n</qiv>",
         {"2: error: <file>: the file's name (the element's text) is missing"}},
        {"source missing", "<qiv version=\"205\">\n<group path=\"C:\\x\"><file source=\"gone.dat\">a</file></group>\n</qiv>",
         {"2: error: <file>: source file {base}\\gone.dat not found"}},
        {"source a folder", "<qiv version=\"205\">\n<group path=\"C:\\x\">\n<file>folder</file></group>\n</qiv>",
         {"3: error: <file>: source {base}\\folder is not a file"}},
        {"two files, one target", "<qiv version=\"205\">\n<group path=\"[Install Path]\"><file>readme.txt</file></group>\n"
         "<group path=\"[install path]\\\"><file source=\"app.exe\">README.TXT</file></group>\n</qiv>",
         {"3: error: <file>: [install path]\\README.TXT is also written by the <file> on line 2"}},
        {"run and comsvr without their text", "<qiv version=\"205\">\n<run path=\"C:\\x\"> </run>\n<comsvr></comsvr>\n</qiv>",
         {"2: error: <run>: the program's name (the element's text) is missing",
          "3: error: <comsvr>: the server's path (the element's text) is missing",
          "3: error: <comsvr>: COM plug-in [Install Path]\\Halvern.dll is not in the package"}},
        {"license without dll", "<qiv version=\"205\">\n<license>C:\\L.txt</license>\n</qiv>",
         {"2: error: <license>: \"dll\" is missing: the licence dialog plug-in, such as [Install Path]\\Palomet.dll",
          "2: warning: <license>: licence text C:\\L.txt is not in the package; make sure it exists on the target machine"}},
    });
}

// How serious a missing file is depends on its folder. Below [Install Path] the package itself has
// to bring it, so its absence is an error; in a folder such as [System] it may already be on the
// target machine, so it is a warning.
TEST(ProjectCheck, PlugInsAndServersMustBePackaged)
{
    // Packs UnInstall.exe, which Root demands, and the server, so that Halvern.dll is the only
    // thing missing. The other cases use Kit, which has all three.
    const std::string group = "<group path=\"[Install Path]\"><file>UnInstall.exe</file><file>Server.dll</file></group>";
    RunCases({
        {"no Halvern.dll", Root + group + "\n<comsvr>[Install Path]\\Server.dll</comsvr>\n</qiv>",
         {"2: error: <comsvr>: COM plug-in [Install Path]\\Halvern.dll is not in the package"}},
        {"server not packaged", Root + Kit + "\n<comsvr>[Install Path]\\Other.dll</comsvr>\n</qiv>",
         {"2: error: <comsvr>: COM server [Install Path]\\Other.dll is not in the package"}},
        {"server of the system", Root + Kit + "\n<comsvr>[System]\\shared.dll</comsvr>\n</qiv>",
         {"2: warning: <comsvr>: COM server [System]\\shared.dll is not in the package; make sure it exists on the target machine"}},
        {"licence plug-in not packaged", Root + Kit + "\n<license dll=\"[Install Path]\\Licence.dll\">[Install Path]\\License.txt</license>\n</qiv>",
         {"2: error: <license>: licence plug-in [Install Path]\\Licence.dll is not in the package"}},
    });
}

// The engine carries out the elements in document order in both runs: what an element needs
// must be installed by a group before it, and at uninstall no group before it may delete it.
TEST(ProjectCheck, OrderHazardsAtInstallAndUninstall)
{
    const std::string later = "at uninstall it comes after the <group> on line 1, which deletes ";
    RunCases({
        {"comsvr unregistered after the files are deleted",
         Root + Kit + "\n<comsvr uninstall=\"1\">[Install Path]\\Server.dll</comsvr>\n</qiv>",
         {"2: error: <comsvr>: " + later + "[Install Path]\\Halvern.dll before it is needed; put it before that group",
          "2: error: <comsvr>: " + later + "[Install Path]\\Server.dll before it is needed; put it before that group"}},
        {"uninstall-time run after its program is deleted",
         Root + Kit + "\n<run uninstall=\"1\" path=\"[Install Path]\">app.exe<cmd>/x</cmd></run>\n</qiv>",
         {"2: error: <run>: " + later + "[Install Path]\\app.exe before it is needed; put it before that group"}},
        {"deleted with the whole folder",
         Root + "\n<group path=\"[Install Path]\" dirdeletion=\"2\"><file>UnInstall.exe</file></group>\n"
         "<group path=\"[Install Path]\\bin\"><file>app.exe</file></group>\n"
         "<run uninstall=\"1\" path=\"[Install Path]\\bin\">app.exe</run>\n</qiv>",
         {"4: error: <run>: at uninstall it comes after the <group> on line 2, which deletes "
          "[Install Path]\\bin\\app.exe before it is needed; put it before that group"}},
        {"a group that deletes nothing is harmless",
         Root + "\n<group path=\"[Install Path]\"><file>UnInstall.exe</file><file>app.exe</file></group>\n"
         "<run uninstall=\"1\" path=\"[Install Path]\">app.exe</run>\n</qiv>", {}},
        {"comsvr registered before its files are installed",
         Root + "\n<comsvr>[Install Path]\\Server.dll</comsvr>\n" + Kit + "\n</qiv>",
         {"2: error: <comsvr>: comes before the <group> on line 3 that installs [Install Path]\\Halvern.dll, which it needs",
          "2: error: <comsvr>: comes before the <group> on line 3 that installs [Install Path]\\Server.dll, which it needs"}},
        {"licence shown before its files are installed",
         Root + "\n<license dll=\"[Install Path]\\Palomet.dll\">[Install Path]\\License.txt</license>\n" + Kit + "\n</qiv>",
         {"2: error: <license>: comes before the <group> on line 3 that installs [Install Path]\\Palomet.dll, which it needs",
          "2: error: <license>: comes before the <group> on line 3 that installs [Install Path]\\License.txt, which it needs"}},
        {"install-time run before its program is installed",
         Root + "\n<run path=\"[Install Path]\">app.exe</run>\n" + Kit + "\n</qiv>",
         {"2: error: <run>: comes before the <group> on line 3 that installs [Install Path]\\app.exe, which it needs"}},
    });
}

// What the engine refuses or cannot finish, found at build time: paths that are not full after
// their macros, file names that leave their folder, wide deletions of system folders, shared
// registry keys marked deletable, programs no group packs, and folders that stay at uninstall.
TEST(ProjectCheck, TrapsTheEngineRefusesOrCannotFinish)
{
    // Concerns mode 2, which deletes all contents. [Install Path]\.. is resolved before it is
    // judged: Root installs into [Program Files]\App, so this means [Program Files]. AppData
    // itself is refused, while a product's folder below it, AppData\Roaming\Gizmo, may go whole.
    const std::string wide = "the uninstall refuses to delete all contents of a drive, share or system folder";
    // CLSID is shared, but a single class such as {1} below it is the product's own and may be
    // deletable. A key written as one name with backslashes is judged like nested ones, as
    // Software\Classes\Interface shows.
    const std::string kept = ", which every product shares: the uninstall keeps it";
    // Expected only where the path begins with a variable: %ProgramData%\Gizmo gets this advice,
    // the plainly relative Gizmo does not. A variable further inside a full path is a mere
    // warning.
    const std::string hint = "; environment variables such as %ProgramData% are not expanded: begin with a macro such "
                             "as [Program Files] or [Install Path]";
    // C:License.txt names a drive but has no backslash after it, so it is not a full path. A
    // relative path can earn a second finding for the same file, first that the engine refuses it
    // and then that it is not packed. Programs missing from the installation folder are errors in
    // both runs, with different results: the uninstall skips them, the install fails. Docs\Old
    // comes after the groups of both folders above it and is warned about once for each; the Keep
    // group removes no folder at uninstall and gets no warning.
    RunCases({
        {"an environment variable as the group folder",
         Root + Kit + "\n<group path=\"%ProgramData%\\Gizmo\"><file>readme.txt</file></group>\n</qiv>",
         {"2: error: <group>: group folder %ProgramData%\\Gizmo is not a full path after its macros are expanded: "
          "the engine refuses it" + hint}},
        {"relative paths of every element",
         Root + Kit + "\n<group path=\"Gizmo\"></group>\n<run path=\"bin\">setup.exe</run>\n<run>tool.exe</run>\n"
         "<comsvr>srv.dll</comsvr>\n<license dll=\"Palomet.dll\">C:License.txt</license>\n</qiv>",
         {"2: error: <group>: group folder Gizmo is not a full path after its macros are expanded: the engine refuses it",
          "3: error: <run>: program bin\\setup.exe is not a full path after its macros are expanded: the engine refuses it",
          "4: error: <run>: program tool.exe is not a full path after its macros are expanded: the engine refuses it",
          "5: error: <comsvr>: COM server srv.dll is not a full path after its macros are expanded: the engine refuses it",
          "5: warning: <comsvr>: COM server srv.dll is not in the package; make sure it exists on the target machine",
          "6: error: <license>: licence plug-in Palomet.dll is not a full path after its macros are expanded: the engine refuses it",
          "6: error: <license>: licence text C:License.txt is not a full path after its macros are expanded: the engine refuses it",
          "6: warning: <license>: licence plug-in Palomet.dll is not in the package; make sure it exists on the target machine",
          "6: warning: <license>: licence text C:License.txt is not in the package; make sure it exists on the target machine"}},
        {"a variable inside a full path",
         Root + Kit + "\n<group path=\"C:\\%USERNAME%\\Gizmo\"></group>\n</qiv>",
         {"2: warning: <group>: group folder C:\\%USERNAME%\\Gizmo holds %USERNAME%, which is not expanded: the text is used as it stands"}},
        {"file names that leave their folder",
         Root + Kit + "\n<group path=\"[Install Path]\">\n<file source=\"readme.txt\">..\\esc.txt</file>\n"
         "<file source=\"readme.txt\">..</file>\n<file source=\"readme.txt\">. .</file>\n</group>\n</qiv>",
         {"3: error: <file>: the file's name ..\\esc.txt holds a folder, which the install does not create; "
          "give the group the path of that folder and the file its name alone",
          "4: error: <file>: the file's name \"..\" is only dots and blanks, which names the group's folder or its "
          "parent: the engine refuses it",
          "5: error: <file>: the file's name \". .\" is only dots and blanks, which names the group's folder or its "
          "parent: the engine refuses it"}},
        {"wide deletions the engine refuses",
         Root + Kit + "\n<group path=\"[Program Files]\" dirdeletion=\"2\"></group>\n"
         "<group path=\"[Windows]\\Temp\" filedeletion=\"2\"></group>\n"
         "<group path=\"C:\\Users\\Someone\\AppData\" filedeletion=\"2\" dirdeletion=\"2\"></group>\n"
         "<group path=\"[Install Path]\\..\" dirdeletion=\"2\"></group>\n"
         "<group path=\"D:\\\" filedeletion=\"2\"></group>\n</qiv>",
         {"2: warning: <group>: \"dirdeletion\" 2 on [Program Files]: " + wide,
          "3: warning: <group>: \"filedeletion\" 2 on [Windows]\\Temp: " + wide,
          "4: warning: <group>: \"filedeletion\" 2 on C:\\Users\\Someone\\AppData: " + wide,
          "4: warning: <group>: \"dirdeletion\" 2 on C:\\Users\\Someone\\AppData: " + wide,
          "5: warning: <group>: \"dirdeletion\" 2 on [Install Path]\\..: " + wide,
          "6: warning: <group>: \"filedeletion\" 2 on D:\\: " + wide}},
        {"the product's own folders may go whole",
         Root + Kit + "\n<group path=\"[Program Files]\\Gizmo\" dirdeletion=\"2\"></group>\n"
         "<group path=\"C:\\Users\\Someone\\AppData\\Roaming\\Gizmo\" dirdeletion=\"2\"></group>\n</qiv>", {}},
        {"shared registry keys marked deletable",
         Root + Kit + "\n<regrootkey hkey=\"-2147483648\">\n<regkey name=\"CLSID\" deletable=\"1\">\n"
         "<regkey name=\"{0}\"></regkey></regkey>\n<regkey name=\".txt\" deletable=\"1\"></regkey>\n"
         "<regkey name=\"CLSID\"><regkey name=\"{1}\" deletable=\"1\"></regkey></regkey></regrootkey>\n"
         "<regrootkey hkey=\"-2147483646\"><regkey name=\"System\"><regkey name=\"Gizmo\" deletable=\"1\">"
         "</regkey></regkey>\n<regkey name=\"Software\\Classes\\Interface\" deletable=\"1\"></regkey></regrootkey>\n</qiv>",
         {"3: warning: <regkey>: \"deletable\" on \\CLSID" + kept,
          "5: warning: <regkey>: \"deletable\" on \\.txt" + kept,
          "7: warning: <regkey>: \"deletable\" on \\System\\Gizmo" + kept,
          "8: warning: <regkey>: \"deletable\" on \\Software\\Classes\\Interface" + kept}},
        {"programs in the installation folder that no group packs",
         Root + Kit + "\n<run uninstall=\"1\" path=\"[Install Path]\">cleanup.exe</run>\n"
         "<run path=\"[Install Path]\">setup.exe</run>\n</qiv>",
         {"2: error: <run>: program [Install Path]\\cleanup.exe is not in the package: the uninstall skips it with a warning",
          "3: error: <run>: program [Install Path]\\setup.exe is not in the package: the install fails"}},
        {"a child folder's group after its parent's, removed when empty",
         Root + "\n<group path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\"><file>UnInstall.exe</file></group>\n"
         "<group path=\"[Install Path]\\Docs\" filedeletion=\"1\" dirdeletion=\"1\"><file>readme.txt</file></group>\n"
         "<group path=\"[Install Path]\\Docs\\Old\" dirdeletion=\"1\"></group>\n"
         "<group path=\"[Install Path]\\Keep\"><file>app.exe</file></group>\n</qiv>",
         {"3: warning: <group>: at uninstall it comes after the <group> on line 2, which removes [Install Path] only "
          "when it is empty, so that folder stays; put this group before that one",
          "4: warning: <group>: at uninstall it comes after the <group> on line 2, which removes [Install Path] only "
          "when it is empty, so that folder stays; put this group before that one",
          "4: warning: <group>: at uninstall it comes after the <group> on line 3, which removes [Install Path]\\Docs only "
          "when it is empty, so that folder stays; put this group before that one"}},
        {"children first: no finding",
         Root + "\n<group path=\"[Install Path]\\Docs\" filedeletion=\"1\" dirdeletion=\"1\"><file>readme.txt</file></group>\n"
         "<group path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\"><file>UnInstall.exe</file></group>\n</qiv>",
         {}},
    });
}

// Mistakes that pass for well formed and whose values are valid one by one, but on which the
// install or the uninstall trips, or which it carries out other than they read.
TEST(ProjectCheck, MistakesTheEngineWouldTripOn)
{
    const std::string key = "<regrootkey hkey=\"HKCU\"><regkey name=\"k\">";
    // The %s is only a mark that the lambda below replaces; no printf formatting takes place.
    const std::string macroLate = ": the macro %s is not at the start, so it is written as it stands; a macro is "
                                  "replaced only at the very start of a value";
    // Puts the place in front and the macro at the mark: "the text" and [Windows] give "the text:
    // the macro [Windows] is not at the start, ...". The macro is passed as the case spells it,
    // since the message repeats that spelling.
    auto late = [&](const std::string& what, const std::string& macro) {
        std::string text = what + macroLate;
        return text.replace(text.find("%s"), 2, macro);
    };
    // D:[install path] has two mistakes: the macro is late, and without a backslash after D: the
    // path is not full. C:\[Program Files]\App is full as it stands and gets only the first. The
    // text Home=[Install Path] is an error with expmacros="1" and fine without, because a value
    // that is not expanded may hold brackets. instpathedit="5" is an error here because uninstall
    // is set; without an uninstaller a value beyond the known ones is only warned about. Root keys
    // may be given by long or short name, in either case.
    RunCases({
        {"a folder in a file's name", "<qiv version=\"205\">\n<group path=\"[Install Path]\">"
         "<file source=\"readme.txt\">docs\\index.html</file></group>\n</qiv>",
         {"2: error: <file>: the file's name docs\\index.html holds a folder, which the install does not create; "
          "give the group the path of that folder and the file its name alone"}},
        {"a forward slash is a folder too", "<qiv version=\"205\">\n<group path=\"C:\\x\">"
         "<file source=\"readme.txt\">docs/index.html</file></group>\n</qiv>",
         {"2: error: <file>: the file's name docs/index.html holds a folder, which the install does not create; "
          "give the group the path of that folder and the file its name alone"}},
        {"an id with a backslash", "<qiv version=\"205\" id=\"Acme\\Viewer\" name=\"V\" uninstall=\"1\">" + Kit + "\n</qiv>",
         {"1: error: <qiv>: \"id\" holds a backslash: the entry would be nested out of sight in the list of "
          "installed programs; use letters, digits, dots and dashes"}},
        {"a macro inside a folder", "<qiv version=\"205\" instpath=\"C:\\[Program Files]\\App\">\n</qiv>",
         {"1: error: <qiv>: " + late("\"instpath\"", "[Program Files]")}},
        {"a macro inside a group's path", "<qiv version=\"205\">\n<group path=\"D:[install path]\"></group>\n</qiv>",
         {"2: error: <group>: " + late("\"path\"", "[install path]"),
          "2: error: <group>: group folder D:[install path] is not a full path after its macros are expanded: the "
          "engine refuses it"}},
        {"a macro inside an argument", "<qiv version=\"205\">\n<run path=\"[System]\">cmd.exe<cmd>/d=[Windows]</cmd></run>\n</qiv>",
         {"2: error: <cmd>: " + late("the text", "[Windows]")}},
        {"a macro inside an expanded value", "<qiv version=\"205\">\n" + key +
         "<regdata name=\"v\" type=\"1\" expmacros=\"1\">Home=[Install Path]</regdata></regkey></regrootkey>\n</qiv>",
         {"2: error: <regdata>: " + late("the text", "[Install Path]")}},
        {"a value that is not expanded may hold anything", "<qiv version=\"205\">\n" + key +
         "<regdata name=\"v\" type=\"1\">Home=[Install Path]</regdata></regkey></regrootkey>\n</qiv>", {}},
        {"value type 7 (a multi-string to Windows) writes nothing", "<qiv version=\"205\">\n" + key +
         "<regdata name=\"v\" type=\"7\">a</regdata></regkey></regrootkey>\n</qiv>",
         {"2: error: <regdata>: \"type\" 7 is no registry value type: nothing is written; use 1 (string), "
          "2 (expandable string), 3 (integer) or 4 (binary)"}},
        {"no folder chosen for an uninstaller", "<qiv version=\"205\" id=\"App\" name=\"App\" instpathedit=\"5\" uninstall=\"1\">" +
         Kit + "\n</qiv>",
         {"1: error: <qiv>: \"instpathedit\" is 5 and \"uninstall\" is set: without a folder on the command line "
          "the install fails (\"The installation folder must be a full path\"); use 0, 1 or 2"}},
        {"root keys by name", "<qiv version=\"205\">\n"
         "<regrootkey hkey=\"HKEY_CLASSES_ROOT\"><regkey name=\"a\"></regkey></regrootkey>\n"
         "<regrootkey hkey=\"hkcu\"><regkey name=\"a\"></regkey></regrootkey>\n"
         "<regrootkey hkey=\"HKLM\"><regkey name=\"a\"></regkey></regrootkey>\n"
         "<regrootkey hkey=\"HKEY_USERS\"><regkey name=\"a\"></regkey></regrootkey>\n"
         "<regrootkey hkey=\"HKCC\"><regkey name=\"a\"></regkey></regrootkey>\n</qiv>", {}},
    });
}

// What is not part of the markup is named where it stands, rather than where the reader
// finally stumbles over it.
TEST(ProjectCheck, ConstructsOutsideTheMarkupAreNamedWhereTheyStand)
{
    RunCases({
        {"an empty-element tag", "<qiv version=\"205\">\n<group path=\"C:\\x\">\n<file source=\"readme.txt\"/>\n</group>\n</qiv>",
         {"3: error: <file>: an empty-element tag <file .../> is not part of the script's markup; write <file ...></file>"}},
        {"a slash inside a value is no empty-element tag",
         "<qiv version=\"205\">\n<group path=\"C:\\x/\"><file source=\"readme.txt\">a</file></group>\n</qiv>", {}},
        {"a comment", "<qiv version=\"205\">\n\n<!-- the files\n -->\n</qiv>",
         {"3: error: a comment <!-- --> is not part of the script's markup; remove it"}},
        {"a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<qiv version=\"205\">\n</qiv>",
         {"1: error: a declaration <?...?> is not part of the script's markup; remove it (a UTF-8 project needs none)"}},
        {"a document type", "<!DOCTYPE qiv>\n<qiv version=\"205\">\n</qiv>",
         {"1: error: <!DOCTYPE ...> is not part of the script's markup; remove it"}},
        {"each one", "<qiv version=\"205\">\n<!-- a -->\n<group path=\"C:\\x\"><file source=\"readme.txt\" /></group>\n</qiv>",
         {"2: error: a comment <!-- --> is not part of the script's markup; remove it",
          "3: error: <file>: an empty-element tag <file .../> is not part of the script's markup; write <file ...></file>"}},
        {"a byte-order mark", "\xEF\xBB\xBF<qiv version=\"205\">\n</qiv>", {}},
        {"UTF-16", "\xFF\xFE<\0q\0", {"1: error: the project is UTF-16 text; save it as UTF-8 or in the ANSI code page"}},
    });
}

// A UTF-8 project is converted into the script's code page; what the code page cannot hold is
// refused with its line. A group's source folder must be there.
TEST(ProjectCheck, TextsAndFoldersTheBuilderCannotPackage)
{
    // The ending for projects that name no code page, where 1252 is expected. The case with
    // codepage="1250" spells out its own message.
    const std::string noPlace = " has no place in code page 1252, the script's ANSI code page; leave it out or name "
                                "another code page in the root's \"codepage\"";
    RunCases({
        {"a character outside the code page", "<qiv version=\"205\" name=\"M\xC3\xBCller\">\n"
         "<group path=\"[Install Path]\\\xC5\xA6\"></group>\n</qiv>",
         {"2: error: <group>: \"path\": the character '\xC5\xA6' (U+0166)" + noPlace}},
        {"in a text", "<qiv version=\"205\">\n<run path=\"[System]\">\n\xE4\xB8\xAD.exe</run>\n</qiv>",
         {"2: error: <run>: the text: the character '\xE4\xB8\xAD' (U+4E2D)" + noPlace}},
        {"the code page named", "<qiv version=\"205\" codepage=\"1250\">\n<group path=\"[Install Path]\\\xC5\xA6\"></group>\n</qiv>",
         {"2: error: <group>: \"path\": the character '\xC5\xA6' (U+0166) has no place in code page 1250, the "
          "script's ANSI code page; leave it out or name another code page in the root's \"codepage\""}},
        {"a code page the builder knows", "<qiv version=\"205\" codepage=\"1250\">\n<group path=\"[Install Path]\\\xC5\x81\"></group>\n</qiv>", {}},
        {"one it does not know", "<qiv version=\"205\" codepage=\"437\">\n</qiv>",
         {"1: error: <qiv>: \"codepage\" 437 is not a code page the builder knows; use 1250, 1251 or 1252"}},
        {"a source folder missing", "<qiv version=\"205\">\n<group path=\"C:\\x\" source=\"gone\"></group>\n</qiv>",
         {"2: error: <group>: source folder {base}\\gone not found"}},
        {"a source folder that is a file", "<qiv version=\"205\">\n<group path=\"C:\\x\" source=\"readme.txt\"></group>\n</qiv>",
         {"2: error: <group>: source {base}\\readme.txt is not a folder"}},
        {"a misspelt pattern parameter", "<qiv version=\"205\">\n<group path=\"C:\\x\" source=\"folder\" exlude=\"*.pdb\"></group>\n</qiv>",
         {"2: error: <group>: unknown parameter \"exlude\"; did you mean \"exclude\"?"}},
        {"patterns without a folder", "<qiv version=\"205\">\n<group path=\"C:\\x\" exclude=\"*.pdb\"></group>\n</qiv>",
         {"2: warning: <group>: \"exclude\" acts only with \"source\", the folder to pack; it is ignored"}},
        {"an empty source folder", "<qiv version=\"205\">\n<group path=\"C:\\x\" source=\"folder\" include=\"*.txt\"></group>\n</qiv>", {}},
    });
}

TEST(ProjectCheck, MarkupErrorsNameTheirLine)
{
    RunCases({
        {"an element not closed", "<qiv version=\"205\">\n<group path=\"C:\\x\">\n<file>a</file>\n</qiv>",
         {"2: error: <group>: not closed: </qiv> on line 4 comes first; write </group> before it"}},
        {"a closing tag misspelt", "<qiv version=\"205\">\n<group path=\"C:\\x\">\n</grop>\n</qiv>",
         {"3: error: </grop> closes no open element; the one open is <group> on line 2"}},
        {"the end comes first", "<qiv version=\"205\">\n<group path=\"C:\\x\"></group>\n",
         {"1: error: <qiv>: not closed: the file ends first; write </qiv>"}},
        {"what follows the root is not read", "<qiv version=\"205\">\n</qiv>\n<group>", {}},
        {"unquoted value", "<qiv\n version=205>\n</qiv>",
         {"2: error: Parameter values must be enclosed in double quotes"}},
        {"wrong root", "<project>\n</project>", {"1: error: XML Error: Tag <qiv> expected"}},
    });
}

TEST(ProjectCheck, AProjectFileThatCannotBeReadIsOneError)
{
    TSources sources;
    // Run opens the project file itself, unlike RunOn, which gets the text. The file does not
    // exist, and this must come back as an ordinary finding rather than as an exception.
    const std::vector<TFinding> findings = TProjectCheck(sources.Path() + "\\none.xml", "").Run();
    // ASSERT, because findings[0] is read below and must exist.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(TProjectCheck::CountErrors(findings), 1);
    EXPECT_NE(findings[0].Message.find("none.xml"), std::string::npos) << findings[0].Message;
}

// pkgbuild runs the check on its own and before every build: an error stops the build before
// anything is written, a warning does not.
TEST(ProjectCheck, PkgbuildCheckAndBuildExitCodes)
{
    TSources sources;
    const std::string pkgbuild = Quoted(TestProgramFolder() + "\\pkgbuild.exe");
    const std::string stub = Quoted(TestProgramFolder() + "\\builder_stub.exe");
    const std::string library = Quoted(TestProgramFolder() + "\\Varnel.dll");
    // One exit code is expected of both commands, since build runs the same check first.
    struct Case { const char* title; std::string project; uint32_t exitCode; };
    // The second project has no version, which is a warning, and must still be built with exit
    // code 0. The third has a misspelt group element, an error, and must leave no package.
    const std::vector<Case> cases = {
        {"clean", "<qiv version=\"205\"><group path=\"[Install Path]\"><file>readme.txt</file></group></qiv>", 0},
        {"a warning only", "<qiv><group path=\"[Install Path]\"><file>readme.txt</file></group></qiv>", 0},
        {"an error", "<qiv version=\"205\"><grop path=\"[Install Path]\"></grop></qiv>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string project = sources.Path() + "\\Project.xml";
        const std::string package = sources.Path() + "\\Package.exe";
        // Here the project has to be a real file, because another process reads it.
        WriteWholeFile(project, c.project);
        // Takes away the package of the case before, which would otherwise stand in for one built
        // by mistake in the error case. When there is none, remove just returns false.
        std::filesystem::remove(package);
        EXPECT_EQ(RunProgram(pkgbuild + " check " + Quoted(project)).ExitCode, c.exitCode);
        EXPECT_EQ(RunProgram(pkgbuild + " build " + Quoted(project) + " --stub " + stub + " --library " + library +
                             " --out " + Quoted(package))
                      .ExitCode,
                  c.exitCode);
        // Holds in both directions: exit code 0 must come with a package, any other without one.
        EXPECT_EQ(FileExists(package), c.exitCode == 0);
    }
}
