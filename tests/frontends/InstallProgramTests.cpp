// Install.exe run as a user runs it: a package made from the built program, piped console input,
// and the console text, exit code and files checked afterwards. The library in these packages is
// a stand-in with the real one's exports (FakeVarnel.cpp).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "PackageFixture.h"
#include "PackageFormat.h"
#include "ProgramRun.h"
#include "TestSupport.h"

namespace {
constexpr int LibraryId = PackageFormat::LibraryResource;
constexpr int BlobId = PackageFormat::BlobResource;
constexpr int ScriptId = PackageFormat::ScriptResource;

const std::string Banner =
    "Pakvane Install Program v2\r\n"
    "Made with the Varnel installer kit\r\n"
    "===============================\r\n"
    "\r\n";
const std::string ClosingPrompt = "\r\nPress return to exit";
const std::string QueryPrompt =
    "Please enter the path where program is to be installed\r\n"
    "or press return to accept the following path:\r\n";
// Bytes that a text-mode copy would change: zero, Ctrl+Z, CR, LF, high bytes.
const std::string BinaryBytes = std::string("\0\x1A\r\n\xFF\x80 blob", 10);

std::string FatalOutput(const std::string& message)
{
    return Banner + "INSTALL FAILED: " + message + "\r\nPress return to exit\r\n";
}

std::string FakeLibrary() { return ReadWholeFile(BuiltProgram("fakevarnel\\Varnel.dll")); }

class InstallProgram : public ::testing::Test {
protected:
    std::string PackageFile() const { return folder / "Install.exe"; }
    std::string LibraryFile() const { return folder / PackageFormat::LibraryFileName; }
    std::string ScriptFile() const { return folder / PackageFormat::ScriptFileName; }
    std::string DataFile() const { return folder / PackageFormat::BlobFileName; }

    TProgramRun RunPackage(const std::vector<TPayload>& payloads, const std::string& arguments = "",
                           const std::string& input = "")
    {
        MakePackage(PackageFile(), payloads);
        return RunProgram(Quoted(PackageFile()) + (arguments.empty() ? "" : " " + arguments), input);
    }

    // A package whose library is the stand-in, carrying out Script.
    TProgramRun RunFake(const std::string& script, const std::string& arguments = "", const std::string& input = "")
    {
        return RunPackage({{LibraryId, FakeLibrary()}, {BlobId, BinaryBytes}, {ScriptId, script}}, arguments, input);
    }

    void ExpectExtractedFilesGone()
    {
        EXPECT_FALSE(FileExists(LibraryFile()));
        EXPECT_FALSE(FileExists(ScriptFile()));
        EXPECT_FALSE(FileExists(DataFile()));
    }

    ScratchFolder folder;
};
}

TEST_F(InstallProgram, AbsentResourceEndsWithFatalErrorAndKeepsFilesWrittenBefore)
{
    struct Case {
        const char* Name;
        std::vector<TPayload> Payloads;
        std::string Message;
        std::vector<int> Written;  // the payloads extracted before the absent one
    };
    const std::vector<Case> cases = {
        {"no resources", {}, "Installation library not present", {}},
        {"library only", {{LibraryId, BinaryBytes}}, "No files to install are present", {LibraryId}},
        {"no script", {{LibraryId, BinaryBytes}, {BlobId, BinaryBytes + "data"}}, "No installation information found", {LibraryId, BlobId}},
        {"script only", {{ScriptId, "script"}}, "Installation library not present", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramRun run = RunPackage(c.Payloads);
        EXPECT_EQ(FatalOutput(c.Message), run.Output);
        EXPECT_EQ("", run.ErrorOutput);
        EXPECT_EQ(0u, run.ExitCode);
        const std::vector<std::pair<int, std::string>> files = {{LibraryId, LibraryFile()}, {BlobId, DataFile()}, {ScriptId, ScriptFile()}};
        for (const auto& [id, file] : files) {
            bool written = false;
            for (int writtenId : c.Written) written = written || writtenId == id;
            EXPECT_EQ(written, FileExists(file)) << file;
            for (const TPayload& payload : c.Payloads) {
                if (written && payload.Id == id) {
                    EXPECT_EQ(payload.Bytes, ReadWholeFile(file)) << file;
                }
            }
            RemoveTree(file);
        }
    }
}

TEST_F(InstallProgram, LibraryThatCannotBeLoaded)
{
    const TProgramRun run = RunPackage({{LibraryId, "MZ but no library at all"}, {BlobId, "data"}, {ScriptId, "script"}});
    EXPECT_EQ(FatalOutput("Can't load installation DLL"), run.Output);
    EXPECT_EQ(0u, run.ExitCode);
    EXPECT_TRUE(FileExists(LibraryFile()));
    EXPECT_TRUE(FileExists(DataFile()));
    EXPECT_TRUE(FileExists(ScriptFile()));
}

TEST_F(InstallProgram, LibraryLackingEntryPointsIsNeverCalled)
{
    const std::string partial = ReadWholeFile(BuiltProgram("PartialVarnel.dll"));
    const TProgramRun run = RunPackage({{LibraryId, partial}, {BlobId, "data"}, {ScriptId, "script"}});
    EXPECT_EQ(FatalOutput("Can't call into installation DLL"), run.Output);
    EXPECT_EQ(0u, run.ExitCode);  // PartialVarnel's Install would end the program with 99
    EXPECT_TRUE(FileExists(LibraryFile()));
    EXPECT_TRUE(FileExists(DataFile()));
    EXPECT_TRUE(FileExists(ScriptFile()));
}

TEST_F(InstallProgram, RunReportsOutcomeAndRemovesExtractedFiles)
{
    struct Case {
        const char* Name;
        std::string Script;
        std::string Arguments;
        std::string Input;
        std::string Output;  // after the banner
    };
    const std::string proposal = "C:\\Program Files\\App";
    const std::string long300 = std::string(255, 'L') + std::string(45, 'x');
    const std::vector<Case> cases = {
        {"success", "message Copying files\r\nmessage Done\r\n", "", "",
         "Copying files\r\nDone\r\nSuccess\r\n"},
        {"failure", "message Working\r\nfail Disk full\r\nmessage never\r\n", "", "",
         "Working\r\nInstall failed: Disk full\r\n"},
        {"failure with empty error text", "fail\r\n", "", "", "Install failed: \r\n"},
        {"no argument gives an empty folder", "arguments\r\n", "", "",
         "Script [" + ScriptFile() + "] data [" + DataFile() + "] path []\r\nSuccess\r\n"},
        {"quoted argument keeps spaces, later ones ignored", "arguments\r\n", "\"C:\\My Apps\\Tool\" D:\\Other", "",
         "Script [" + ScriptFile() + "] data [" + DataFile() + "] path [C:\\My Apps\\Tool]\r\nSuccess\r\n"},
        {"return keeps the proposal", "query " + proposal + "\r\n", "", "\r\n",
         QueryPrompt + proposal + "\r\nChosen: [" + proposal + "]\r\nSuccess\r\n"},
        {"end of input keeps the proposal", "query " + proposal + "\r\n", "", "",
         QueryPrompt + proposal + "\r\nChosen: [" + proposal + "]\r\nSuccess\r\n"},
        {"Ctrl+Z keeps the proposal", "query " + proposal + "\r\n", "", "\x1A" "D:\\Ignored\r\n",
         QueryPrompt + proposal + "\r\nChosen: [" + proposal + "]\r\nSuccess\r\n"},
        {"answer replaces the proposal as typed", "query " + proposal + "\r\n", "", "D:\\Apps\\Tool \r\n",
         QueryPrompt + proposal + "\r\nChosen: [D:\\Apps\\Tool ]\r\nSuccess\r\n"},
        {"blanks are an answer", "query " + proposal + "\r\n", "", "   \r\n",
         QueryPrompt + proposal + "\r\nChosen: [   ]\r\nSuccess\r\n"},
        {"line feed alone ends the answer", "query " + proposal + "\r\n", "", "D:\\Apps\nrest\n",
         QueryPrompt + proposal + "\r\nChosen: [D:\\Apps]\r\nSuccess\r\n"},
        {"long answer is cut and its rest is no later answer", "query A\r\nquery B\r\n", "",
         long300 + "\r\nD:\\Second\r\n",
         QueryPrompt + "A\r\nChosen: [" + std::string(255, 'L') + "]\r\n" + QueryPrompt +
             "B\r\nChosen: [D:\\Second]\r\nSuccess\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramRun run = RunFake(c.Script, c.Arguments, c.Input);
        EXPECT_EQ(Banner + c.Output + ClosingPrompt, run.Output);
        EXPECT_EQ("", run.ErrorOutput);
        EXPECT_EQ(0u, run.ExitCode);
        ExpectExtractedFilesGone();
        EXPECT_TRUE(FileExists(PackageFile()));
    }
}

TEST_F(InstallProgram, UninstallerLeftInOwnFolderIsKept)
{
    const std::string elsewhere = folder / "elsewhere";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    struct Case {
        const char* Name;
        std::string Script;
        bool Kept;
    };
    const std::vector<Case> cases = {
        {"own folder", "uninstaller " + folder.Path() + "\r\n", true},
        {"own folder, run fails afterwards", "uninstaller " + folder.Path() + "\r\nfail late\r\n", true},
        {"another folder", "uninstaller " + elsewhere + "\r\n", false},
        {"no uninstaller", "message nothing left\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramRun run = RunFake(c.Script);
        EXPECT_EQ(0u, run.ExitCode);
        EXPECT_FALSE(FileExists(DataFile()));
        EXPECT_EQ(c.Kept, FileExists(ScriptFile()));
        EXPECT_EQ(c.Kept, FileExists(LibraryFile()));
        if (c.Kept) {
            EXPECT_EQ("uninstall script", ReadWholeFile(ScriptFile()));
            EXPECT_EQ(FakeLibrary(), ReadWholeFile(LibraryFile()));
        }
        RemoveTree(LibraryFile());
        RemoveTree(ScriptFile());
    }
    EXPECT_EQ("uninstall script", ReadWholeFile(elsewhere + "\\UnInstall.xml"));
}

TEST_F(InstallProgram, LibraryPlantedNextToInstallerIsNotLoadedByName)
{
    CopyFileA(BuiltProgram("PartialVarnel.dll").c_str(), (folder / "Planted.dll").c_str(), FALSE);
    const TProgramRun run = RunFake("load Planted.dll\r\nload " + (folder / "Planted.dll") + "\r\nload kernel32.dll\r\n");
    EXPECT_EQ(Banner + "Cannot load Planted.dll\r\nLoaded " + (folder / "Planted.dll") +
                  "\r\nLoaded kernel32.dll\r\nSuccess\r\n" + ClosingPrompt,
              run.Output);
}

TEST_F(InstallProgram, OutputErrorEndsProgramWithErrorNumber)
{
    MakePackage(PackageFile(), {{LibraryId, FakeLibrary()}, {BlobId, "data"}, {ScriptId, "message hello\r\n"}});
    const TProgramRun run = RunProgramWithBrokenOutput(Quoted(PackageFile()));
    EXPECT_TRUE(run.ExitCode == ERROR_NO_DATA || run.ExitCode == ERROR_BROKEN_PIPE) << run.ExitCode;
    EXPECT_EQ(0u, run.ErrorOutput.find("I/O error " + std::to_string(run.ExitCode) + ": ")) << run.ErrorOutput;
    EXPECT_FALSE(FileExists(LibraryFile()));  // it stopped at the banner
}

TEST_F(InstallProgram, ExtractedFileThatCannotBeCreatedEndsProgramWithErrorNumber)
{
    CreateDirectoryA(DataFile().c_str(), nullptr);  // a folder where Install.xml must go
    const TProgramRun run = RunPackage({{LibraryId, "library"}, {BlobId, "data"}, {ScriptId, "script"}});
    EXPECT_EQ(Banner, run.Output);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), run.ExitCode);
    EXPECT_EQ("I/O error 5: Cannot create file " + DataFile() + "\r\n", run.ErrorOutput);
    EXPECT_TRUE(FileExists(LibraryFile()));
    EXPECT_FALSE(FileExists(ScriptFile()));
}
