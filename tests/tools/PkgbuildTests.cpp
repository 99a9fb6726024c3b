// The command-line program: its three commands and its exit codes, run as a user would.
#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace {
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

uint32_t Pkgbuild(const std::string& arguments)
{
    return RunCommandLine(Quoted(TestProgramFolder() + "\\pkgbuild.exe") + " " + arguments);
}
}

TEST(Pkgbuild, BuildListExtract)
{
    ScratchFolder scratch;
    WriteWholeFile(scratch / "readme.txt", "Read me.\r\n");
    WriteWholeFile(scratch / "project.xml",
                   "<qiv name=\"Demo\"><group path=\"[Install Path]\">"
                   "<file source=\"readme.txt\">readme.txt</file></group></qiv>");
    const std::string stub = Quoted(TestProgramFolder() + "\\builder_stub.exe");
    const std::string package = Quoted(scratch / "Package.exe");

    ASSERT_EQ(Pkgbuild("build " + Quoted(scratch / "project.xml") + " --stub " + stub + " --library " + stub +
                       " --out " + package),
              0u);
    EXPECT_EQ(RunCommandLine(package), 7u);
    EXPECT_EQ(Pkgbuild("list " + package), 0u);
    ASSERT_EQ(Pkgbuild("extract " + package + " " + Quoted(scratch / "out")), 0u);
    EXPECT_EQ(ReadWholeFile(scratch / "out\\files\\Install Path\\readme.txt"), "Read me.\r\n");
    EXPECT_EQ(ReadWholeFile(scratch / "out\\Varnel.dll"), ReadWholeFile(TestProgramFolder() + "\\builder_stub.exe"));
}

TEST(Pkgbuild, ExitCodes)
{
    ScratchFolder scratch;
    struct Case {
        const char* description;
        std::string arguments;
        uint32_t exitCode;
    };
    const std::vector<Case> cases = {
        {"no command", "", 2},
        {"unknown command", "pack x", 2},
        {"build without --out", "build p.xml --stub s.exe --library l.dll", 2},
        {"unknown option", "list p.exe --verbose yes", 2},
        {"missing package", "list " + Quoted(scratch / "none.exe"), 1},
        {"missing project", "build " + Quoted(scratch / "none.xml") + " --stub s --library l --out o", 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        EXPECT_EQ(Pkgbuild(test.arguments), test.exitCode);
    }
}
