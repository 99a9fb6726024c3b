#include "ProductFixture.h"

#include <stdexcept>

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

namespace {
const char* const UninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const std::string ReadmeText = "Read me first.\r\nSecond line\r\n";

// Compressible and not: runs of zeros, Ctrl+Z, CR LF and bytes of a simple generator.
std::string TableBytes()
{
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 70000; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += i % 1000 < 300 ? '\0' : static_cast<char>(state >> 24);
    }
    return bytes + "\x1A\r\n";
}

int32_t ReadmeDate() { return DosDateTime(2019, 3, 14, 15, 9, 26); }
int32_t TableDate() { return DosDateTime(2004, 2, 29, 23, 58, 58); }

std::string Line(const std::string& text) { return text + "\r\n"; }

std::string Replaced(std::string text, const std::string& placeholder, const std::string& value)
{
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
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    testName_ = info->name();
    id_ = "VarnelE2e." + testName_;
    RemoveTestKeys();
    CreateDirectoryA(PackageFolder().c_str(), nullptr);
    CreateDirectoryA(SourceFolder().c_str(), nullptr);
}

E2eProduct::~E2eProduct()
{
    // A faulty run may leave paths longer than the scratch folder's own clean-up can reach.
    RemoveLongTree(folder.Path());
    RemoveTestKeys();
    SetEnvironmentVariableA("PROBE_RECORD", nullptr);
}

std::string E2eProduct::RegistrationKey() const { return UninstallRoot + id_; }

void E2eProduct::RemoveTestKeys()
{
    RegDeleteTreeA(HKEY_CURRENT_USER, UserKey().c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, UserKey().c_str());
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, RegistrationKey().c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, RegistrationKey().c_str());
}

void E2eProduct::WriteSources()
{
    const std::string readme = SourceFolder() + "\\readme.txt";
    WriteWholeFile(readme, ReadmeText);
    SetFileLocalTime(readme, 2019, 3, 14, 15, 9, 26);
    CreateDirectoryA((SourceFolder() + "\\data").c_str(), nullptr);
    const std::string table = SourceFolder() + "\\data\\table.bin";
    WriteWholeFile(table, TableBytes());
    SetFileLocalTime(table, 2004, 2, 29, 23, 58, 58);
}

std::string E2eProduct::StandardProject(const TFolderChoice& choice) const
{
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
        "<run uninstall=\"0\" path=\"[Install Path]\">probe.exe<cmd>installed</cmd><cmd>[Install Path]\\Data</cmd></run>\r\n"
        "</qiv>\r\n";
    std::string text = Replaced(project, "{id}", id_);
    text = Replaced(text, "{name}", Name());
    text = Replaced(text, "{instpath}", choice.InstPath);
    text = Replaced(text, "{edit}", std::to_string(choice.InstPathEdit));
    return Replaced(text, "{bin}", TestProgramFolder());
}

void E2eProduct::BuildPackage(const std::string& project)
{
    const std::string projectFile = SourceFolder() + "\\project.xml";
    WriteWholeFile(projectFile, project);
    TProjectBuilder builder(projectFile, "");
    builder.Build();
    TPackageWriter::Write(BuiltProgram("Install.exe"), BuiltProgram("Varnel.dll"), builder.Blob(), builder.Script(),
                          PackageFile());
}

TProgramRun E2eProduct::RunPackage(const std::string& arguments, const std::string& input)
{
    return RunProgram(Quoted(PackageFile()) + (arguments.empty() ? "" : " " + arguments), input);
}

TProgramRun E2eProduct::RunUninstaller(const std::string& installFolder)
{
    return RunProgram(Quoted(installFolder + "\\UnInstall.exe"), "\r\n");
}

std::string E2eProduct::StandardInstallOutput(const std::string& folder,
                                              const std::optional<std::string>& promptDefault) const
{
    std::string text = InstallBanner + Line("Project name: " + Name());
    if (promptDefault) text += QueryPrompt + Line(*promptDefault);
    text += Line("Installation path: " + folder);
    text += Line("Group: Main on " + folder);
    text += Line("Installing: " + folder + "\\UnInstall.exe");
    text += Line("Installing: " + folder + "\\probe.exe");
    text += Line("Installing: " + folder + "\\readme.txt");
    text += Line("Group: Data on " + folder + "\\Data");
    text += Line("Installing: " + folder + "\\Data\\table.bin");
    text += Line("  Reg key: \\Software");
    text += Line("  Reg key: \\Software\\" + id_);
    text += Line("  Reg key: \\Software\\" + id_ + "\\Settings");
    text += Line("Executing: " + QuotedIfBlank(folder + "\\probe.exe") + " installed " + QuotedIfBlank(folder + "\\Data"));
    return text + Line("Success") + ClosingPrompt;
}

std::string E2eProduct::StandardUninstallOutput(const std::string& folder) const
{
    std::string text = UninstallBanner + Line("Uninstalling Project: " + Name());
    text += Line("  from: " + folder);
    text += Line("Executing: " + QuotedIfBlank(folder + "\\probe.exe") + " removing");
    text += Line("Deleting files installed on " + folder);
    text += Line("Deleting: " + folder + "\\UnInstall.exe");
    text += Line("Deleting: " + folder + "\\probe.exe");
    text += Line("Deleting: " + folder + "\\readme.txt");
    text += Line("Deleting files installed on " + folder + "\\Data");
    text += Line("Deleting: " + folder + "\\Data\\table.bin");
    text += Line("Removing empty folder " + folder + "\\Data");
    return text + Line("Success: ") + ClosingPrompt;
}

void E2eProduct::ExpectStandardInstalled(const std::string& folder)
{
    const std::string uninstaller = folder + "\\UnInstall.exe";
    ASSERT_TRUE(FileExists(uninstaller)) << uninstaller;
    EXPECT_EQ(ReadWholeFile(BuiltProgram("UnInstall.exe")), ReadWholeFile(uninstaller));
    EXPECT_EQ(FileDosDateTime(BuiltProgram("UnInstall.exe")), FileDosDateTime(uninstaller));
    ExpectAttributes(uninstaller, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(ReadWholeFile(BuiltProgram("probe.exe")), ReadWholeFile(folder + "\\probe.exe"));

    const std::string readme = folder + "\\readme.txt";
    EXPECT_EQ(ReadmeText, ReadWholeFile(readme));
    EXPECT_EQ(ReadmeDate(), FileDosDateTime(readme));
    ExpectAttributes(readme, FILE_ATTRIBUTE_ARCHIVE);

    const std::string table = folder + "\\Data\\table.bin";
    EXPECT_EQ(TableBytes(), ReadWholeFile(table));
    EXPECT_EQ(TableDate(), FileDosDateTime(table));
    ExpectAttributes(table, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);

    // What the run leaves behind for the uninstaller.
    EXPECT_EQ(ReadWholeFile(BuiltProgram("Varnel.dll")), ReadWholeFile(folder + "\\Varnel.dll"));
    const std::string script = ReadWholeFile(folder + "\\UnInstall.xml");
    EXPECT_EQ(0u, script.rfind("<qiv ", 0)) << script;
    EXPECT_NE(std::string::npos, script.find("instpath=\"" + folder + "\"")) << script;
    EXPECT_EQ(Name(), RegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "DisplayName"));
    EXPECT_EQ(QuotedIfBlank(folder + "\\UnInstall.exe"),
              RegistryString(HKEY_LOCAL_MACHINE, RegistrationKey(), "UninstallString"));

    EXPECT_EQ(folder, RegistryString(HKEY_CURRENT_USER, UserKey(), "InstallPath"));
    EXPECT_EQ(42u, RegistryInteger(HKEY_CURRENT_USER, UserKey() + "\\Settings", "Count"));
}

void E2eProduct::ExpectStandardUninstalled(const std::string& folder)
{
    // UnInstall.exe hands the uninstall to a copy of itself, which removes the program and the
    // library once the original has ended.
    EXPECT_FALSE(FileExists(folder + "\\UnInstall.exe"));
    EXPECT_FALSE(FileExists(folder + "\\Varnel.dll"));
    EXPECT_FALSE(FileExists(folder + "\\probe.exe"));
    EXPECT_FALSE(FileExists(folder + "\\readme.txt"));
    EXPECT_FALSE(FileExists(folder + "\\UnInstall.xml"));
    EXPECT_FALSE(DirectoryExists(folder + "\\Data"));
    EXPECT_FALSE(RegistryKeyPresent(HKEY_CURRENT_USER, UserKey()));
    EXPECT_TRUE(RegistryKeyPresent(HKEY_CURRENT_USER, "Software"));
    EXPECT_FALSE(RegistryKeyPresent(HKEY_LOCAL_MACHINE, RegistrationKey()));
}

void E2eProduct::ExpectOnlyPackageLeft()
{
    EXPECT_TRUE(FileExists(PackageFile()));
    for (const char* extracted : {PackageFormat::LibraryFileName, PackageFormat::ScriptFileName, PackageFormat::BlobFileName})
        EXPECT_FALSE(FileExists(PackageFolder() + "\\" + extracted)) << extracted;
}

int32_t DosDateTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    return PackageFormat::MakeDosDateTime(year, month, day, hour, minute, second);
}

int32_t FileDosDateTime(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    FILETIME written{};
    const BOOL read = GetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
    FILETIME local{};
    WORD date = 0;
    WORD time = 0;
    if (!read || !FileTimeToLocalFileTime(&written, &local) || !FileTimeToDosDateTime(&local, &date, &time)) return -1;
    return static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
}

void SetFileLocalTime(const std::string& path, WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME moment{};
    moment.wYear = year;
    moment.wMonth = month;
    moment.wDay = day;
    moment.wHour = hour;
    moment.wMinute = minute;
    moment.wSecond = second;
    FILETIME local{};
    FILETIME universal{};
    if (!SystemTimeToFileTime(&moment, &local) || !LocalFileTimeToFileTime(&local, &universal))
        throw std::runtime_error("invalid moment for " + path);
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    SetFileTime(file, nullptr, nullptr, &universal);
    CloseHandle(file);
}

std::optional<std::string> RegistryString(HKEY root, const std::string& key, const std::string& name)
{
    char data[2048];
    DWORD size = sizeof data;
    DWORD type = 0;
    if (RegGetValueA(root, key.c_str(), name.c_str(), RRF_RT_REG_SZ, &type, data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::string(data);
}

std::optional<DWORD> RegistryInteger(HKEY root, const std::string& key, const std::string& name)
{
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegGetValueA(root, key.c_str(), name.c_str(), RRF_RT_REG_DWORD, nullptr, &data, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return data;
}

bool RegistryKeyPresent(HKEY root, const std::string& key)
{
    HKEY handle;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

std::string QuotedIfBlank(const std::string& text)
{
    return text.find(' ') == std::string::npos ? text : "\"" + text + "\"";
}

namespace {
void RemoveLongTreeWide(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name != L"." && name != L"..") RemoveLongTreeWide(path + L"\\" + name);
        } while (FindNextFileW(find, &entry));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}
}

void RemoveLongTree(const std::string& path)
{
    // Test paths are plain ASCII, so a byte-wise widening is exact.
    RemoveLongTreeWide(L"\\\\?\\" + std::wstring(path.begin(), path.end()));
}
