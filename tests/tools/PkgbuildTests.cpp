// The command-line program: its commands, options and exit codes, run as a user would.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <optional>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace {
// Drops each CR wherever it stands, not only before an LF: "a\r\nb\r" becomes "a\nb". The tests
// can then look for a plain "\n" at the end of a line.
std::string WithoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The run, its outputs' line ends made LF: the program writes the console's CR LF.
TProgramRun Pkgbuild(const std::string& arguments)
{
    // The program's own path is quoted here, but the arguments are passed on as they are, so each
    // caller has to quote the paths it puts in. Empty arguments start the program without a
    // command.
    TProgramRun run = RunProgram(Quoted(TestProgramFolder() + "\\pkgbuild.exe") + " " + arguments);
    run.Output = WithoutCarriageReturns(run.Output);
    run.ErrorOutput = WithoutCarriageReturns(run.ErrorOutput);
    return run;
}

// Stub and Library return their paths already quoted, ready for a command line. Expected messages
// show the bare path, so the cases build those from TestProgramFolder() instead.
std::string Stub() { return Quoted(TestProgramFolder() + "\\builder_stub.exe"); }
std::string Library() { return Quoted(TestProgramFolder() + "\\Varnel.dll"); }

// A project of one file in a scratch folder.
struct TOneFileProject {
    ScratchFolder scratch;
    TOneFileProject()
    {
        // Eight characters and CR LF make 10 bytes, the number that the build, list and data file
        // messages below are compared with. Another text here means changing each of those.
        WriteWholeFile(scratch / "readme.txt", "Read me.\r\n");
        WriteWholeFile(scratch / "project.xml",
                       "<qiv name=\"Demo\" version=\"205\"><group path=\"[Install Path]\">"
                       "<file source=\"readme.txt\">readme.txt</file></group></qiv>");
    }
    // Takes the bare output path and quotes it. The result is a complete build command, so a test
    // can add further options behind it after a blank.
    std::string BuildArguments(const std::string& out) const
    {
        return "build " + Quoted(scratch / "project.xml") + " --stub " + Stub() + " --library " + Library() +
               " --out " + Quoted(out);
    }
};
}

// One package goes through the whole round: built, started, listed and unpacked, each step working
// on the file the build left. Hence ASSERT for the build: without a package the later failures
// would say nothing.
TEST(Pkgbuild, BuildListExtract)
{
    TOneFileProject project;
    const std::string package = project.scratch / "Package.exe";

    const TProgramRun build = Pkgbuild(project.BuildArguments(package));
    ASSERT_EQ(build.ExitCode, 0u) << build.ErrorOutput;
    // rfind with position 0 can match only at the very start, so the result 0 means the output
    // begins with this text. What follows the packed bytes on that line is left open.
    EXPECT_EQ(build.Output.rfind("Built " + package + " (1 files, 10 bytes of packed files, ", 0), 0u) << build.Output;
    EXPECT_EQ(build.ErrorOutput, "");  // no progress line when the output is no terminal
    EXPECT_EQ(RunProgram(Quoted(package)).ExitCode, 7u);

    const TProgramRun list = Pkgbuild("list " + Quoted(package));
    EXPECT_EQ(list.ExitCode, 0u);
    EXPECT_NE(list.Output.find("A        10 B  stored [Install Path]\\readme.txt\n"), std::string::npos) << list.Output;
    // The raw list prints the script. The project has no line end after its root tag, yet one is
    // expected here, so the script is laid out anew rather than copied from the project.
    const TProgramRun raw = Pkgbuild("list --raw " + Quoted(package));
    EXPECT_EQ(raw.ExitCode, 0u);
    EXPECT_EQ(raw.Output.rfind("<qiv name=\"Demo\" version=\"205\">\n", 0), 0u) << raw.Output;

    ASSERT_EQ(Pkgbuild("extract " + Quoted(package) + " " + Quoted(project.scratch / "out")).ExitCode, 0u);
    // On extraction the macro [Install Path] becomes a plain folder of that name, without its
    // brackets, below out\files.
    EXPECT_EQ(ReadWholeFile(project.scratch / "out\\files\\Install Path\\readme.txt"), "Read me.\r\n");
    EXPECT_EQ(ReadWholeFile(project.scratch / "out\\Varnel.dll"), ReadWholeFile(TestProgramFolder() + "\\Varnel.dll"));
    EXPECT_TRUE(FileExists(project.scratch / "out\\DataBlob.bin"));
    EXPECT_TRUE(FileExists(project.scratch / "out\\Script.xml"));
}

TEST(Pkgbuild, SameInputsGiveTheSameBytes)
{
    TOneFileProject project;
    ASSERT_EQ(Pkgbuild(project.BuildArguments(project.scratch / "First.exe")).ExitCode, 0u);
    ASSERT_EQ(Pkgbuild(project.BuildArguments(project.scratch / "Second.exe")).ExitCode, 0u);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two whole programs. The builds
    // differ in the output name alone, so that name must not influence the package's bytes.
    EXPECT_TRUE(ReadWholeFile(project.scratch / "First.exe") == ReadWholeFile(project.scratch / "Second.exe"));
    EXPECT_FALSE(FileExists(project.scratch / "First.exe.blob.partial"));
    EXPECT_FALSE(FileExists(project.scratch / "First.exe.partial"));
}

TEST(Pkgbuild, HelpAndVersion)
{
    // "build --help" lacks the project, stub, library and output, a mistake that otherwise ends
    // with exit code 2; asking for help must win over it.
    for (const char* option : {"--help", "-h", "build --help"}) {
        SCOPED_TRACE(option);
        const TProgramRun run = Pkgbuild(option);
        EXPECT_EQ(run.ExitCode, 0u);
        EXPECT_EQ(run.Output.rfind("usage: pkgbuild build <project.xml>", 0), 0u) << run.Output;
        EXPECT_NE(run.Output.find("Exit codes: 0 done, 1 an error"), std::string::npos) << run.Output;
    }
    const TProgramRun version = Pkgbuild("--version");
    EXPECT_EQ(version.ExitCode, 0u);
    EXPECT_EQ(version.Output.rfind("pkgbuild ", 0), 0u) << version.Output;
    EXPECT_NE(version.Output.find("(script version 205, zlib "), std::string::npos) << version.Output;
}

// Exit code 2 stands for a command line that cannot be understood, 1 for an error met while
// carrying it out.
TEST(Pkgbuild, ExitCodesAndMessages)
{
    TOneFileProject project;
    const std::string& folder = project.scratch.Path();
    struct Case {
        const char* description;
        std::string arguments;
        uint32_t exitCode;
        std::string error;  // the first line of the error output
    };
    // The cases with exit code 2 name files that nothing here creates, such as p.exe: their
    // mistake has to be found before a file is opened. In the overwrite cases the output is the
    // test stub or a file of the project itself, so a build that went through would destroy an
    // input that later cases need.
    const std::vector<Case> cases = {
        {"no command", "", 2, "pkgbuild: no command given"},
        {"unknown command", "pack x", 2, "pkgbuild: unknown command pack"},
        {"build without --out", "build p.xml --stub s.exe --library l.dll", 2, "pkgbuild: option --out is missing"},
        {"unknown option", "list p.exe --verbose", 2, "pkgbuild: unknown option --verbose"},
        {"option of another command", "extract p.exe out --raw", 2, "pkgbuild: unknown option --raw"},
        {"missing package", "list " + Quoted(folder + "\\none.exe"), 1,
         "pkgbuild: Cannot read file " + folder + "\\none.exe"},
        {"missing project", "build " + Quoted(folder + "\\none.xml") + " --stub s --library l --out o", 1,
         "pkgbuild: Cannot read file " + folder + "\\none.xml"},
        {"--out is the stub", project.BuildArguments(TestProgramFolder() + "\\builder_stub.exe"), 1,
         "pkgbuild: --out " + TestProgramFolder() + "\\builder_stub.exe would overwrite the input " +
             TestProgramFolder() + "\\builder_stub.exe"},
        {"--out is a source", project.BuildArguments(folder + "\\readme.txt"), 1,
         "pkgbuild: --out " + folder + "\\readme.txt would overwrite the input " + folder + "\\readme.txt"},
        {"--out is the project", project.BuildArguments(folder + "\\project.xml"), 1,
         "pkgbuild: --out " + folder + "\\project.xml would overwrite the input " + folder + "\\project.xml"},
        {"stub and library of two kits", "build " + Quoted(folder + "\\project.xml") + " --stub " +
         Quoted(TestProgramFolder() + "\\builder_stub32.exe") + " --library " + Library() + " --out " +
         Quoted(folder + "\\Mixed.exe"), 1,
         "pkgbuild: " + TestProgramFolder() + "\\builder_stub32.exe is a 32-bit program but " + TestProgramFolder() +
             "\\Varnel.dll is a 64-bit library: take both from the same kit (build/i686 or build/x86_64)"},
        {"--out in a folder that does not exist", project.BuildArguments(folder + "\\nodir\\o.exe"), 1,
         "pkgbuild: the folder " + folder + "\\nodir of --out " + folder + "\\nodir\\o.exe does not exist: create it "
         "first, or give --out a path in an existing folder"},
        {"the uninstaller as the stub",
         "build " + Quoted(project.scratch / "project.xml") + " --stub " + Quoted(TestProgramFolder() + "\\UnInstall.exe") +
             " --library " + Library() + " --out " + Quoted(folder + "\\o.exe"),
         1, "pkgbuild: " + TestProgramFolder() + "\\UnInstall.exe is the kit's UnInstall.exe: give the kit's Install.exe as "
         "the stub"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        const TProgramRun run = Pkgbuild(test.arguments);
        EXPECT_EQ(run.ExitCode, test.exitCode);
        // Without a line end find gives npos, and substr then takes the whole text, so an empty
        // output compares as an empty line.
        EXPECT_EQ(run.ErrorOutput.substr(0, run.ErrorOutput.find('\n')), test.error);
    }
    EXPECT_EQ(ReadWholeFile(folder + "\\readme.txt"), "Read me.\r\n");
}

// The blob goes into Package.vnd when asked, and on its own above the size limit; list and
// extract read it from there as from the package itself.
TEST(Pkgbuild, DataFileBesideThePackage)
{
    struct Case {
        const char* description;
        std::string options;
        bool dataFile;
    };
    const std::vector<Case> cases = {
        {"asked for", "--data-file", true},
        {"a package beyond the limit", "--split-above 1000", true},
        {"a package within the limit", "--split-above 100000000", false},
        {"by default, a small package", "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        // A fresh folder for each case: a Package.vnd left by the case before would make the
        // existence check below meaningless.
        TOneFileProject project;
        const std::string package = project.scratch / "Package.exe";
        const std::string dataFile = project.scratch / "Package.vnd";
        const TProgramRun build = Pkgbuild(project.BuildArguments(package) + " " + test.options);
        ASSERT_EQ(build.ExitCode, 0u) << build.ErrorOutput;
        EXPECT_EQ(FileExists(dataFile), test.dataFile);
        EXPECT_FALSE(FileExists(package + ".blob.partial"));
        const std::string packedFiles =
            test.dataFile ? "10 bytes of packed files in Package.vnd, " : "10 bytes of packed files, ";
        EXPECT_EQ(build.Output.rfind("Built " + package + " (1 files, " + packedFiles, 0), 0u) << build.Output;

        const TProgramRun list = Pkgbuild("list " + Quoted(package));
        EXPECT_EQ(list.ExitCode, 0u) << list.ErrorOutput;
        // Comparing the two truth values checks both directions: the data file must be named when
        // there is one and must not be when there is none.
        EXPECT_EQ(list.Output.find("(data blob 10 B in Package.vnd, ") != std::string::npos, test.dataFile) << list.Output;
        EXPECT_NE(list.Output.find("A        10 B  stored [Install Path]\\readme.txt\n"), std::string::npos);

        ASSERT_EQ(Pkgbuild("extract " + Quoted(package) + " " + Quoted(project.scratch / "out")).ExitCode, 0u);
        EXPECT_EQ(ReadWholeFile(project.scratch / "out\\files\\Install Path\\readme.txt"), "Read me.\r\n");
        if (test.dataFile) {
            EXPECT_EQ(ReadWholeFile(project.scratch / "out\\DataBlob.bin"), ReadWholeFile(dataFile));
        }
    }
}

// A data file that is missing, cut short or changed: list and extract name it and stop (extract
// before writing anything); changed bytes of the same length only the digest can tell.
TEST(Pkgbuild, DataFileMissingShortOrChanged)
{
    TOneFileProject project;
    const std::string package = project.scratch / "Package.exe";
    const std::string dataFile = project.scratch / "Package.vnd";
    ASSERT_EQ(Pkgbuild(project.BuildArguments(package) + " --data-file").ExitCode, 0u);
    const std::string intact = ReadWholeFile(dataFile);
    std::string changed = intact;
    // Flips one bit of the fourth byte and leaves the length at 10, so a size check alone passes
    // it.
    changed[3] ^= 0x01;
    struct Case {
        const char* description;
        std::optional<std::string> content;  // empty: no data file
        bool listReads;
        std::string error;  // the first line of the error output
    };
    // list only needs the blob's expected length to be there, so it reads the changed and the
    // longer file and stops at the missing and the short one; extract stops at all four.
    const std::vector<Case> cases = {
        {"missing", std::nullopt, false,
         "pkgbuild: The data file " + dataFile + " is missing: it must lie beside " + package},
        {"short", intact.substr(0, 4), false,
         "pkgbuild: The data file " + dataFile + " is incomplete: 4 of its 10 bytes"},
        {"changed", changed, true,
         "pkgbuild: The data file " + dataFile + " has changed since " + package +
             " was built (its size or digest differs)"},
        {"longer", intact + "x", true,
         "pkgbuild: The data file " + dataFile + " has changed since " + package +
             " was built (its size or digest differs)"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        // Clears what the previous case wrote, or the built file in the first case. The result is
        // not looked at, since after "missing" there is nothing to delete.
        DeleteFileA(dataFile.c_str());
        if (test.content) WriteWholeFile(dataFile, *test.content);
        const std::string out = project.scratch / "out";
        const TProgramRun extract = Pkgbuild("extract " + Quoted(package) + " " + Quoted(out));
        EXPECT_EQ(extract.ExitCode, 1u);
        EXPECT_EQ(extract.ErrorOutput.substr(0, extract.ErrorOutput.find('\n')), test.error);
        EXPECT_FALSE(DirectoryExists(out));
        const TProgramRun list = Pkgbuild("list " + Quoted(package));
        EXPECT_EQ(list.ExitCode, test.listReads ? 0u : 1u);
        if (!test.listReads) {
            EXPECT_EQ(list.ErrorOutput.substr(0, list.ErrorOutput.find('\n')), test.error);
        }
    }
}

TEST(Pkgbuild, SplitAboveTakesANumberOfBytes)
{
    TOneFileProject project;
    // A unit, a sign and a number too large: 12345678901234567890 lies above the largest signed
    // 64-bit value, 9223372036854775807, though an unsigned one would hold it.
    for (const char* value : {"1GiB", "-1", "12345678901234567890"}) {
        SCOPED_TRACE(value);
        const TProgramRun run = Pkgbuild(project.BuildArguments(project.scratch / "P.exe") + " --split-above " + value);
        EXPECT_EQ(run.ExitCode, 2u);
        EXPECT_EQ(run.ErrorOutput.substr(0, run.ErrorOutput.find('\n')),
                  std::string("pkgbuild: --split-above takes a number of bytes, not ") + value);
    }
}
