// Install.exe run as a user runs it: a package made from the built program, piped console input,
// and the console text, exit code and files checked afterwards. The library in these packages is
// a stand-in with the real one's exports (FakeVarnel.cpp). Every run has a temporary folder of
// the test's own, where the program makes its private folder, and which must be empty again
// after every way the program ends.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include <string>
#include <thread>
#include <vector>

#include "PackageFixture.h"
#include "PackageFormat.h"
#include "ProgramRun.h"
#include "TemporaryFolder.h"
#include "TestSupport.h"
#include "UniqueHandle.h"

namespace {
// The ids under which a package carries its three parts. Several tests write them out as numbers
// instead: 201 for the library, 202 for the files and 203 for the script.
constexpr int LibraryId = PackageFormat::LibraryResource;
constexpr int BlobId = PackageFormat::BlobResource;
constexpr int ScriptId = PackageFormat::ScriptResource;

const std::string Banner =
    "Pakvane Install Program v2\r\n"
    "Made with the Varnel installer kit\r\n"
    "===============================\r\n"
    "\r\n";
// The leading line end follows a line that is already ended, so the prompt stands after a blank
// line. The prompt's own line has no end here, unlike the one in FatalOutput.
const std::string ClosingPrompt = "\r\nPress return to exit";
const std::string QueryPrompt =
    "Please enter the path where program is to be installed\r\n"
    "or press return to accept the following path:\r\n";
// Bytes that a text-mode copy would change: zero, Ctrl+Z, CR, LF, high bytes.
const std::string BinaryBytes = std::string("\0\x1A\r\n\xFF\x80 blob", 10);

// The whole output of a run refused or broken off before the library is called: no blank line
// before the prompt, and a line end after it. A run that fails at the folder prompt ends the other
// way, with NoAnswer followed by ClosingPrompt. Silent runs leave the prompt out, so their tests
// put the text together themselves.
std::string FatalOutput(const std::string& message)
{
    return Banner + "INSTALL FAILED: " + message + "\r\nPress return to exit\r\n";
}

// The end of the input at the folder prompt of a run that is not silent.
const std::string NoAnswer =
    "INSTALL FAILED: The input ended at the folder prompt: pass the installation folder on the command line, or /S "
    "to install into the proposed folder\r\n";

std::string NotFullPath(const std::string& folder)
{
    return "The installation folder must be a full path (C:\\... or \\\\server\\share\\...): " + folder;
}

// False stands for either failure: a text that is no valid SDDL, or a folder that cannot be
// created, for example because it exists.
bool CreateFolderWithDescriptor(const std::string& path, const char* descriptorText)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(descriptorText, SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    // The conversion allocates the descriptor, and the caller has to free it. The owner stays in
    // scope until CreateDirectoryA has read it through attributes.
    UniqueLocalMemory owner(descriptor);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    return CreateDirectoryA(path.c_str(), &attributes) != FALSE;
}

// The folder's owner and access list as text (SDDL).
std::string FolderDescriptor(const std::string& path)
{
    const SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    // Called without a buffer, this fails by design and just stores the needed size for the second
    // call. If the folder cannot be read, the second call fails too and the result is empty.
    GetFileSecurityA(path.c_str(), parts, nullptr, 0, &size);
    std::string descriptor(size, '\0');
    char* text = nullptr;
    if (!GetFileSecurityA(path.c_str(), parts, descriptor.data(), size, &size) ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1, parts, &text, nullptr))
        return std::string();
    // The returned string is built from text before owner is destroyed and frees it, so no pointer
    // into freed memory gets out.
    UniqueLocalMemory owner(text);
    return text;
}

std::string FakeLibrary() { return ReadWholeFile(BuiltProgram("fakevarnel\\Varnel.dll")); }

class InstallProgram : public ::testing::Test {
protected:
    std::string PackageFile() const { return folder / "Install.exe"; }
    std::string TemporaryFolder() const { return folder / "tmp"; }

    // Writes the package anew at the same path, so the cases of a table can follow each other. The
    // arguments go onto the command line as they are: a case that needs quotes round a folder
    // brings them itself.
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

    // A private folder's name differs from run to run; masking turns its path into <private>, so
    // that expected texts can be constants.
    std::string Masked(const std::string& output) const { return MaskPrivateFolders(output, TemporaryFolder()); }

    // Two checks: the temporary folder is empty, and nothing new lies beside the package. The
    // second list is exact, so a test that adds files or folders of its own next to Install.exe
    // has to check the temporary folder by itself. What lies in logs is not looked at.
    void ExpectNothingLeft()
    {
        EXPECT_EQ(std::vector<std::string>{}, FolderEntries(TemporaryFolder()));
        EXPECT_EQ((std::vector<std::string>{"Install.exe", "logs", "tmp"}), FolderEntries(folder.Path()));
    }

    InstallProgram() { CreateDirectoryA((folder / "logs").c_str(), nullptr); }
    // Logs lie apart, so that a log is nothing left over.
    std::string LogFile(const std::string& name) const { return folder / ("logs\\" + name); }

    // Declared before temporary, whose initializer uses it; members are destroyed in reverse
    // order, so the override ends while the scratch folder still exists.
    ScratchFolder folder;
    TTemporaryFolderOverride temporary{folder / "tmp"};
};
}

TEST_F(InstallProgram, AbsentResourceIsFatalAndLeavesNothing)
{
    struct Case {
        const char* Name;
        std::vector<TPayload> Payloads;
        std::string Message;
    };
    // The parts are looked for in the order library, files, script: a package with the script
    // alone is reported as lacking its library. All three are looked for before the library is
    // loaded, because the case without a script carries bytes that are no library and still gets
    // the message about the script.
    const std::vector<Case> cases = {
        {"no resources", {}, "Installation library not present"},
        {"library only", {{201, BinaryBytes}}, "No files to install are present"},
        {"no script", {{201, BinaryBytes}, {202, BinaryBytes + "data"}}, "No installation information found"},
        {"script only", {{203, "script"}}, "Installation library not present"},
        {"library that cannot be loaded", {{201, "MZ but no library at all"}, {202, "data"}, {203, "script"}},
         "Can't load installation DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramRun run = RunPackage(c.Payloads);
        EXPECT_EQ(FatalOutput(c.Message), run.Output);
        EXPECT_EQ("", run.ErrorOutput);
        EXPECT_EQ(2u, run.ExitCode);
        ExpectNothingLeft();
    }
}

TEST_F(InstallProgram, LibraryLackingEntryPointsIsNeverCalled)
{
    const std::string partial = ReadWholeFile(BuiltProgram("PartialVarnel.dll"));
    const TProgramRun run = RunPackage({{LibraryId, partial}, {BlobId, "data"}, {ScriptId, "script"}});
    // This library does load, unlike the last one in the test above, so the message speaks of
    // calling into it.
    EXPECT_EQ(FatalOutput("Can't call into installation DLL"), run.Output);
    EXPECT_EQ(2u, run.ExitCode);  // PartialVarnel's Install would end the program with 99
    ExpectNothingLeft();
}

TEST_F(InstallProgram, RunReportsOutcomeWithItsExitCodeAndLeavesNothing)
{
    struct Case {
        const char* Name;
        std::string Script;
        std::string Arguments;
        std::string Input;
        std::string Output;  // after the banner
        DWORD ExitCode;
    };
    const std::string proposal = "C:\\Program Files\\App";
    // Ends inside the bracket, so a case adds the chosen folder and the closing "]". With only one
    // pair of quotes removed, the input ""D:\Apps"" becomes "D:\Apps", still quoted and thus no
    // full path; the refusal is printed, the prompt comes again, and the next answer gives
    // "Chosen: [E:\]".
    const std::string chosen = QueryPrompt + proposal + "\r\nChosen: [";
    // 255 characters, 3 for the drive and 252 letters. The case types 45 more, 300 in all; the
    // first 255 become the folder, the 45 are dropped, and the second query reads D:\Second.
    const std::string cutAnswer = "C:\\" + std::string(252, 'L');
    const std::vector<Case> cases = {
        {"success", "message Copying files\r\nmessage Done\r\n", "", "", "Copying files\r\nDone\r\nSuccess\r\n", 0},
        {"failure", "message Working\r\nfail Disk full\r\nmessage never\r\n", "", "",
         "Working\r\nInstall failed: Disk full\r\n", 1},
        {"failure with empty error text", "fail\r\n", "", "", "Install failed: \r\n", 1},
        {"a refused licence is the user's choice", "fail User refused license\r\n", "", "",
         "Install failed: User refused license\r\n", 1602},
        {"a success that a restart finishes", "message Done\r\nresult 3010\r\n", "", "",
         "Done\r\nSuccess\r\nRestart Windows to finish: files in use are replaced at the next restart\r\n", 3010},
        {"a newer version installed", "result 1638\r\nfail Version 2 of App is installed\r\n", "", "",
         "Install failed: Version 2 of App is installed\r\n", 1638},
        {"other result codes change nothing", "result 5\r\n", "", "", "Success\r\n", 0},
        {"no option by default", "options\r\n", "", "", "Options 0\r\nSuccess\r\n", 0},
        {"/ALLOWDOWNGRADE in any case, before or after the folder", "options\r\narguments\r\n",
         "/allowDowngrade C:\\Tool", "",
         "Options 1\r\nScript [<private>\\UnInstall.xml] data [<private>\\Install.xml] path [C:\\Tool]\r\nSuccess\r\n", 0},
        {"/ALLOWDOWNGRADE after the folder", "options\r\narguments\r\n", "C:\\Tool /ALLOWDOWNGRADE", "",
         "Options 1\r\nScript [<private>\\UnInstall.xml] data [<private>\\Install.xml] path [C:\\Tool]\r\nSuccess\r\n", 0},
        {"the files lie in a private folder, no argument gives an empty folder", "arguments\r\n", "", "",
         "Script [<private>\\UnInstall.xml] data [<private>\\Install.xml] path []\r\nSuccess\r\n", 0},
        {"an empty argument gives an empty folder", "arguments\r\n", "\"\"", "",
         "Script [<private>\\UnInstall.xml] data [<private>\\Install.xml] path []\r\nSuccess\r\n", 0},
        {"quoted argument keeps spaces, later ones ignored", "arguments\r\n", "\"C:\\My Apps\\Tool\" D:\\Other", "",
         "Script [<private>\\UnInstall.xml] data [<private>\\Install.xml] path [C:\\My Apps\\Tool]\r\nSuccess\r\n", 0},
        {"UNC folder", "arguments\r\n", "\\\\server\\share\\Tool", "",
         "Script [<private>\\UnInstall.xml] data [<private>\\Install.xml] path [\\\\server\\share\\Tool]\r\nSuccess\r\n", 0},
        {"return keeps the proposal", "query " + proposal + "\r\n", "", "\r\n", chosen + proposal + "]\r\nSuccess\r\n", 0},
        {"end of input stops the run", "query " + proposal + "\r\nmessage never\r\n", "", "",
         QueryPrompt + proposal + "\r\n" + NoAnswer, 2},
        {"Ctrl+Z is the end of input", "query " + proposal + "\r\n", "", "\x1A" "D:\\Ignored\r\n",
         QueryPrompt + proposal + "\r\n" + NoAnswer, 2},
        {"an answer without a line end is an answer", "query " + proposal + "\r\n", "", "D:\\Apps",
         chosen + "D:\\Apps]\r\nSuccess\r\n", 0},
        {"blanks alone keep the proposal", "query " + proposal + "\r\n", "", "   \r\n", chosen + proposal + "]\r\nSuccess\r\n", 0},
        {"answer replaces the proposal", "query " + proposal + "\r\n", "", "D:\\Apps\\Tool\r\n",
         chosen + "D:\\Apps\\Tool]\r\nSuccess\r\n", 0},
        {"blanks around the answer and one pair of quotes go", "query " + proposal + "\r\n", "",
         "  \"D:\\My Apps\\Tool\" \r\n", chosen + "D:\\My Apps\\Tool]\r\nSuccess\r\n", 0},
        {"only one pair of quotes goes", "query " + proposal + "\r\n", "", "\"\"D:\\Apps\"\"\r\nE:\\\r\n",
         QueryPrompt + proposal + "\r\n" + NotFullPath("\"D:\\Apps\"") + "\r\n" + chosen + "E:\\]\r\nSuccess\r\n", 0},
        {"empty quotes keep the proposal", "query " + proposal + "\r\n", "", "\"\"\r\n", chosen + proposal + "]\r\nSuccess\r\n", 0},
        {"relative answers are refused and asked again", "query " + proposal + "\r\n", "",
         "Apps\r\nD:Apps\r\n\\Apps\r\n\"..\\Apps\"\r\nD:/Apps\r\n",
         QueryPrompt + proposal + "\r\n" + NotFullPath("Apps") + "\r\n" + QueryPrompt + proposal + "\r\n" +
             NotFullPath("D:Apps") + "\r\n" + QueryPrompt + proposal + "\r\n" + NotFullPath("\\Apps") + "\r\n" +
             QueryPrompt + proposal + "\r\n" + NotFullPath("..\\Apps") + "\r\n" + chosen + "D:/Apps]\r\nSuccess\r\n", 0},
        {"a refused answer, then the end of input", "query " + proposal + "\r\n", "", "Apps\r\n",
         QueryPrompt + proposal + "\r\n" + NotFullPath("Apps") + "\r\n" + QueryPrompt + proposal + "\r\n" + NoAnswer, 2},
        {"line feed alone ends the answer", "query " + proposal + "\r\n", "", "D:\\Apps\nrest\n",
         chosen + "D:\\Apps]\r\nSuccess\r\n", 0},
        {"long answer is cut and its rest is no later answer", "query A\r\nquery B\r\n", "",
         cutAnswer + std::string(45, 'x') + "\r\nD:\\Second\r\n",
         QueryPrompt + "A\r\nChosen: [" + cutAnswer + "]\r\n" + QueryPrompt + "B\r\nChosen: [D:\\Second]\r\nSuccess\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramRun run = RunFake(c.Script, c.Arguments, c.Input);
        EXPECT_EQ(Banner + c.Output + ClosingPrompt, Masked(run.Output));
        EXPECT_EQ("", run.ErrorOutput);
        EXPECT_EQ(c.ExitCode, run.ExitCode);
        ExpectNothingLeft();
    }
}

TEST_F(InstallProgram, CommandLineOptionsAndRelativeFoldersBeforeAnythingIsExtracted)
{
    const std::string usage =
        "Installs the product that this program carries.\r\n"
        "\r\n"
        "Usage: Install.exe [folder] [/S] [/LOG=file] [/ALLOWDOWNGRADE]\r\n"
        "  folder          the installation folder, a full path such as C:\\Programs\\Product or\r\n"
        "                  \\\\server\\share\\Product, in double quotes when it holds blanks.\r\n"
        "                  Without it the package proposes a folder and may ask for one.\r\n"
        "  /S              silent: asks nothing and waits for nothing; the folder is the one given,\r\n"
        "                  else the proposed one, and a licence counts as accepted.\r\n"
        "  /LOG=file       writes the whole run to the file (a full path), as it goes.\r\n"
        "  /ALLOWDOWNGRADE install even when a newer version of the product is installed.\r\n"
        "  /?, -h, --help  show this text.\r\n"
        "\r\n"
        "Exit codes: 0 installed; 3010 installed, a restart finishes it (files in use are\r\n"
        "replaced then); 1 the installation failed; 1638 refused, a newer version is installed;\r\n"
        "1602 the user refused the licence or stopped the install; 2 the installer could not run\r\n"
        "or refused its command line (or no folder could be asked for: pass one, or /S); any\r\n"
        "other number: an input or output error (the system's error code).\r\n";
    const auto unknown = [](const std::string& option) {
        return FatalOutput("Unknown option " + option + " (/? shows the usage)");
    };
    // A /S read before the bad option already silences the refusal: the line is the same, but no
    // closing prompt follows.
    const auto silentUnknown = [](const std::string& option) {
        return Banner + "INSTALL FAILED: Unknown option " + option + " (/? shows the usage)\r\n";
    };
    const std::string logNotFull = "The log file must be a full path (/LOG=C:\\...\\file.log): ";
    struct Case {
        std::string Arguments;
        std::string Output;
        DWORD ExitCode;
    };
    // The first bad option decides: /X before /? is refused, while /? after a folder or /S shows
    // the usage, which has no closing prompt. Folders are taken literally, so blanks inside the
    // quotes are not trimmed and "  C:\Apps" is refused, although an answer typed at the prompt
    // loses the blanks around it.
    const std::vector<Case> cases = {
        {"/?", Banner + usage, 0},
        {"-h", Banner + usage, 0},
        {"--help", Banner + usage, 0},
        {"C:\\Apps /?", Banner + usage, 0},
        {"/S /?", Banner + usage, 0},
        {"-help", unknown("-help"), 2},
        {"/", unknown("/"), 2},
        {"-", unknown("-"), 2},
        {"/h", unknown("/h"), 2},
        {"C:\\Apps --silent", unknown("--silent"), 2},
        {"/SILENT", unknown("/SILENT"), 2},
        {"/S /X", silentUnknown("/X"), 2},
        {"/X /?", unknown("/X"), 2},
        {"/S Apps", Banner + "INSTALL FAILED: " + NotFullPath("Apps") + "\r\n", 2},
        {"/LOG=", FatalOutput(logNotFull), 2},
        {"/LOG=run.log", FatalOutput(logNotFull + "run.log"), 2},
        {"Apps", FatalOutput(NotFullPath("Apps")), 2},
        {"\"My Apps\\Tool\"", FatalOutput(NotFullPath("My Apps\\Tool")), 2},
        {"C:Apps", FatalOutput(NotFullPath("C:Apps")), 2},
        {"\\Apps", FatalOutput(NotFullPath("\\Apps")), 2},
        {"\"  C:\\Apps\"", FatalOutput(NotFullPath("  C:\\Apps")), 2},
        {"\\\\", FatalOutput(NotFullPath("\\\\")), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        // Install would report its arguments: a refused command line must never reach it.
        const TProgramRun run = RunFake("arguments\r\n", c.Arguments);
        EXPECT_EQ(c.Output, run.Output);
        EXPECT_EQ("", run.ErrorOutput);
        EXPECT_EQ(c.ExitCode, run.ExitCode);
        ExpectNothingLeft();
    }
}

TEST_F(InstallProgram, UsersFilesNamedAsTheExtractedOnesStayUntouched)
{
    // The planted Varnel.dll doubles as a check of where the library is loaded from: the program
    // could not reach Success with a file that is no library.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Install.xml", "<project>mine</project>"}, {"UnInstall.xml", BinaryBytes}, {"Varnel.dll", "not a library"}};
    for (const auto& [name, bytes] : files) WriteWholeFile(folder / name, bytes);
    const TProgramRun run = RunFake("message working\r\n");
    EXPECT_EQ(Banner + "working\r\nSuccess\r\n" + ClosingPrompt, run.Output);
    EXPECT_EQ(0u, run.ExitCode);
    for (const auto& [name, bytes] : files) EXPECT_EQ(bytes, ReadWholeFile(folder / name)) << name;
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(TemporaryFolder()));
}

TEST_F(InstallProgram, TwoPackagesRunAtOnceFromOneFolder)
{
    const std::string meeting = folder / "meeting";
    CreateDirectoryA(meeting.c_str(), nullptr);
    // The rendezvous proves the overlap: each process leaves a file named after its process id in
    // meeting and waits until two are there. A run that finished before the other began would
    // print Alone instead of Met.
    const std::string script = "arguments\r\nrendezvous " + meeting + "\r\n";
    MakePackage(folder / "First.exe", {{201, FakeLibrary()}, {202, BinaryBytes}, {203, script}});
    MakePackage(folder / "Second.exe", {{201, FakeLibrary()}, {202, BinaryBytes}, {203, script}});
    TProgramRun first, second;
    // RunProgram returns only after its program has ended, so the second one needs a thread. Its
    // result is read after the join.
    std::thread other([&] { second = RunProgram(Quoted(folder / "Second.exe")); });
    first = RunProgram(Quoted(folder / "First.exe"));
    other.join();
    // Once the masked outputs are equal, the raw ones can differ just in the private folder's
    // path, which the last comparison relies on.
    for (const TProgramRun* run : {&first, &second}) {
        EXPECT_EQ(Banner + "Script [<private>\\UnInstall.xml] data [<private>\\Install.xml] path []\r\nMet\r\nSuccess\r\n" +
                      ClosingPrompt,
                  Masked(run->Output));
        EXPECT_EQ(0u, run->ExitCode);
    }
    // Each run had a folder of its own.
    EXPECT_NE(first.Output, second.Output);
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(TemporaryFolder()));
}

TEST_F(InstallProgram, PackageInReadOnlyFolderInstalls)
{
    // The tests run as root under Wine, where read-only attributes do not keep writes out; the
    // case still shows that nothing is written beside the package.
    MakePackage(PackageFile(), {{201, FakeLibrary()}, {202, BinaryBytes}, {203, "message works\r\n"}});
    const std::string packageFolder = folder / "readonly";
    CreateDirectoryA(packageFolder.c_str(), nullptr);
    const std::string package = packageFolder + "\\Install.exe";
    CopyFileA(PackageFile().c_str(), package.c_str(), FALSE);
    SetFileAttributesA(package.c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA(packageFolder.c_str(), FILE_ATTRIBUTE_READONLY);
    const TProgramRun run = RunProgram(Quoted(package));
    SetFileAttributesA(packageFolder.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Banner + "works\r\nSuccess\r\n" + ClosingPrompt, run.Output);
    EXPECT_EQ(0u, run.ExitCode);
    EXPECT_EQ(std::vector<std::string>{"Install.exe"}, FolderEntries(packageFolder));
    EXPECT_EQ(std::vector<std::string>{}, FolderEntries(TemporaryFolder()));
}

TEST_F(InstallProgram, PrivateFolderIsWritableByAdministratorsAndSystemOnly)
{
    // Wine runs every program elevated, so the program asks for the descriptor; but Wine keeps no
    // descriptor of a file, and reports one made from the file's owner and mode instead.
    const char* const administratorsOnly = "O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
    const std::string probe = folder / "probe";
    // The probe gets the wanted descriptor and is read back; unless the text returns unchanged, a
    // comparison would test the file system and not the program. The text makes the Administrators
    // group the owner, shuts out inherited entries (P) and grants full access to Administrators
    // and SYSTEM, passed on to files and subfolders (OICI).
    if (!CreateFolderWithDescriptor(probe, administratorsOnly) || FolderDescriptor(probe) != administratorsOnly)
        GTEST_SKIP() << "this file system does not keep the security descriptor of a folder";
    const TProgramRun run = RunFake("security\r\n");
    EXPECT_EQ(Banner + "Folder security: " + administratorsOnly + "\r\nSuccess\r\n" + ClosingPrompt, run.Output);
    EXPECT_EQ(0u, run.ExitCode);
}

TEST_F(InstallProgram, ClosingPromptDoesNotWaitForInputThatIsNoConsole)
{
    MakePackage(PackageFile(), {{201, FakeLibrary()}, {202, BinaryBytes}, {203, "message unattended\r\n"}});
    // The input pipe stays open: a program that waited for return would run into the time limit.
    const TProgramRun run = RunProgramWithOpenInput(Quoted(PackageFile()));
    // The prompt is still printed; just the wait is left out.
    EXPECT_EQ(Banner + "unattended\r\nSuccess\r\n" + ClosingPrompt, run.Output);
    EXPECT_EQ(0u, run.ExitCode);
    // The refusal of an option has a closing prompt of its own, which must not wait either.
    const TProgramRun fatal = RunProgramWithOpenInput(Quoted(PackageFile()) + " /X");
    EXPECT_EQ(2u, fatal.ExitCode);
}

TEST_F(InstallProgram, LibraryPlantedNextToInstallerIsNotLoadedByName)
{
    CopyFileA(BuiltProgram("PartialVarnel.dll").c_str(), (folder / "Planted.dll").c_str(), FALSE);
    // The three loads belong together: the bare name must fail although the file lies beside
    // Install.exe, the full path shows that the file itself can be loaded, and kernel32.dll shows
    // that system libraries are still found by name.
    const TProgramRun run = RunFake("load Planted.dll\r\nload " + (folder / "Planted.dll") + "\r\nload kernel32.dll\r\n");
    EXPECT_EQ(Banner + "Cannot load Planted.dll\r\nLoaded " + (folder / "Planted.dll") +
                  "\r\nLoaded kernel32.dll\r\nSuccess\r\n" + ClosingPrompt,
              run.Output);
}

TEST_F(InstallProgram, FolderOfAKilledRunIsRemovedByTheNextRun)
{
    // The stand-in ends the process at once, as a kill does: the private folder stays behind.
    const TProgramRun killed = RunFake("message working\r\nend 3\r\n");
    EXPECT_EQ(3u, killed.ExitCode);
    // Without a folder left behind, the check after the second run would prove nothing.
    ASSERT_EQ(1u, FolderEntries(TemporaryFolder()).size());
    const TProgramRun next = RunFake("message again\r\n");
    EXPECT_EQ(Banner + "again\r\nSuccess\r\n" + ClosingPrompt, next.Output);
    EXPECT_EQ(0u, next.ExitCode);
    ExpectNothingLeft();
}

TEST_F(InstallProgram, OutputErrorEndsProgramWithErrorNumber)
{
    MakePackage(PackageFile(), {{LibraryId, FakeLibrary()}, {BlobId, "data"}, {ScriptId, "message hello\r\n"}});
    const TProgramRun run = RunProgramWithBrokenOutput(Quoted(PackageFile()));
    // Windows reports a write to a pipe whose reader has gone with either code. The number also
    // opens the error text, so the test compares with the code this run gave.
    EXPECT_TRUE(run.ExitCode == ERROR_NO_DATA || run.ExitCode == ERROR_BROKEN_PIPE) << run.ExitCode;
    EXPECT_EQ(0u, run.ErrorOutput.find("I/O error " + std::to_string(run.ExitCode) + ": ")) << run.ErrorOutput;
    ExpectNothingLeft();
}

TEST_F(InstallProgram, PrivateFolderThatCannotBeMadeEndsProgramWithErrorNumber)
{
    MakePackage(PackageFile(), {{201, FakeLibrary()}, {202, "data"}, {203, "message hello\r\n"}});
    const std::string missing = folder / "missing";
    TTemporaryFolderOverride nowhere(missing);
    // Removed after the override is in place, so the program is pointed at a temporary folder that
    // does not exist.
    RemoveDirectoryA(missing.c_str());
    const TProgramRun run = RunProgram(Quoted(PackageFile()));
    // The banner comes before the private folder is made. This error goes to the error output as
    // "I/O error 3", the value of ERROR_PATH_NOT_FOUND, without FatalOutput's text or a closing
    // prompt.
    EXPECT_EQ(Banner, run.Output);
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), run.ExitCode);
    EXPECT_EQ(0u, run.ErrorOutput.find("I/O error 3: Cannot create folder " + missing + "\\vnl")) << run.ErrorOutput;
    EXPECT_FALSE(DirectoryExists(missing));
}

namespace {
// Banner split into log lines, the last one empty for its blank line. Both have to change
// together.
const std::vector<std::string> BannerLines = {"Pakvane Install Program v2", "Made with the Varnel installer kit",
                                              "===============================", ""};

}

TEST_F(InstallProgram, SilentRunAsksNothingAndWaitsForNothing)
{
    struct Case {
        std::string Arguments;
        std::string Folder;
    };
    const std::vector<Case> cases = {
        {"/S", ""}, {"/s", ""}, {"/S C:\\Apps", "C:\\Apps"}, {"C:\\Apps /S", "C:\\Apps"},
        {"/S \"C:\\My Apps\" D:\\Other", "C:\\My Apps"},
    };
    MakePackage(PackageFile(), {{LibraryId, FakeLibrary()}, {BlobId, BinaryBytes},
                                {ScriptId, "options\r\narguments\r\nquery C:\\Proposed\r\nmessage done\r\n"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments);
        // The input stays open: a prompt that waited for an answer would run into the time limit.
        const TProgramRun run = RunProgramWithOpenInput(Quoted(PackageFile()) + " " + c.Arguments);
        EXPECT_EQ(Banner + "Options 2\r\nScript [<private>\\UnInstall.xml] data [<private>\\Install.xml] path [" +
                      c.Folder + "]\r\nChosen: [C:\\Proposed]\r\ndone\r\nSuccess\r\n",
                  Masked(run.Output));
        EXPECT_EQ(0u, run.ExitCode);
        ExpectNothingLeft();
    }
    const TProgramRun downgrade = RunProgramWithOpenInput(Quoted(PackageFile()) + " /ALLOWDOWNGRADE /S");
    // The options are bits: 1 allows a downgrade, as in the earlier test, and 2 is the silent run,
    // so together they give 3.
    EXPECT_EQ(0u, Masked(downgrade.Output).find(Banner + "Options 3\r\n")) << downgrade.Output;
}

TEST_F(InstallProgram, SilentRunWithoutAnyOutputInstalls)
{
    const std::string log = LogFile("run.log");
    MakePackage(PackageFile(), {{LibraryId, FakeLibrary()}, {BlobId, "data"}, {ScriptId, "message hello\r\n"}});
    // The same broken output ends a run without /S with an error number. Here it must cost
    // nothing: exit code 0, no error text, and the whole run in the log.
    const TProgramRun broken = RunProgramWithBrokenOutput(Quoted(PackageFile()) + " /S /LOG=" + log);
    EXPECT_EQ(0u, broken.ExitCode);
    EXPECT_EQ("", broken.ErrorOutput);
    EXPECT_EQ(Joined(Joined({"Command line: " + Quoted(PackageFile()) + " /S /LOG=" + log, "Started: <time>"}, BannerLines),
                     Joined({"hello", "Success"}, RunLogEnd("succeeded", 0))),
              RunLogLines(log));
    ExpectNothingLeft();
    RemoveTree(log);

    EXPECT_EQ(0u, RunProgramWithoutConsole(Quoted(PackageFile()) + " /S /LOG=" + log));
    const std::vector<std::string> lines = RunLogLines(log);
    // Going back four from end() needs at least four lines. They are Success and the three lines
    // of RunLogEnd.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(Joined({"Success"}, RunLogEnd("succeeded", 0)), std::vector<std::string>(lines.end() - 4, lines.end()));
    RemoveTree(log);
    ExpectNothingLeft();
}

TEST_F(InstallProgram, LogHoldsTheWholeRunAsTheConsoleShowsIt)
{
    const std::string log = LogFile("install log.txt");
    // The quotes enclose the whole option, as the log's name holds a blank.
    const std::string logOption = "\"/LOG=" + log + "\"";
    struct Case {
        const char* Name;
        std::vector<TPayload> Payloads;
        std::string Arguments;  // after the log option
        std::string Input;
        std::vector<std::string> Dialogue;  // after the banner
        std::vector<std::string> End;
        DWORD ExitCode;
    };
    const std::vector<TPayload> answered = {{LibraryId, FakeLibrary()}, {BlobId, "data"},
                                            {ScriptId, "message Copying\r\nquery C:\\Proposed\r\n"}};
    // The log holds more than the piped console output: the typed D:\Typed stands on a line of its
    // own between the proposal and "Chosen:". The silent case runs the same package and shows
    // neither prompt nor answer. An option refused after /LOG= is logged too, as the log is
    // already open by then.
    const std::vector<Case> cases = {
        {"success, with the answer typed at the prompt", answered, "", "D:\\Typed\r\n",
         {"Copying", "Please enter the path where program is to be installed",
          "or press return to accept the following path:", "C:\\Proposed", "D:\\Typed", "Chosen: [D:\\Typed]", "Success",
          "", "Press return to exit"},
         RunLogEnd("succeeded", 0), 0},
        {"failure", {{LibraryId, FakeLibrary()}, {BlobId, "data"}, {ScriptId, "message Working\r\nfail Disk full\r\n"}},
         "", "", {"Working", "Install failed: Disk full", "", "Press return to exit"}, RunLogEnd("failed", 1), 1},
        {"damaged package", {{BlobId, "data"}, {ScriptId, "message never\r\n"}}, "", "",
         {"INSTALL FAILED: Installation library not present", "Press return to exit"},
         RunLogEnd("not carried out (refused or could not run)", 2), 2},
        {"option refused after the log option", answered, " /X", "",
         {"INSTALL FAILED: Unknown option /X (/? shows the usage)", "Press return to exit"},
         RunLogEnd("not carried out (refused or could not run)", 2), 2},
        {"silent", answered, " /S", "", {"Copying", "Chosen: [C:\\Proposed]", "Success"}, RunLogEnd("succeeded", 0), 0},
        {"a success that a restart finishes", {{LibraryId, FakeLibrary()}, {BlobId, "data"}, {ScriptId, "result 3010\r\n"}},
         " /S", "", {"Success", "Restart Windows to finish: files in use are replaced at the next restart"},
         RunLogEnd("succeeded; a restart finishes it", 3010), 3010},
        {"a newer version installed",
         {{LibraryId, FakeLibrary()}, {BlobId, "data"}, {ScriptId, "result 1638\r\nfail Version 2 of App is installed\r\n"}},
         " /S", "", {"Install failed: Version 2 of App is installed"},
         RunLogEnd("refused: another version is installed", 1638), 1638},
    };
    // The exact comparison below fails if the program appends: this line, or in later cases the
    // log of the case before, would stand first.
    WriteWholeFile(log, "the log of an earlier run, which goes");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MakePackage(PackageFile(), c.Payloads);
        const std::string commandLine = Quoted(PackageFile()) + " " + logOption + c.Arguments;
        const TProgramRun run = RunProgram(commandLine, c.Input);
        EXPECT_EQ(c.ExitCode, run.ExitCode);
        EXPECT_EQ(Joined(Joined(Joined({"Command line: " + commandLine, "Started: <time>"}, BannerLines), c.Dialogue), c.End),
                  RunLogLines(log));
        ExpectNothingLeft();
    }
}

TEST_F(InstallProgram, LogThatCannotBeCreatedStopsTheRunBeforeAnythingHappens)
{
    // System error 3 is the missing folder: the program does not create it. Neither the script's
    // message nor a private folder may appear.
    const std::string log = LogFile("missing\\run.log");
    const TProgramRun run = RunFake("message never\r\n", "/LOG=" + log);
    EXPECT_EQ(FatalOutput("Cannot create the log file " + log + " (system error 3)"), run.Output);
    EXPECT_EQ(2u, run.ExitCode);
    ExpectNothingLeft();
}
