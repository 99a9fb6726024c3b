// The builder's packages from the project description to the bytes: blob layout, the script it
// writes, DOS dates, list and extract round trips, damaged members, and its errors.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>
#include <sys/stat.h>
#include <sys/utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>

#include <zlib.h>

#include "BlobWriter.h"
#include "DosDateTime.h"
#include "FileBytes.h"
#include "MemoryStream.h"
#include "PackageFormat.h"
#include "PackageReader.h"
#include "PackageWriter.h"
#include "PackagingError.h"
#include "ProjectBuilder.h"
#include "TestSupport.h"

namespace {
// A linear congruential generator: the same size and seed give the same bytes in every run, so a
// failure can be repeated. Each byte comes from bits 16 to 23 of the state, because the lowest
// bits of such a generator repeat in short cycles, which a compressor could exploit.
Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    uint32_t state = seed;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }
    return bytes;
}

// Text-like bytes from a small alphabet: they shrink when compressed.
Bytes Compressible(size_t size, uint8_t seed)
{
    static const char alphabet[] = "etaoin shrdlu\r\n";
    Bytes bytes(size);
    uint32_t state = seed;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // The array's size includes the closing NUL, so one is taken off: the remainder runs from
        // 0 to 14 over the 15 characters, and no NUL gets into the text.
        byte = uint8_t(alphabet[(state >> 16) % (sizeof alphabet - 1)]);
    }
    return bytes;
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // The tm structure counts years from 1900 and months from 0, so March 2021 is stored as 121
    // and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative flag lets mktime work out whether daylight saving applies on that date. With 0, a
    // summer time would come out an hour off in zones that have it.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

void SetLastWriteTime(const std::string& fileName, std::time_t time)
{
    _utimbuf times{time, time};
    // A failed assertion leaves only this helper, not the test that called it; the test goes on
    // with the failure recorded.
    ASSERT_EQ(_utime(fileName.c_str(), &times), 0);
}

// How many bytes the zlib stream at the start of data occupies; 0 when it is no complete stream.
size_t ZlibStreamLength(const uint8_t* data, size_t available, Bytes& content)
{
    z_stream stream{};
    inflateInit(&stream);
    Bytes buffer(65536);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(available);
    int result = Z_OK;
    content.clear();
    // Each round fills the buffer at most once. The loop ends with Z_STREAM_END after a complete
    // stream whose checksum holds, and with an error code for damaged data or for input that runs
    // out, since inflate gives Z_BUF_ERROR when it can make no progress.
    while (result == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        // After the call next_out points just behind the last byte written, so this range is
        // exactly what the round produced, even when that is nothing.
        content.insert(content.end(), buffer.data(), stream.next_out);
    }
    // Inflate stops right behind the checksum and leaves what follows unread. With an 11-byte
    // stream and 11 more bytes behind it, available is 22 and avail_in ends at 11, so the stream's
    // length is 11.
    const size_t used = result == Z_STREAM_END ? available - stream.avail_in : 0;
    inflateEnd(&stream);
    return used;
}

// A project folder with sources at the sizes where bugs live, and its description. Random bytes
// do not shrink and are stored; the builder reads sources in blocks of 1 MiB.
struct TProject {
    ScratchFolder folder;
    // The order counts: the description lists the files in this order, and tests match members to
    // sources by index. The last size makes two full blocks and a third of 3 bytes, while the
    // empty file takes no room in the blob.
    std::vector<std::pair<std::string, Bytes>> sources = {
        {"empty.dat", Bytes()},
        {"one.dat", Bytes{'x'}},
        {"block.dat", Compressible(4096, 3)},
        {"random.dat", Pattern(300000, 4)},
        {"large.dat", Compressible(2 * 1024 * 1024 + 3, 5)},
    };

    TProject()
    {
        std::filesystem::create_directory(folder / "src");
        // The slash binds tighter than the plus, so the scratch folder's operator makes the path
        // of "src" first and the name is then appended to that string.
        for (const auto& [name, bytes] : sources) WriteWholeFile(folder / "src" + "\\" + name, AsText(bytes));
    }

    // Writes the text and returns its full path, ready for the builder. A second call with the
    // same file name replaces the first description, so a test that needs two at once must name
    // one of them differently.
    std::string Describe(const std::string& description, const std::string& fileName = "project.xml")
    {
        WriteWholeFile(folder / fileName, description);
        return folder / fileName;
    }

    // Puts the sources into one group below the install path. The element text is the bare file
    // name while the source parameter carries the folder, so the installed path differs from the
    // source path.
    std::string DescribeAll()
    {
        std::string description = "<qiv name=\"Demo\" instpath=\"[Program Files]\\Demo\">\r\n"
                                  "<group name=\"Main\" path=\"[Install Path]\\bin\">\r\n";
        for (const auto& source : sources)
            description += "<file source=\"src\\" + source.first + "\" overwrite=\"2\">" + source.first + "</file>\r\n";
        description += "</group>\r\n</qiv>\r\n";
        return Describe(description);
    }
};

std::string Stub() { return TestProgramFolder() + "\\builder_stub.exe"; }
std::string Library() { return TestProgramFolder() + "\\Varnel.dll"; }

std::time_t LastWriteTime(const std::string& fileName)
{
    struct _stat64 status {};
    // A file that cannot be examined gives -1, which differs from the dates the tests set, so a
    // missing file fails the comparison.
    return _stat64(fileName.c_str(), &status) == 0 ? std::time_t(status.st_mtime) : std::time_t(-1);
}

SIZE_T PeakCommittedMemory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    // This is the highest amount the process has ever committed, so it never falls. The difference
    // of two readings shows only growth above the earlier peak, and an allocation already freed
    // again still counts.
    return counters.PeakPagefileUsage;
}
}

TEST(DosDateTime, FromUnixTime)
{
    struct Case {
        const char* description;
        std::time_t time;
        uint32_t expected;
    };
    // A DOS date packs the year since 1980 from bit 25, the month from 21, the day from 16, the
    // hour from 11, the minute from 5 and half the seconds below. So 2021 is 41, and both second 8
    // and second 9 are 4. The year 2044 is 64, and 64 shifted by 25 is bit 31, the sign bit of a
    // 32-bit number.
    const std::vector<Case> cases = {
        {"ordinary date", LocalTime(2021, 3, 4, 5, 6, 8), (41u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 4u},
        {"odd second rounds down", LocalTime(2021, 3, 4, 5, 6, 9), (41u << 25) | (3u << 21) | (4u << 16) | (5u << 11) | (6u << 5) | 4u},
        {"first DOS day", LocalTime(1980, 1, 1, 0, 0, 0), (1u << 21) | (1u << 16)},
        {"before 1980 clamps", LocalTime(1979, 12, 31, 23, 59, 58), (1u << 21) | (1u << 16)},
        {"year 2044 sets the sign bit", LocalTime(2044, 12, 31, 23, 59, 58),
         (64u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        // The comparison is made on the bit pattern, so a date with the top bit set matches even
        // when it is held as a negative number.
        EXPECT_EQ(uint32_t(DosDateTimeFromUnixTime(test.time)), test.expected);
    }
    // The way back is exact only for an even second: 8 survives, while 9 would return as 8.
    EXPECT_EQ(UnixTimeFromDosDateTime(DosDateTimeFromUnixTime(LocalTime(2021, 3, 4, 5, 6, 8))),
              LocalTime(2021, 3, 4, 5, 6, 8));
}

TEST(ProjectBuilder, BlobHoldsMembersBackToBackCompressedOnlyWhenTheyShrink)
{
    TProject project;
    TProjectBuilder builder(project.DescribeAll(), "");
    builder.Build();
    // The package goes through a real file, so what follows checks the reader's view of it against
    // both the builder's blob and the original sources.
    TPackageWriter::Write(Stub(), Library(), builder.Blob(), builder.Script(), project.folder / "Package.exe");
    const TPackageReader package(project.folder / "Package.exe");
    const std::vector<TPackagedFile> files = package.Files();
    ASSERT_EQ(files.size(), project.sources.size());

    const Bytes blob = builder.Blob();
    EXPECT_EQ(package.Blob(), blob);
    // The running offset where the next member has to start. The empty file and the one-byte file
    // both start at 0, the third member at 1; a gap or an overlap shows at the next member.
    size_t expectedPos = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const Bytes& source = project.sources[i].second;
        SCOPED_TRACE(files[i].Name);
        EXPECT_EQ(files[i].Name, project.sources[i].first);
        // Later offsets build on this one, so a wrong position ends the test instead of causing a
        // string of misleading failures.
        ASSERT_EQ(size_t(files[i].Pos), expectedPos);
        EXPECT_EQ(size_t(files[i].Size), source.size());
        // The empty and one-byte files cannot shrink, since zlib's header and checksum alone take
        // 6 bytes; the random bytes do not shrink either.
        const bool shrinks = files[i].Name == "block.dat" || files[i].Name == "large.dat";
        EXPECT_EQ(files[i].Compressed, shrinks);
        if (!files[i].Compressed) {
            // Keeps the comparison below from reading past the end of a blob that is too short.
            ASSERT_LE(expectedPos + source.size(), blob.size());
            EXPECT_TRUE(std::equal(source.begin(), source.end(), blob.begin() + std::ptrdiff_t(expectedPos)));
            expectedPos += source.size();
            continue;
        }
        ASSERT_LT(expectedPos + 2, blob.size());
        // These two bytes are zlib's header for deflate with a 32 KiB window at the highest
        // compression level.
        EXPECT_EQ(blob[expectedPos], 0x78);
        EXPECT_EQ(blob[expectedPos + 1], 0xDA);
        Bytes content;
        const size_t length = ZlibStreamLength(blob.data() + expectedPos, blob.size() - expectedPos, content);
        ASSERT_NE(length, 0u);
        EXPECT_LT(length, source.size());
        EXPECT_TRUE(content == source);
        // The file list gives only the unpacked size, so the packed length has to come from
        // decoding the stream itself.
        expectedPos += length;
    }
    // The last member must end exactly where the blob ends, so nothing may trail behind it.
    EXPECT_EQ(expectedPos, blob.size());
}

// The script in the writer's layout, the file parameters filled in after the description's
// own; with no version on the root, 205, and a source named by the element's text, found in a
// base folder given apart.
TEST(ProjectBuilder, ScriptInWriterLayoutWithFilledParameters)
{
    TProject project;
    SetLastWriteTime(project.folder / "src\\one.dat", LocalTime(2021, 3, 4, 5, 6, 8));
    SetLastWriteTime(project.folder / "src\\block.dat", LocalTime(2009, 12, 31, 23, 59, 59));
    const std::string oneDate = std::to_string(PackageFormat::MakeDosDateTime(2021, 3, 4, 5, 6, 8));
    // The file was given second 59, but the format holds only even seconds, so the script must
    // show the date of second 58.
    const std::string blockDate = std::to_string(PackageFormat::MakeDosDateTime(2009, 12, 31, 23, 59, 58));
    struct Case {
        const char* title;
        std::string description;
        std::string baseFolder;
        std::string script;
    };
    // In the first case the project's own attr and overwrite stay in front, and attr is added only
    // to the file that gives none. The source parameter is read in either letter case and does not
    // reach the script. The second file starts at 1, right behind the single byte of the first.
    const std::vector<Case> cases = {
        {"parameters filled in",
         "<qiv version=\"203\" name=\"Demo\">\n"
         "  <group path=\"[Install Path]\">\n"
         "    <file SOURCE=\"src/one.dat\" attr=\"1\" overwrite=\"1\">one.dat</file>\n"
         "    <file source=\"src\\block.dat\">block.dat</file>\n"
         "  </group>\n"
         "</qiv>\n",
         "",
         "<qiv version=\"203\" name=\"Demo\">\r\n"
         "<group path=\"[Install Path]\">\r\n"
         "<file attr=\"1\" overwrite=\"1\" pos=\"0\" size=\"1\" compressed=\"0\" date=\"" + oneDate +
         "\">one.dat</file>\r\n"
         "<file pos=\"1\" size=\"4096\" compressed=\"1\" date=\"" + blockDate +
         "\" attr=\"32\">block.dat</file>\r\n"
         "</group>\r\n"
         "</qiv>\r\n"},
        {"version and source defaults", "<qiv><group><file>one.dat</file></group></qiv>", project.folder / "src",
         "<qiv version=\"205\">\r\n"
         "<group>\r\n"
         "<file pos=\"0\" size=\"1\" compressed=\"0\" date=\"" + oneDate + "\" attr=\"32\">one.dat</file>\r\n"
         "</group>\r\n"
         "</qiv>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TProjectBuilder builder(project.Describe(c.description), c.baseFolder);
        builder.Build();
        EXPECT_EQ(builder.Script(), c.script);
    }
}

namespace {
// The script without the numbers that depend on the sources' bytes and dates.
std::string WithoutMemberNumbers(const std::string& script)
{
    // The pattern includes the space before each parameter, so the rest closes up: a file tag with
    // pos="0" and attr="32" keeps just attr="32" after one space. Tests that use this can state
    // whole scripts without knowing compressed sizes.
    return std::regex_replace(script, std::regex(" (pos|size|compressed|date)=\"[^\"]*\""), "");
}

std::string BuiltScript(TProject& project, const std::string& description)
{
    TProjectBuilder builder(project.Describe(description), "");
    builder.Build();
    return WithoutMemberNumbers(builder.Script());
}
}

// UTF-8 texts in the script's code page, root keys by name, and attributes only from the project.
TEST(ProjectBuilder, ConveniencesBecomeOrdinaryValues)
{
    TProject project;
    // The last two cases rest on this bit: the source is read-only on disk, yet its attributes
    // come out as 32 unless the project asks for the bit, and then as 33, which is 32 for archive
    // plus 1 for read-only.
    SetFileAttributesA((project.folder / "src\\one.dat").c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string group = "<group path=\"x\"><file source=\"src\\one.dat\">one.dat</file></group>";
    const std::string key = "<regkey name=\"k\"></regkey></regrootkey>";
    struct Case {
        const char* title;
        std::string description;
        std::string script;
    };
    // UTF-8 becomes one byte per character: C3 BC turns into FC, and the euro sign E2 82 AC into
    // 80. In the ANSI case, FC before a plain letter is no valid UTF-8, so the text stays. Root
    // keys become signed 32-bit numbers: HKLM is 80000002 in hexadecimal, thus -2147483646. The
    // literals are split before "dition" and "d" because a hexadecimal escape would swallow the d
    // as another digit.
    const std::vector<Case> cases = {
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<qiv version=\"205\" name=\"M\xC3\xBCller \xC3\x89" "dition\"></qiv>",
         "<qiv version=\"205\" name=\"M\xFCller \xC9" "dition\"></qiv>\r\n"},
        {"UTF-8 without one, texts too", "<qiv version=\"205\"><run>\xE2\x82\xAC.exe</run></qiv>",
         "<qiv version=\"205\">\r\n<run>\x80.exe</run>\r\n</qiv>\r\n"},
        {"another code page", "<qiv version=\"205\" codepage=\"1250\" name=\"\xC5\x81\xC3\xB3" "d\xC5\xBA\"></qiv>",
         "<qiv version=\"205\" name=\"\xA3\xF3" "d\x9F\"></qiv>\r\n"},
        {"an ANSI project stays as it is", "<qiv version=\"205\" name=\"M\xFCller\"></qiv>",
         "<qiv version=\"205\" name=\"M\xFCller\"></qiv>\r\n"},
        {"root keys by name", "<qiv version=\"205\"><regrootkey hkey=\"HKLM\">" + key +
         "<regrootkey hkey=\"HKEY_CURRENT_CONFIG\">" + key + "<regrootkey hkey=\"$80000000\">" + key + "</qiv>",
         "<qiv version=\"205\">\r\n<regrootkey hkey=\"-2147483646\">\r\n<regkey name=\"k\"></regkey>\r\n</regrootkey>\r\n"
         "<regrootkey hkey=\"-2147483643\">\r\n<regkey name=\"k\"></regkey>\r\n</regrootkey>\r\n"
         "<regrootkey hkey=\"$80000000\">\r\n<regkey name=\"k\"></regkey>\r\n</regrootkey>\r\n</qiv>\r\n"},
        {"a read-only source is packaged as archive only", "<qiv version=\"205\">" + group + "</qiv>",
         "<qiv version=\"205\">\r\n<group path=\"x\">\r\n<file attr=\"32\">one.dat</file>\r\n</group>\r\n</qiv>\r\n"},
        {"unless the project asks for its read-only bit", "<qiv version=\"205\" sourceattr=\"1\">" + group + "</qiv>",
         "<qiv version=\"205\">\r\n<group path=\"x\">\r\n<file attr=\"33\">one.dat</file>\r\n</group>\r\n</qiv>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(BuiltScript(project, c.description), c.script);
    }
    SetFileAttributesA((project.folder / "src\\one.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// One group per folder that holds something to pack, each placed before its parent's; names
// sorted; include and exclude patterns; the group's own files kept.
TEST(ProjectBuilder, AFolderInOneLine)
{
    TProject project;
    const std::string tree = project.folder / "tree";
    for (const char* file : {"b.txt", "A.exe", "skip.pdb", "docs\\index.html", "docs\\api\\calls.html",
                             "docs\\api\\x.pdb", "only-pdb\\y.pdb", "cache\\z.txt", "docs\\api\\deep\\last.txt"}) {
        // Folders are made on the way, since writing a file does not create them. Each file holds
        // its own relative path as its content.
        const std::string path = tree + "\\" + file;
        std::filesystem::create_directories(path.substr(0, path.rfind('\\')));
        WriteWholeFile(path, file);
    }
    // A folder with no file anywhere below it, which must not give rise to a group.
    std::filesystem::create_directories(tree + "\\empty");
    struct Case {
        const char* title;
        std::string group;
        std::string script;
    };
    // In the first case the patterns remove the .pdb files at any depth and the whole cache
    // folder, so "only-pdb", "cache" and "empty" get no group. The install path's closing
    // backslash is not doubled when a subfolder is joined to it, and the file named in the group
    // comes before those found. In the second case *.HTML matches without regard to letter case,
    // and the other pattern is matched against the path below the source folder.
    const std::vector<Case> cases = {
        {"the whole tree",
         "<group name=\"App\" path=\"[Install Path]\\\" source=\"tree\" exclude=\"*.pdb; cache\" dirdeletion=\"1\">"
         "<file source=\"src\\one.dat\">one.dat</file></group>",
         "<group name=\"App\\docs\\api\\deep\" path=\"[Install Path]\\docs\\api\\deep\" dirdeletion=\"1\">\r\n"
         "<file attr=\"32\">last.txt</file>\r\n</group>\r\n"
         "<group name=\"App\\docs\\api\" path=\"[Install Path]\\docs\\api\" dirdeletion=\"1\">\r\n"
         "<file attr=\"32\">calls.html</file>\r\n</group>\r\n"
         "<group name=\"App\\docs\" path=\"[Install Path]\\docs\" dirdeletion=\"1\">\r\n"
         "<file attr=\"32\">index.html</file>\r\n</group>\r\n"
         "<group name=\"App\" path=\"[Install Path]\\\" dirdeletion=\"1\">\r\n"
         "<file attr=\"32\">one.dat</file>\r\n<file attr=\"32\">A.exe</file>\r\n<file attr=\"32\">b.txt</file>\r\n</group>\r\n"},
        {"include by name and by path",
         "<group path=\"C:\\App\" source=\"tree/docs\" include=\"*.HTML;api\\deep\\*\"></group>",
         "<group path=\"C:\\App\\api\\deep\">\r\n<file attr=\"32\">last.txt</file>\r\n</group>\r\n"
         "<group path=\"C:\\App\\api\">\r\n<file attr=\"32\">calls.html</file>\r\n</group>\r\n"
         "<group path=\"C:\\App\">\r\n<file attr=\"32\">index.html</file>\r\n</group>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(BuiltScript(project, "<qiv version=\"205\">" + c.group + "</qiv>"),
                  "<qiv version=\"205\">\r\n" + c.script + "</qiv>\r\n");
    }
    TProjectBuilder builder(project.Describe("<qiv version=\"205\"><group path=\"x\" source=\"tree\"></group></qiv>"), "");
    builder.Build();
    // Without patterns, each of the nine files written above is packed, the .pdb files included,
    // and the empty folder adds nothing.
    EXPECT_EQ(builder.SourceFiles().size(), 9u);
    // The group's source parameter is an instruction to the builder and must not remain in the
    // script that is packaged.
    EXPECT_EQ(builder.Script().find("source"), std::string::npos) << builder.Script();
}

// The user guide's example: a product of 59 files in nested folders is a project of a few lines.
TEST(ProjectBuilder, AProductFolderOfFiftyNineFilesInAFewLines)
{
    TProject project;
    // The files go round the six folders by remainder, so the first five get ten files each and
    // the last gets nine. No file lies directly in "bin\plugins" or in "docs", so the order
    // checked below also covers folders that hold only subfolders.
    for (int i = 0; i < 59; ++i) {
        static const char* const folders[] = {"", "bin\\", "bin\\plugins\\a\\", "bin\\plugins\\b\\", "docs\\api\\", "samples\\"};
        const std::string path = project.folder / "app\\" + folders[i % 6] + "file" + std::to_string(i) + ".txt";
        std::filesystem::create_directories(path.substr(0, path.rfind('\\')));
        WriteWholeFile(path, std::to_string(i));
    }
    WriteWholeFile(project.folder / "app\\bin\\debug.pdb", "symbols");
    std::filesystem::create_directories(project.folder / "kit");
    WriteWholeFile(project.folder / "kit\\UnInstall.exe", "uninstaller");
    const std::string description =
        "<qiv id=\"AcmeStudio\" name=\"Acme Studio 3 \xE2\x80\x93 \xC3\x89" "dition M\xC3\xBCller\" "
        "instpath=\"[Program Files]\\Acme Studio\" instpathedit=\"2\" uninstall=\"1\">\n"
        "<group name=\"Studio\" path=\"[Install Path]\" source=\"app\" exclude=\"*.pdb;*.tmp;.git\" filedeletion=\"1\" dirdeletion=\"1\">\n"
        "<file source=\"kit\\UnInstall.exe\">UnInstall.exe</file>\n"
        "</group>\n"
        "<regrootkey hkey=\"HKLM\">\n"
        "<regkey name=\"Software\\Acme\\Studio\" deletable=\"1\">\n"
        "<regdata name=\"InstallPath\" type=\"1\" expmacros=\"1\">[Install Path]</regdata>\n"
        "</regkey>\n"
        "</regrootkey>\n"
        "</qiv>\n";
    EXPECT_LT(std::count(description.begin(), description.end(), '\n'), 30);
    TProjectBuilder builder(project.Describe(description), "");
    builder.Build();
    // The 59 numbered files and the uninstaller named in the group make 60; debug.pdb falls to the
    // exclude pattern.
    EXPECT_EQ(builder.SourceFiles().size(), 60u);
    const std::string script = builder.Script();
    // The dash, three bytes in UTF-8, must come out as the single byte 96 of the Western code
    // page, like the accented letters beside it.
    EXPECT_NE(script.find("name=\"Acme Studio 3 \x96 \xC9" "dition M\xFCller\""), std::string::npos) << script;
    EXPECT_NE(script.find("<regrootkey hkey=\"-2147483646\">"), std::string::npos) << script;
    // Every folder's group comes before its parent's: the uninstall empties them in turn.
    const std::vector<std::string> order = {"[Install Path]\\bin\\plugins\\a\"", "[Install Path]\\bin\\plugins\\b\"",
                                            "[Install Path]\\bin\\plugins\"", "[Install Path]\\bin\"",
                                            "[Install Path]\\docs\\api\"", "[Install Path]\\docs\"",
                                            "[Install Path]\\samples\"", "[Install Path]\""};
    size_t at = 0;
    for (const std::string& path : order) {
        // Each search starts where the last path was found, so a group that comes too early is not
        // found at all. The quote that ends each path keeps "[Install Path]\bin" from matching the
        // start of a deeper folder's path.
        const size_t found = script.find("path=\"" + path, at);
        ASSERT_NE(found, std::string::npos) << path << "\n" << script;
        at = found;
    }
}

TEST(PackageReader, ExtractRoundTripWithDates)
{
    TProject project;
    // An even second, because the package keeps dates in steps of two seconds and the extracted
    // files must get exactly this time back.
    const std::time_t date = LocalTime(2021, 3, 4, 5, 6, 8);
    for (const auto& source : project.sources) SetLastWriteTime(project.folder / "src\\" + source.first, date);
    TProjectBuilder builder(project.DescribeAll(), "");
    builder.Build();
    const std::string packageFile = project.folder / "Package.exe";
    TPackageWriter::Write(Stub(), Library(), builder.Blob(), builder.Script(), packageFile);

    const TPackageReader package(packageFile);
    package.Extract(project.folder / "out");
    EXPECT_EQ(ReadWholeFile(project.folder / "out\\Varnel.dll"), ReadWholeFile(Library()));
    EXPECT_EQ(ReadWholeFile(project.folder / "out\\DataBlob.bin"), AsText(builder.Blob()));
    EXPECT_EQ(ReadWholeFile(project.folder / "out\\Script.xml"), builder.Script());
    for (const auto& [name, bytes] : project.sources) {
        SCOPED_TRACE(name);
        // The macro in the group's path becomes an ordinary folder name without its brackets,
        // below a folder "files" that keeps the members apart from the package's own three parts.
        const std::string extracted = project.folder / "out\\files\\Install Path\\bin\\" + name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data, which
        // EXPECT_EQ would do.
        EXPECT_TRUE(ReadWholeFile(extracted) == AsText(bytes));
        EXPECT_EQ(LastWriteTime(extracted), date);
    }
}

TEST(PackageReader, ListReadableAndRaw)
{
    TProject project;
    for (const auto& source : project.sources)
        SetLastWriteTime(project.folder / "src\\" + source.first, LocalTime(2021, 3, 4, 5, 6, 8));
    TProjectBuilder builder(project.DescribeAll(), "");
    builder.Build();
    const std::string packageFile = project.folder / "Package.exe";
    TPackageWriter::Write(Stub(), Library(), builder.Blob(), builder.Script(), packageFile);
    const TPackageReader package(packageFile);

    std::ostringstream readable;
    package.List(readable);
    // The sizes are rounded to one decimal: 300000 bytes are 292.97 KiB and show as 293.0, and the
    // five files sum to 2401252 bytes, thus 2.3 MiB. The first line stops before the blob's size,
    // which depends on how well the data compresses.
    const std::vector<std::string> lines = {
        packageFile + ": 5 files, 2.3 MiB (data blob ",
        "Date                 Attr        Size  Form   File\n",
        "2021-03-04 05:06:08  ---A         0 B  stored [Install Path]\\bin\\empty.dat\n",
        "2021-03-04 05:06:08  ---A         1 B  stored [Install Path]\\bin\\one.dat\n",
        "2021-03-04 05:06:08  ---A     4.0 KiB  zlib   [Install Path]\\bin\\block.dat\n",
        "2021-03-04 05:06:08  ---A   293.0 KiB  stored [Install Path]\\bin\\random.dat\n",
        "2021-03-04 05:06:08  ---A     2.0 MiB  zlib   [Install Path]\\bin\\large.dat\n",
    };
    // Each line is sought on its own, so this checks the text and column widths but not the order
    // of the lines.
    for (const std::string& line : lines) EXPECT_NE(readable.str().find(line), std::string::npos) << line << readable.str();

    std::ostringstream raw;
    package.List(raw, true);
    std::string script = builder.Script();
    // The raw listing has bare line feeds while the builder's script has carriage returns too, so
    // these are taken out before the two are compared.
    script.erase(std::remove(script.begin(), script.end(), '\r'), script.end());
    // Searching backwards from position 0 can match only at the very start, so the listing has to
    // begin with the script.
    EXPECT_EQ(raw.str().rfind(script, 0), 0u);
    EXPECT_NE(raw.str().find("  [Install Path]\\bin\\large.dat"), std::string::npos) << raw.str();
}

TEST(PackageReader, StoredMembersAndUnsafeNames)
{
    // A package written by hand: a stored member next to a compressed one, as the engine allows.
    ScratchFolder scratch;
    // The first three bytes are the stored text, and the 11 from offset 3 are a zlib stream that
    // unpacks to the same "abc". Both files must therefore come out alike, although one is copied
    // and the other decoded.
    const Bytes blob = {'a', 'b', 'c', 0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
    const std::string script =
        "<qiv version=\"205\">\r\n<group path=\"[Install Path]\">\r\n"
        "<file pos=\"0\" size=\"3\" compressed=\"0\">stored.txt</file>\r\n"
        "<file pos=\"3\" size=\"3\" compressed=\"1\">packed.txt</file>\r\n"
        "</group>\r\n</qiv>\r\n";
    TPackageWriter::Write(Stub(), Library(), blob, script, scratch / "Package.exe");
    TPackageReader(scratch / "Package.exe").Extract(scratch / "out");
    EXPECT_EQ(ReadWholeFile(scratch / "out\\files\\Install Path\\stored.txt"), "abc");
    EXPECT_EQ(ReadWholeFile(scratch / "out\\files\\Install Path\\packed.txt"), "abc");

    const std::string escaping =
        "<qiv version=\"205\">\r\n<group path=\"[Install Path]\">\r\n"
        "<file pos=\"0\" size=\"3\">..\\..\\evil.txt</file>\r\n</group>\r\n</qiv>\r\n";
    TPackageWriter::Write(Stub(), Library(), blob, escaping, scratch / "Evil.exe");
    // The error has to name the path as the script writes it. The check after it makes sure that
    // no such file has appeared beside the extraction folder.
    EXPECT_EQ(ErrorMessageOf<Exception>([&] { TPackageReader(scratch / "Evil.exe").Extract(scratch / "evil"); }),
              "Packaged path ..\\..\\evil.txt leaves the extraction folder");
    EXPECT_FALSE(FileExists(scratch / "evil.txt"));
}

// Members read as the engine reads them, through its own member reader; the declared size
// must be what the member holds and only counts bytes, so a tiny package declaring 2 GiB fails at once without allocating them.
TEST(PackageReader, DamagedMembers)
{
    ScratchFolder scratch;
    Bytes blob = {'a', 'b', 'c', 0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
    // "abc" again, its checksum's last byte wrong.
    const Bytes wrongChecksum = {0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x28};
    // The blob is now 25 bytes long: stored text at 0 to 2, the good stream at 3 to 13, the one
    // with the wrong checksum at 14 to 24. The positions in the cases below rest on this layout.
    blob.insert(blob.end(), wrongChecksum.begin(), wrongChecksum.end());
    // The script lists no files, because the members are described by hand below, with positions
    // and sizes that no builder would write.
    const std::string script = "<qiv version=\"205\">\r\n</qiv>\r\n";
    TPackageWriter::Write(Stub(), Library(), blob, script, scratch / "Package.exe");
    const TPackageReader package(scratch / "Package.exe");
    const std::string prefix = scratch / "Package.exe" + ": f: ";

    struct Case {
        const char* description;
        int32_t pos;
        int32_t size;
        bool compressed;
        std::string message;
    };
    // Position 25 equals the blob's length and so already lies outside. At 23 only two bytes are
    // left for a size of 3. The good stream at 3 yields three bytes, so sizes 4 and 2 fail in
    // opposite ways and 3 succeeds. The byte at 0 is the letter a, which begins no zlib stream. A
    // size of 0 passes even at 1000, because there is nothing to read.
    const std::vector<Case> cases = {
        {"beyond the end", 25, 1, false, "Member at 25 lies beyond the end of the data (25 bytes)"},
        {"stored member too short", 23, 3, false, "Stored member at 23 ends before its 3 bytes"},
        {"stream yields too little", 3, 4, true, "Compressed member at 3 ends before its 4 bytes"},
        {"stream holds more than its size", 3, 2, true, "Compressed member at 3 holds more than its 2 bytes"},
        {"the size the stream holds", 3, 3, true, NoError},
        {"no zlib stream", 0, 3, true, "Compressed member at 0 is damaged (no valid zlib stream, or a wrong checksum)"},
        {"wrong checksum", 14, 3, true, "Compressed member at 14 is damaged (no valid zlib stream, or a wrong checksum)"},
        {"declares 2 GiB, compressed", 3, 2147483647, true, "Compressed member at 3 ends before its 2147483647 bytes"},
        {"declares 2 GiB, stored", 0, 2147483647, false, "Stored member at 0 ends before its 2147483647 bytes"},
        {"negative size", 0, -1, false, "Invalid member position 0 or size -1"},
        {"empty file anywhere", 1000, 0, true, NoError},
    };
    const SIZE_T peakBefore = PeakCommittedMemory();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        TPackagedFile file;
        file.Name = "f";
        file.Pos = test.pos;
        file.Size = test.size;
        file.Compressed = test.compressed;
        const std::string message = ErrorMessageOf<Exception>([&] { package.Content(file); });
        // An action that raises nothing gives NoError without the file prefix, so the prefix is
        // added only when there is a message. An unexpected success or an unexpected error still
        // fails, as the two texts then differ.
        EXPECT_EQ(message, message == NoError ? test.message : prefix + test.message);
    }
    // The limit is 64 MiB: far above what 25 bytes of data need and far below the 2 GiB that two
    // of the cases declare.
    EXPECT_LT(PeakCommittedMemory() - peakBefore, SIZE_T(64) << 20);
}

TEST(ProjectBuilder, Errors)
{
    TProject project;
    WriteWholeFile(project.folder / "text.exe", "not a program");
    // Has a file name of its own, because the calls of DescribeAll below write project.xml again
    // and would replace it.
    const std::string missingSource = project.Describe("<qiv><group><file source=\"src\\gone.dat\">gone</file></group></qiv>",
                                                     "missing.xml");
    struct Case {
        const char* description;
        std::string project;
        std::string stub;
        std::string library;
        std::string message;
    };
    // The first two cases fail while the project is built. The others use a good project and fail
    // when the package is written, where the stub and the library first come in; each spoils one
    // of the two, so the message can be put down to that file.
    const std::vector<Case> cases = {
        {"missing project file", project.folder / "none.xml", Stub(), Library(),
         "Cannot read file " + project.folder / "none.xml"},
        {"missing source", missingSource, Stub(), Library(),
         "Source file " + project.folder / "src\\gone.dat" + " of <file>gone</file> not found"},
        {"stub is no program", project.DescribeAll(), project.folder / "text.exe", Library(),
         project.folder / "text.exe" + " is not a PE file"},
        {"library is no program", project.DescribeAll(), Stub(), project.folder / "text.exe",
         project.folder / "text.exe" + " is not a PE file"},
        {"missing stub", project.DescribeAll(), project.folder / "none.exe", Library(),
         "Cannot read file " + project.folder / "none.exe"},
        {"stub is a library", project.DescribeAll(), Library(), Library(),
         Library() + " is not a console program: give Install.exe as the stub"},
        {"stub carries a package", project.DescribeAll(), project.folder / "Built.exe", Library(),
         project.folder / "Built.exe" + " already carries a package: give the bare Install.exe as the stub"},
        {"stub is the uninstaller", project.DescribeAll(), TestProgramFolder() + "\\UnInstall.exe", Library(),
         TestProgramFolder() + "\\UnInstall.exe" + " is the kit's UnInstall.exe: give the kit's Install.exe as the stub"},
        {"stub is another console program", project.DescribeAll(), TestProgramFolder() + "\\probe.exe", Library(),
         TestProgramFolder() + "\\probe.exe" + " is not the kit's Install.exe (it lacks the kit's mark): give "
                                               "Install.exe as the stub"},
        {"library is a program", project.DescribeAll(), Stub(), Stub(),
         Stub() + " is not a library: give Varnel.dll as the library"},
        {"library without the entry points", project.DescribeAll(), Stub(), TestProgramFolder() + "\\SiblingLib.dll",
         TestProgramFolder() + "\\SiblingLib.dll" + " does not export Install: give Varnel.dll as the library"},
    };
    {
        // The table holds only the path of Built.exe, so the file has to be written before the
        // loop reaches the case that offers a finished package as the stub.
        TProjectBuilder built(project.DescribeAll(), "");
        built.Build();
        TPackageWriter::Write(Stub(), Library(), built.Blob(), built.Script(), project.folder / "Built.exe");
    }
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        // Building and writing share one action, so a case need not say which step is to fail; the
        // message alone tells.
        EXPECT_EQ(ErrorMessageOf<Exception>([&] {
                      TProjectBuilder builder(test.project, "");
                      builder.Build();
                      TPackageWriter::Write(test.stub, test.library, builder.Blob(), builder.Script(),
                                            project.folder / "Package.exe");
                  }),
                  test.message);
    }
    // Element names are matched by letter case: File is refused although file is known. Parameter
    // names are more lenient, as the upper-case SOURCE in an earlier test shows.
    const std::string stranger = project.Describe("<qiv><group><File>x</File></group></qiv>", "stranger.xml");
    EXPECT_EQ(ErrorMessageOf<Exception>([&] { TProjectBuilder(stranger, "").Build(); }),
              "Unsupported subtag <File> found in <group> in " + stranger);
    // The bare stub is a valid program without a package, so the reader fails on the first part it
    // misses. The braces are needed: with parentheses the statement would declare a function named
    // Stub instead of creating a reader.
    EXPECT_EQ(ErrorMessageOf<Exception>([&] { TPackageReader{Stub()}; }), Stub() + " holds no resource 201 (library)");
}

// Chunks compressed side by side make one valid zlib stream per member, and the same bytes
// whatever the number of threads; members that do not shrink are stored, a long one read again.
TEST(BlobWriter, SameBlobWhateverTheThreadsAtEveryChunkBoundary)
{
    ScratchFolder scratch;
    const size_t chunk = 1024 * 1024;
    std::vector<std::pair<std::string, Bytes>> sources;
    // The sizes lie on both sides of the chunk's end: one byte short, exactly full, one byte over,
    // and two full chunks with 3 bytes in a third.
    for (size_t size : {size_t(0), size_t(1), chunk - 1, chunk, chunk + 1, 2 * chunk + 3}) {
        // The seed is the size's lowest byte, so one byte short of a chunk gives 255 and a full
        // chunk gives 0. Neighbouring sizes thus differ in content and not just in length.
        sources.emplace_back("text" + std::to_string(size), Compressible(size, uint8_t(size)));
        sources.emplace_back("random" + std::to_string(size), Pattern(size, uint8_t(size + 1)));
    }
    for (const auto& [name, bytes] : sources) WriteWholeFile(scratch / name, AsText(bytes));

    Bytes firstBlob;
    for (unsigned threads : {1u, 2u, 3u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        TMemoryStream out;
        std::vector<TBlobMember> members;
        // The stream and the member list are declared before the writer and so outlive it, which
        // matters because the writer is given the stream and the callback holds the list by
        // reference.
        TBlobWriter writer(out, nullptr, threads);
        for (const auto& source : sources)
            writer.Add(scratch / source.first, source.first, [&](const TBlobMember& member) { members.push_back(member); });
        // The blob and the member list are looked at only after this call, when the work for the
        // added files has been brought to its end.
        writer.Finish();
        // The data is cut to the size the writer reports, so a number that is too small would show
        // up as a damaged or missing last member.
        const Bytes blob(out.Data().begin(), out.Data().begin() + std::ptrdiff_t(writer.Size()));
        // Only the first round finds this empty, so the blob made with one thread is the reference
        // for two and three threads.
        if (firstBlob.empty()) firstBlob = blob;
        EXPECT_TRUE(blob == firstBlob);

        ASSERT_EQ(members.size(), sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            const Bytes& source = sources[i].second;
            SCOPED_TRACE(sources[i].first);
            EXPECT_EQ(size_t(members[i].Size), source.size());
            // Text of 0 or 1 bytes is stored too, since a zlib stream would be longer than the
            // text itself; from chunk size on, the text members shrink.
            EXPECT_EQ(members[i].Compressed, sources[i].first.rfind("text", 0) == 0 && source.size() > 1);
            Bytes content;
            if (members[i].Compressed) {
                // The rest of the blob is offered, later members included, and one inflate run has
                // to reach the stream's end. Chunks that were merely separate streams in a row
                // would stop it after the first, and the content would come out too short.
                ASSERT_NE(ZlibStreamLength(blob.data() + members[i].Pos, blob.size() - size_t(members[i].Pos), content), 0u);
            } else {
                content.assign(blob.begin() + members[i].Pos, blob.begin() + members[i].Pos + std::ptrdiff_t(source.size()));
            }
            EXPECT_TRUE(content == source);
        }
    }
}
