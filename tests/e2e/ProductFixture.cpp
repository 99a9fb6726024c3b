/*
 * Gives a test its own small product and states exactly what installing and uninstalling it must
 * print and leave on the machine. A test writes the sources, turns a project text into a package,
 * runs it, then compares the output with the expected texts and the disk and registry with the
 * checks. The project, the expected texts and the checks describe the same files and keys, so a
 * change to one must be carried into the others. Registry keys carry an id made from the test's
 * name and are removed before and after the test.
 */
#include "ProductFixture.h"

#include "PackageFixture.h"
#include "PackageFormat.h"
#include "PackageWriter.h"
#include "ProjectBuilder.h"

const std::string InstallBanner =
    "Pakvane Install Program v2\r\n"
    "Made with the Varnel installer kit\r\n"
    "===============================\r\n"
    "\r\n";
const std::string UninstallBanner =
    "Pakvane Uninstall Program v2\r\n"
    "Made with the Varnel installer kit\r\n"
    "===============================\r\n"
    "\r\n";
const std::string QueryPrompt =
    "Please enter the path where program is to be installed\r\n"
    "or press return to accept the following path:\r\n";
const std::string ClosingPrompt = "\r\nPress return to exit";
// The cmd elements become the arguments of probe.exe. Installed into C:\App, the run prints as
// "C:\App\probe.exe installed C:\App\Data", the line StandardInstallOutput expects.
const std::string StandardInstallRun = "<cmd>installed</cmd><cmd>[Install Path]\\Data</cmd>";

namespace {
const char* const UninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string ReadmeText = "Read me first.\r\nSecond line\r\n";

// Compressible and not: runs of zeros, Ctrl+Z, CR LF and bytes of a simple generator.
std::string TableBytes()
{
    std::string bytes;
    // A fixed seed and wrapping 32-bit arithmetic yield the same bytes at every call, so the
    // installed table is checked against a fresh call.
    uint32_t state = 12345;
    for (int i = 0; i < 70000; ++i) {
        state = state * 1103515245u + 12345u;
        // The first 300 of every 1000 bytes are zero: 70 rounds give 21,000 zeros and 49,000
        // generator bytes, 70,003 bytes with the ending. The top byte is taken because the low
        // bits of such a generator repeat after short periods.
        bytes += i % 1000 < 300 ? '\0' : static_cast<char>(state >> 24);
    }
    return bytes + "\x1A\r\n";
}

// DOS times count in steps of two seconds. Both dates use even seconds, so they can be compared
// exactly after the install.
constexpr int32_t ReadmeDate = PackageFormat::MakeDosDateTime(2019, 3, 14, 15, 9, 26);
constexpr int32_t TableDate = PackageFormat::MakeDosDateTime(2004, 2, 29, 23, 58, 58);


std::string Replaced(std::string text, const std::string& placeholder, const std::string& value)
{
    // The search resumes behind the inserted value, so a value that contains its own placeholder
    // is not expanded again and again. The placeholder must not be empty.
    for (std::string::size_type at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
    return text;
}

void ExpectAttributes(const std::string& path, DWORD expected)
{
    EXPECT_EQ(expected, GetFileAttributesA(path.c_str())) << path;
}
}

E2eProduct::E2eProduct()
{
    // The shell calls of a run may start Wine's desktop process when none runs. Started by the
    // installer, it would hold the installer's output pipe open until every process ends, this
    // test's own included, which waits for that pipe: the test starts it first.
    GetDesktopWindow();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Only the test's name goes into the id, not its suite, so tests with the same name would
    // share their registry keys.
    testName_ = info->name();
    id_ = "VarnelE2e." + testName_;
    // Clears what an aborted earlier run left. It must follow the assignment of id_: with an empty
    // id, RegistrationKey would name the Uninstall key that all programs share.
    RemoveTestKeys();
    CreateDirectoryA(PackageFolder().c_str(), nullptr);
    CreateDirectoryA(SourceFolder().c_str(), nullptr);
}

E2eProduct::~E2eProduct()
{
    RemoveTestKeys();
    // The environment belongs to the whole test process and is inherited by the programs it
    // starts, so a value left here would reach later tests.
    SetEnvironmentVariableA("PROBE_RECORD", nullptr);
}

std::string E2eProduct::RegistrationKey() const { return UninstallRoot + id_; }

void E2eProduct::RemoveTestKeys()
{
    DeleteRegistryTree(HKEY_CURRENT_USER, UserKey());
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, RegistrationKey());
}

void E2eProduct::WriteSources()
{
    const std::string readme = SourceFolder() + "\\readme.txt";
    WriteWholeFile(readme, ReadmeText);
    // The date is set after the write, because writing the file would renew its time.
    SetFileDosDateTime(readme, ReadmeDate);
    CreateDirectoryA((SourceFolder() + "\\data").c_str(), nullptr);
    const std::string table = SourceFolder() + "\\data\\table.bin";
    WriteWholeFile(table, TableBytes());
    SetFileDosDateTime(table, TableDate);
}

std::string E2eProduct::StandardProject(const TFolderChoice& choice, const std::string& installRun) const
{
    // The install run stands last, after the registry keys, so a test that fails or kills it finds
    // files and keys already written. The attr value 34 is 32 + 2, archive and hidden; hkey is
    // HKEY_CURRENT_USER, 0x80000001 read as a signed number.
    const std::string project =
        "<qiv id=\"{id}\" name=\"{name}\" instpath=\"{instpath}\" instpathedit=\"{edit}\" uninstall=\"1\">\r\n"
        "<run uninstall=\"1\" path=\"[Install Path]\" delete=\"1\">probe.exe<cmd>removing</cmd></run>\r\n"
        "<group name=\"Main\" path=\"[Install Path]\" filedeletion=\"1\" dirdeletion=\"1\">\r\n"
        "<file source=\"{bin}\\UnInstall.exe\">UnInstall.exe</file>\r\n"
        "<file source=\"{bin}\\probe.exe\">probe.exe</file>\r\n"
        "<file source=\"readme.txt\">readme.txt</file>\r\n"
        "</group>\r\n"
        "<group name=\"Data\" path=\"[Install Path]\\Data\" filedeletion=\"1\" dirdeletion=\"1\">\r\n"
        "<file source=\"data\\table.bin\" attr=\"34\">table.bin</file>\r\n"
        "</group>\r\n"
        "<regrootkey hkey=\"-2147483647\">\r\n"
        "<regkey name=\"Software\">\r\n"
        "<regkey name=\"{id}\" deletable=\"1\">\r\n"
        "<regdata name=\"InstallPath\" type=\"1\" expmacros=\"1\">[Install Path]</regdata>\r\n"
        "<regkey name=\"Settings\">\r\n"
        "<regdata name=\"Count\" type=\"3\">42</regdata>\r\n"
        "</regkey>\r\n"
        "</regkey>\r\n"
        "</regkey>\r\n"
        "</regrootkey>\r\n"
        "<run uninstall=\"0\" path=\"[Install Path]\">probe.exe{run}</run>\r\n"
        "</qiv>\r\n";
    // Values go in as they are, without XML escaping, which lets installRun bring its own
    // elements. Later replacements also see text inserted earlier, so {bin} works inside
    // installRun.
    std::string text = Replaced(project, "{id}", id_);
    text = Replaced(text, "{name}", Name());
    text = Replaced(text, "{instpath}", choice.InstPath);
    text = Replaced(text, "{edit}", std::to_string(choice.InstPathEdit));
    text = Replaced(text, "{run}", installRun);
    return Replaced(text, "{bin}", TestProgramFolder());
}

void E2eProduct::BuildPackage(const std::string& project)
{
    // The project lies in the folder WriteSources fills, matching its relative source names. A
    // further call in the same test replaces both project and package.
    const std::string projectFile = SourceFolder() + "\\project.xml";
    WriteWholeFile(projectFile, project);
    TProjectBuilder builder(projectFile, "");
    builder.Build();
    TPackageWriter::Write(BuiltProgram("Install.exe"), BuiltProgram("Varnel.dll"), builder.Blob(), builder.Script(),
                          PackageFile());
}

void E2eProduct::BuildPackageWithDataFile(const std::string& project)
{
    const std::string projectFile = SourceFolder() + "\\project.xml";
    WriteWholeFile(projectFile, project);
    TProjectBuilder builder(projectFile, "");
    builder.Build();
    // Held in one variable because the two iterators below must come from the same container, and
    // the size passed on must be that of the bytes written.
    const Bytes blob = builder.Blob();
    const std::string blobFile = PackageFolder() + "\\blob.partial";
    WriteWholeFile(blobFile, std::string(blob.begin(), blob.end()));
    TPackageWriter::WriteWithDataFile(BuiltProgram("Install.exe"), BuiltProgram("Varnel.dll"), blobFile, blob.size(),
                                      builder.Script(), PackageFile());
}

TProgramRun E2eProduct::RunPackage(const std::string& arguments, const std::string& input)
{
    // Arguments are passed on as one piece of command line, so the caller quotes a path with
    // blanks.
    return RunProgram(Quoted(PackageFile()) + (arguments.empty() ? "" : " " + arguments), input);
}

TProgramRun E2eProduct::RunUninstaller(const std::string& installFolder)
{
    return RunProgram(Quoted(installFolder + "\\UnInstall.exe"), "\r\n");
}

std::string E2eProduct::StandardInstallOutput(const std::string& folder,
                                              const std::optional<std::string>& promptDefault) const
{
    std::string text = StandardInstallSteps(folder, promptDefault);
    // Program and argument are quoted separately, each only if it contains a blank.
    text += Line("Executing: " + QuotedIfBlank(folder + "\\probe.exe") + " installed " + QuotedIfBlank(folder + "\\Data"));
    return text + Line("Success") + ClosingPrompt;
}

std::string E2eProduct::StandardInstallSteps(const std::string& folder,
                                             const std::optional<std::string>& promptDefault) const
{
    std::string text = InstallBanner + Line("Project name: " + Name());
    // The prompt is expected only when a default is given; leave it out for a run that does not
    // ask for the folder.
    if (promptDefault) text += QueryPrompt + Line(*promptDefault);
    text += Line("Installation path: " + folder);
    text += Line("Group: Main on " + folder);
    text += Line("Installing: " + folder + "\\UnInstall.exe");
    text += Line("Installing: " + folder + "\\probe.exe");
    text += Line("Installing: " + folder + "\\readme.txt");
    text += Line("Group: Data on " + folder + "\\Data");
    text += Line("Installing: " + folder + "\\Data\\table.bin");
    // Keys get a line each, parents first, but the values written into them get none.
    text += Line("  Reg key: \\Software");
    text += Line("  Reg key: \\Software\\" + id_);
    return text + Line("  Reg key: \\Software\\" + id_ + "\\Settings");
}

std::string E2eProduct::StandardUninstallOutput(const std::string& folder) const
{
    std::string text = UninstallBanner + Line("Uninstalling Project: " + Name());
    text += Line("  from: " + folder);
    // The run comes before the deletions, as it needs probe.exe, which is itself deleted below.
    text += Line("Executing: " + QuotedIfBlank(folder + "\\probe.exe") + " removing");
    text += Line("Deleting files installed on " + folder);
    text += Line("Deleting: " + folder + "\\UnInstall.exe");
    text += Line("Deleting: " + folder + "\\probe.exe");
    text += Line("Deleting: " + folder + "\\readme.txt");
    text += Line("Deleting files installed on " + folder + "\\Data");
    text += Line("Deleting: " + folder + "\\Data\\table.bin");
    // The library, the script and the registry keys go without a line; ExpectStandardUninstalled
    // checks those.
    text += Line("Removing empty folder " + folder + "\\Data");
    return text + Line("Success: ") + ClosingPrompt;
}

void E2eProduct::ExpectStandardInstalled(const std::string& folder)
{
    const std::string uninstaller = folder + "\\UnInstall.exe";
    // A fatal failure leaves only this function; the calling test goes on.
    ASSERT_TRUE(FileExists(uninstaller)) << uninstaller;
    EXPECT_EQ(ReadWholeFile(BuiltProgram("UnInstall.exe")), ReadWholeFile(uninstaller));
    EXPECT_EQ(FileDosDateTime(BuiltProgram("UnInstall.exe")), FileDosDateTime(uninstaller));
    ExpectAttributes(uninstaller, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(ReadWholeFile(BuiltProgram("probe.exe")), ReadWholeFile(folder + "\\probe.exe"));

    const std::string readme = folder + "\\readme.txt";
    EXPECT_EQ(ReadmeText, ReadWholeFile(readme));
    EXPECT_EQ(ReadmeDate, FileDosDateTime(readme));
    ExpectAttributes(readme, FILE_ATTRIBUTE_ARCHIVE);

    const std::string table = folder + "\\Data\\table.bin";
    EXPECT_EQ(TableBytes(), ReadWholeFile(table));
    EXPECT_EQ(TableDate, FileDosDateTime(table));
    ExpectAttributes(table, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);

    // What the run leaves behind for the uninstaller.
    EXPECT_EQ(ReadWholeFile(BuiltProgram("Varnel.dll")), ReadWholeFile(folder + "\\Varnel.dll"));
    const std::string script = ReadWholeFile(folder + "\\UnInstall.xml");
    // Searching backwards from position 0 matches only at the very start, so anything before the
    // element fails.
    EXPECT_EQ(0u, script.rfind("<qiv ", 0)) << script;
    // The script must hold the folder really used, not the one the project proposed.
    EXPECT_NE(std::string::npos, script.find("instpath=\"" + folder + "\"")) << script;
    EXPECT_EQ(Name(), ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayName"));
    EXPECT_EQ(QuotedIfBlank(folder + "\\UnInstall.exe"),
              ReadRegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "UninstallString"));

    // The project says [Install Path] here, so this also proves that the macro was expanded.
    EXPECT_EQ(folder, ReadRegistryString(HKEY_CURRENT_USER, UserKey(), "InstallPath"));
    EXPECT_EQ(42u, ReadRegistryDword(HKEY_CURRENT_USER, UserKey() + "\\Settings", "Count"));
}

void E2eProduct::ExpectStandardUninstalled(const std::string& folder)
{
    // UnInstall.exe hands the uninstall to a copy of itself, which moves the program and the
    // library out of the folder before the original ends.
    EXPECT_FALSE(FileExists(folder + "\\UnInstall.exe"));
    EXPECT_FALSE(FileExists(folder + "\\Varnel.dll"));
    EXPECT_FALSE(FileExists(folder + "\\probe.exe"));
    EXPECT_FALSE(FileExists(folder + "\\readme.txt"));
    EXPECT_FALSE(FileExists(folder + "\\UnInstall.xml"));
    EXPECT_FALSE(DirectoryExists(folder + "\\Data"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_CURRENT_USER, UserKey()));
    // Software is in the project too, but without the deletable mark, so removing the product's
    // key must stop below it.
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, "Software"));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, RegistrationKey()));
}

void E2eProduct::ExpectOnlyPackageLeft()
{
    EXPECT_TRUE(FileExists(PackageFile()));
    // Only these three names are looked for; other files in the package folder go unnoticed.
    for (const char* extracted : {PackageFormat::LibraryFileName, PackageFormat::ScriptFileName, PackageFormat::BlobFileName})
        EXPECT_FALSE(FileExists(PackageFolder() + "\\" + extracted)) << extracted;
}

std::string QuotedIfBlank(const std::string& text)
{
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}
