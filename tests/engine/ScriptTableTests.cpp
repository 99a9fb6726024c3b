// The engine and `pkgbuild check` read one vocabulary: a table of scripts, each carried out by
// the real library (an install, then an uninstall of the same script) and read by the check,
// which must find an error exactly where a run fails and none where both runs succeed. The few
// failures that only a run can find, and the few traps the check refuses although a run
// carries them out, are listed below, each with its reason.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "ProjectCheck.h"
#include "RegistryReading.h"
#include "ScriptFixture.h"
#include "ScriptSchema.h"

namespace {

const char* const TestKey = "Software\\VarnelScriptTable";

struct TScriptCase {
    const char* Title;
    std::string Body;  // the root's subtags
    std::string RootParameters = "";
    std::string Blob = "";
};

// Failures that depend on the machine or the data blob, which the check does not see.
const std::set<std::string> RuntimeOnly = {
    "member past the end of the blob",  // the check reads the project, before any blob exists
};

// Scripts the runs carry out although the check refuses them: each is a mistake that a run
// would not notice.
const std::set<std::string> CheckOnly = {
    "unknown parameter",    // a misspelt parameter would lose its meaning without a word
    "hkey no root key, no keys",  // nothing to write yet, but any key added later fails
    "value type 9 writes nothing",  // a value that is silently never written
};

const std::string Key = "<regrootkey hkey=\"-2147483647\"><regkey name=\"Software\\VarnelScriptTable\" deletable=\"1\">";
const std::string EndKey = "</regkey></regrootkey>\r\n";

std::vector<TScriptCase> Cases()
{
    const std::string group = "<group path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">";
    return {
        {"nothing to do", ""},
        {"a file", group + "<file pos=\"0\" size=\"3\">a.txt</file></group>\r\n", "", "abc"},
        {"member past the end of the blob", group + "<file pos=\"0\" size=\"9\">a.txt</file></group>\r\n", "", "abc"},
        {"version 199", "", "version=\"199\""},
        {"version 206", "", "version=\"206\""},
        {"version $CD", "", "version=\"$CD\""},
        {"version not an integer", "", "version=\"new\""},
        {"element name in another case", "<Group path=\"[Install Path]\"></Group>\r\n"},
        {"unknown element", "<folder path=\"[Install Path]\"></folder>\r\n"},
        {"file in the root", "<file>a.txt</file>\r\n"},
        {"regkey in a group", "<group path=\"[Install Path]\"><regkey name=\"x\"></regkey></group>\r\n"},
        {"regdata in a regrootkey",
         "<regrootkey hkey=\"-2147483647\"><regdata name=\"v\" type=\"1\">x</regdata></regrootkey>\r\n"},
        {"cmd in the root", "<cmd>x</cmd>\r\n"},
        {"unknown parameter", "<group path=\"[Install Path]\" colour=\"red\"></group>\r\n"},
        {"parameter name in another case", "<group PATH=\"[Install Path]\" FileDeletion=\"2\"></group>\r\n"},
        {"group without path", "<group name=\"G\"></group>\r\n"},
        {"unknown macro", "<group path=\"[Nowhere]\\x\"></group>\r\n"},
        {"macro in another case", "<group path=\"[install path]\\Sub\" dirdeletion=\"1\"></group>\r\n"},
        {"filedeletion not an integer", "<group path=\"[Install Path]\" filedeletion=\"all\"></group>\r\n"},
        {"filedeletion 3", "<group path=\"[Install Path]\" filedeletion=\"3\"></group>\r\n"},
        {"overwrite 3", group + "<file pos=\"0\" size=\"3\" overwrite=\"3\">a.txt</file></group>\r\n", "", "abc"},
        {"overwrite 258", group + "<file pos=\"0\" size=\"3\" overwrite=\"258\">a.txt</file></group>\r\n", "", "abc"},
        {"attr not an integer", group + "<file pos=\"0\" size=\"3\" attr=\"archive\">a.txt</file></group>\r\n", "",
         "abc"},
        {"keys and values", Key + "<regdata name=\"s\" type=\"1\">x</regdata><regdata name=\"n\" type=\"3\">$10</regdata>"
                                  "<regdata name=\"b\" type=\"4\">01 FF</regdata><regkey name=\"Sub\"></regkey>" + EndKey},
        {"value type 0", Key + "<regdata name=\"v\" type=\"0\">x</regdata>" + EndKey},
        {"value type absent", Key + "<regdata name=\"v\">x</regdata>" + EndKey},
        {"value type 9 writes nothing", Key + "<regdata name=\"v\" type=\"9\">x</regdata>" + EndKey},
        {"integer value not an integer", Key + "<regdata name=\"v\" type=\"3\">ten</regdata>" + EndKey},
        {"binary value malformed", Key + "<regdata name=\"v\" type=\"4\">1 FF</regdata>" + EndKey},
        {"regkey without name", Key + "<regkey><regdata name=\"v\" type=\"1\">x</regdata></regkey>" + EndKey},
        {"deletable not an integer",
         "<regrootkey hkey=\"-2147483647\"><regkey name=\"Software\\VarnelScriptTable\" deletable=\"yes\">" + EndKey},
        // A root key's name is the project file's (the builder writes its number), so only a name
        // that is none fails both.
        {"hkey not an integer", "<regrootkey hkey=\"HKLN\"><regkey name=\"Software\\VarnelScriptTable\">" + EndKey},
        {"hkey no root key", "<regrootkey hkey=\"1\"><regkey name=\"Software\\VarnelScriptTable\">" + EndKey},
        {"hkey no root key, no keys", "<regrootkey hkey=\"1\"></regrootkey>\r\n"},
        {"HKEY_CURRENT_CONFIG",
         "<regrootkey hkey=\"$80000005\"><regkey name=\"Software\\VarnelScriptTable\" deletable=\"1\">" + EndKey},
        {"run in neither run", "<run uninstall=\"2\">nothing.exe</run>\r\n"},
        {"run at uninstall not a full path", "<run uninstall=\"1\">nothing.exe</run>\r\n"},
        {"run at install not a full path", "<run>nothing.exe</run>\r\n"},
        {"value with every macro expanded",
         Key + "<regdata name=\"v\" type=\"1\" expmacros=\"all\">at [Install Path]</regdata>" + EndKey},
        {"expmacros neither integer nor all", Key + "<regdata name=\"v\" type=\"1\" expmacros=\"some\">x</regdata>" + EndKey},
        {"shortcut", "<shortcut path=\"[Install Path]\\Links\" target=\"[Install Path]\\a.txt\">A<cmd>/x</cmd></shortcut>\r\n"},
        {"shortcut without target", "<shortcut path=\"[Install Path]\\Links\">A</shortcut>\r\n"},
        {"shortcut without folder", "<shortcut target=\"[Install Path]\\a.txt\">A</shortcut>\r\n"},
        {"shortcut without name", "<shortcut path=\"[Install Path]\\Links\" target=\"[Install Path]\\a.txt\"></shortcut>\r\n"},
        {"list entry", "<envlist name=\"VARNEL_SCRIPT_TABLE\">[Install Path]\\bin</envlist>\r\n"},
        {"list entry without variable", "<envlist>[Install Path]\\bin</envlist>\r\n"},
        {"list entry without text", "<envlist name=\"VARNEL_SCRIPT_TABLE\"></envlist>\r\n"},
        {"run uninstall not an integer", "<run uninstall=\"later\">nothing.exe</run>\r\n"},
        {"cmd with an unknown macro", "<run>nothing.exe<cmd>[Nowhere]\\x</cmd></run>\r\n"},
        {"comsvr in neither run", "<comsvr uninstall=\"2\">[Install Path]\\Server.dll</comsvr>\r\n"},
        {"comsvr uninstall not an integer", "<comsvr uninstall=\"x\">[Install Path]\\Server.dll</comsvr>\r\n"},
        {"license width not an integer", "<license dll=\"[Install Path]\\Palomet.dll\" width=\"wide\">[Install Path]\\"
                                         "License.txt</license>\r\n"},
    };
}

// Runs the case's script as an install and then, when that succeeded, as an uninstall: the
// first error, or "" when both runs succeed.
class ScriptTable : public ScriptFixture {
protected:
    void TearDown() override { DeleteRegistryTree(HKEY_CURRENT_USER, TestKey); }

    std::string Script(const TScriptCase& c) const
    {
        const std::string root = "version=\"205\" id=\"VarnelScriptTable\" name=\"T\" instpathedit=\"1\" instpath=\"" +
                                 app + "\"";
        return Qiv(c.RootParameters.empty() ? root : root + " " + c.RootParameters, c.Body);
    }

    std::string EngineError(const TScriptCase& c)
    {
        StartAfresh();
        WriteScript(Script(c), c.Blob);
        if (RunInstall("") != VarnelTrue)
            return lib.ErrorStr();
        WriteScript(Script(c), c.Blob);
        if (RunUninstall() != VarnelTrue)
            return lib.ErrorStr();
        return "";
    }

    // The check's errors, one per line; the files that the script packs lie in the scratch
    // folder, as a project's sources would.
    std::string CheckErrors(const TScriptCase& c)
    {
        WriteWholeFile(scratch / "a.txt", "abc");
        std::string errors;
        for (const TFinding& finding : TProjectCheck(scratch / "Project.xml", scratch.Path()).RunOn(Script(c)))
            if (finding.Severity == TSeverity::Error)
                errors += FormatFinding(finding) + "\n";
        return errors;
    }

    std::string app = scratch / "App";
};

}  // namespace

TEST_F(ScriptTable, TheCheckFindsAnErrorExactlyWhereARunFails)
{
    for (const TScriptCase& c : Cases()) {
        SCOPED_TRACE(c.Title);
        const std::string engine = EngineError(c);
        const std::string check = CheckErrors(c);
        if (RuntimeOnly.count(c.Title) != 0) {
            EXPECT_NE(engine, "") << "listed as failing at run time only";
            EXPECT_EQ(check, "");
        } else if (CheckOnly.count(c.Title) != 0) {
            EXPECT_EQ(engine, "") << "listed as carried out by the runs";
            EXPECT_NE(check, "");
        } else {
            EXPECT_EQ(engine.empty(), check.empty()) << "engine: " << engine << "\ncheck: " << check;
        }
    }
}

// Every element the vocabulary lets stand in the root is one the engine carries out.
TEST_F(ScriptTable, EveryRootElementOfTheVocabularyHasAHandler)
{
    for (const ScriptSchema::TElement& element : ScriptSchema::Elements) {
        if (!ScriptSchema::HasWord(element.Parents, ScriptSchema::RootName))
            continue;
        SCOPED_TRACE(element.Name);
        StartAfresh();
        // Only the element's name matters here: an uninstall of a script whose element has no
        // parameters runs no program, loads no plug-in and deletes nothing.
        WriteScript(Script({"", std::string("<") + element.Name + " uninstall=\"2\"></" + element.Name + ">\r\n"}));
        RunUninstall();
        const std::string error = lib.ErrorStr();
        EXPECT_EQ(error.find("Unsupported subtag"), std::string::npos) << error;
        EXPECT_EQ(error.find("Assertion failure"), std::string::npos) << error;
    }
}

// Parameter names match by their ASCII letters, whatever the user's locale: under a Turkish one
// the locale's comparison may take neither "ID" for "id" nor "FILEDELETION" for "filedeletion".
// The case runs with LC_ALL set to Turkish (tests/CMakeLists.txt).
TEST_F(ScriptTable, ParameterNamesMatchUnderATurkishLocale)
{
    ASSERT_EQ(PRIMARYLANGID(LANGIDFROMLCID(GetUserDefaultLCID())), LANG_TURKISH) << "run it with LC_ALL=tr_TR.UTF-8";
    const std::string script =
        "<qiv VERSION=\"205\" ID=\"VarnelScriptTable\" NAME=\"T\" INSTPATHEDIT=\"1\" INSTPATH=\"" + app + "\">\r\n"
        "<group PATH=\"[Install Path]\\Sub\" FILEDELETION=\"1\" DIRDELETION=\"1\">"
        "<file POS=\"0\" SIZE=\"3\" ATTR=\"32\" OVERWRITE=\"0\" COMPRESSED=\"0\">a.txt</file></group>\r\n"
        "<regrootkey HKEY=\"-2147483647\"><regkey NAME=\"Software\\VarnelScriptTable\" DELETABLE=\"1\">"
        "<regdata NAME=\"v\" TYPE=\"1\" EXPMACROS=\"1\">[Install Path]</regdata></regkey></regrootkey>\r\n"
        "</qiv>\r\n";
    WriteScript(script, "abc");
    ASSERT_EQ(RunInstall(""), VarnelTrue) << lib.ErrorStr();
    EXPECT_EQ(ReadWholeFile(app + "\\Sub\\a.txt"), "abc");
    EXPECT_EQ(ReadRegistryString(HKEY_CURRENT_USER, TestKey, "v"), app);
    WriteScript(script, "abc");
    ASSERT_EQ(RunUninstall(), VarnelTrue) << lib.ErrorStr();
    EXPECT_FALSE(DirectoryExists(app + "\\Sub"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, TestKey));

    WriteWholeFile(scratch / "a.txt", "abc");
    for (const TFinding& finding : TProjectCheck(scratch / "Project.xml", scratch.Path()).RunOn(script))
        EXPECT_NE(finding.Severity, TSeverity::Error) << FormatFinding(finding);
}
