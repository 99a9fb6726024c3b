// The builder's packages from the project description to the bytes: blob layout, the script it
// writes, DOS dates, list and extract round trips, and its errors.
#include <gtest/gtest.h>

#include <sys/utime.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>

#include <zlib.h>

#include "BlobReader.h"
#include "DosDateTime.h"
#include "FileBytes.h"
#include "PackageFormat.h"
#include "PackageReader.h"
#include "PackageWriter.h"
#include "PackagingError.h"
#include "ProjectBuilder.h"
#include "TestSupport.h"

namespace {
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

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

void SetLastWriteTime(const std::string& fileName, std::time_t time)
{
    _utimbuf times{time, time};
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
    while (result == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = uInt(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        content.insert(content.end(), buffer.data(), stream.next_out);
    }
    const size_t used = result == Z_STREAM_END ? available - stream.avail_in : 0;
    inflateEnd(&stream);
    return used;
}

std::string ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return "<no error>";
}

// A project folder with sources at the sizes where bugs live, and its description.
struct TProject {
    ScratchFolder folder;
    std::vector<std::pair<std::string, Bytes>> sources = {
        {"empty.dat", Bytes()},
        {"one.dat", Bytes{'x'}},
        {"block.dat", Pattern(4096, 3)},
        {"large.dat", Pattern(300000, 4)},
    };

    TProject()
    {
        std::filesystem::create_directory(folder / "src");
        for (const auto& [name, bytes] : sources) WriteWholeFile(folder / "src" + "\\" + name, AsText(bytes));
    }

    std::string Describe(const std::string& description, const std::string& fileName = "project.xml")
    {
        WriteWholeFile(folder / fileName, description);
        return folder / fileName;
    }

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
}

TEST(DosDateTime, FromUnixTime)
{
    struct Case {
        const char* description;
        std::time_t time;
        uint32_t expected;
    };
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
        EXPECT_EQ(uint32_t(DosDateTimeFromUnixTime(test.time)), test.expected);
    }
    EXPECT_EQ(UnixTimeFromDosDateTime(DosDateTimeFromUnixTime(LocalTime(2021, 3, 4, 5, 6, 8))),
              LocalTime(2021, 3, 4, 5, 6, 8));
}

TEST(ProjectBuilder, BlobHoldsConsecutiveMaximumLevelZlibStreams)
{
    TProject project;
    TProjectBuilder builder(project.DescribeAll(), "");
    builder.Build();
    TPackageWriter::Write(Stub(), Stub(), builder.Blob(), builder.Script(), project.folder / "Package.exe");
    const TPackageReader package(project.folder / "Package.exe");
    const std::vector<TPackagedFile> files = package.Files();
    ASSERT_EQ(files.size(), project.sources.size());

    const Bytes& blob = builder.Blob();
    EXPECT_EQ(package.Blob(), blob);
    size_t expectedPos = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i].Name);
        EXPECT_EQ(files[i].Name, project.sources[i].first);
        ASSERT_EQ(size_t(files[i].Pos), expectedPos);
        ASSERT_LT(expectedPos + 2, blob.size());
        EXPECT_EQ(blob[expectedPos], 0x78);
        EXPECT_EQ(blob[expectedPos + 1], 0xDA);
        EXPECT_TRUE(files[i].Compressed);
        EXPECT_EQ(size_t(files[i].Size), project.sources[i].second.size());
        Bytes content;
        const size_t length = ZlibStreamLength(blob.data() + expectedPos, blob.size() - expectedPos, content);
        ASSERT_NE(length, 0u);
        EXPECT_EQ(content, project.sources[i].second);
        expectedPos += length;
    }
    EXPECT_EQ(expectedPos, blob.size());
}

TEST(ProjectBuilder, ScriptInWriterLayoutWithFilledParameters)
{
    TProject project;
    const std::string description =
        "<qiv version=\"203\" name=\"Demo\">\n"
        "  <group path=\"[Install Path]\">\n"
        "    <file SOURCE=\"src/one.dat\" attr=\"1\" overwrite=\"1\">one.dat</file>\n"
        "    <file source=\"src\\block.dat\">block.dat</file>\n"
        "  </group>\n"
        "</qiv>\n";
    SetLastWriteTime(project.folder / "src\\one.dat", LocalTime(2021, 3, 4, 5, 6, 8));
    SetLastWriteTime(project.folder / "src\\block.dat", LocalTime(2009, 12, 31, 23, 59, 59));
    TProjectBuilder builder(project.Describe(description), "");
    builder.Build();
    const int32_t oneDate = PackageFormat::MakeDosDateTime(2021, 3, 4, 5, 6, 8);
    const int32_t blockDate = PackageFormat::MakeDosDateTime(2009, 12, 31, 23, 59, 58);
    const std::string expected =
        "<qiv version=\"203\" name=\"Demo\">\r\n"
        "<group path=\"[Install Path]\">\r\n"
        "<file attr=\"1\" overwrite=\"1\" pos=\"0\" size=\"1\" compressed=\"1\" date=\"" + std::to_string(oneDate) +
        "\">one.dat</file>\r\n"
        "<file pos=\"9\" size=\"4096\" compressed=\"1\" date=\"" + std::to_string(blockDate) +
        "\" attr=\"32\">block.dat</file>\r\n"
        "</group>\r\n"
        "</qiv>\r\n";
    EXPECT_EQ(builder.Script(), expected);
}

TEST(ProjectBuilder, VersionAndSourceDefaults)
{
    TProject project;
    // No version on the root, a source named by the element's text, a base folder given apart.
    TProjectBuilder builder(project.Describe("<qiv><group><file>one.dat</file></group></qiv>"),
                            project.folder / "src");
    builder.Build();
    const std::string script = builder.Script();
    EXPECT_EQ(script.rfind("<qiv version=\"205\">\r\n", 0), 0u) << script;
    EXPECT_NE(script.find("size=\"1\""), std::string::npos) << script;
    EXPECT_EQ(script.find("source"), std::string::npos) << script;
}

TEST(PackageReader, ExtractRoundTrip)
{
    TProject project;
    TProjectBuilder builder(project.DescribeAll(), "");
    builder.Build();
    const std::string packageFile = project.folder / "Package.exe";
    TPackageWriter::Write(Stub(), Stub(), builder.Blob(), builder.Script(), packageFile);

    const TPackageReader package(packageFile);
    package.Extract(project.folder / "out");
    EXPECT_EQ(ReadWholeFile(project.folder / "out\\Varnel.dll"), ReadWholeFile(Stub()));
    EXPECT_EQ(ReadWholeFile(project.folder / "out\\Install.xml"), AsText(builder.Blob()));
    EXPECT_EQ(ReadWholeFile(project.folder / "out\\UnInstall.xml"), builder.Script());
    for (const auto& [name, bytes] : project.sources) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadWholeFile(project.folder / "out\\files\\Install Path\\bin\\" + name), AsText(bytes));
    }

    std::ostringstream listing;
    package.List(listing);
    EXPECT_EQ(listing.str().rfind(builder.Script(), 0), 0u);
    EXPECT_NE(listing.str().find("[Install Path]\\bin\\large.dat"), std::string::npos) << listing.str();
}

TEST(PackageReader, StoredMembersAndUnsafeNames)
{
    // A package written by hand: a stored member next to a compressed one, as the engine allows.
    ScratchFolder scratch;
    const Bytes blob = {'a', 'b', 'c', 0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
    const std::string script =
        "<qiv version=\"205\">\r\n<group path=\"[Install Path]\">\r\n"
        "<file pos=\"0\" size=\"3\" compressed=\"0\">stored.txt</file>\r\n"
        "<file pos=\"3\" size=\"3\" compressed=\"1\">packed.txt</file>\r\n"
        "</group>\r\n</qiv>\r\n";
    TPackageWriter::Write(Stub(), Stub(), blob, script, scratch / "Package.exe");
    TPackageReader(scratch / "Package.exe").Extract(scratch / "out");
    EXPECT_EQ(ReadWholeFile(scratch / "out\\files\\Install Path\\stored.txt"), "abc");
    EXPECT_EQ(ReadWholeFile(scratch / "out\\files\\Install Path\\packed.txt"), "abc");

    const std::string escaping =
        "<qiv version=\"205\">\r\n<group path=\"[Install Path]\">\r\n"
        "<file pos=\"0\" size=\"3\">..\\..\\evil.txt</file>\r\n</group>\r\n</qiv>\r\n";
    TPackageWriter::Write(Stub(), Stub(), blob, escaping, scratch / "Evil.exe");
    EXPECT_EQ(ErrorOf([&] { TPackageReader(scratch / "Evil.exe").Extract(scratch / "evil"); }),
              "Packaged path ..\\..\\evil.txt leaves the extraction folder");
    EXPECT_FALSE(FileExists(scratch / "evil.txt"));
}

TEST(BlobReader, DamagedMembers)
{
    const Bytes blob = {'a', 'b', 'c', 0x78, 0x9C, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};
    struct Case {
        const char* description;
        int32_t pos;
        int32_t size;
        bool compressed;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"beyond the end", 14, 1, false, "Member at 14 lies beyond the end of the data (14 bytes)"},
        {"stored member too short", 12, 3, false, "Stored member at 12 ends before its 3 bytes"},
        {"stream yields too little", 3, 4, true, "Compressed member at 3 ends before its 4 bytes"},
        {"no zlib stream", 0, 3, true, "Member at 0 is no valid zlib stream"},
        {"negative size", 0, -1, false, "Invalid member position 0 or size -1"},
        {"empty file anywhere", 1000, 0, true, "<no error>"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        EXPECT_EQ(ErrorOf([&] { TBlobReader(blob).Member(test.pos, test.size, test.compressed); }), test.message);
    }
}

TEST(ProjectBuilder, Errors)
{
    TProject project;
    WriteWholeFile(project.folder / "text.exe", "not a program");
    const std::string missingSource = project.Describe("<qiv><group><file source=\"src\\gone.dat\">gone</file></group></qiv>",
                                                     "missing.xml");
    struct Case {
        const char* description;
        std::string project;
        std::string stub;
        std::string library;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing project file", project.folder / "none.xml", Stub(), Stub(),
         "Cannot read file " + project.folder / "none.xml"},
        {"missing source", missingSource, Stub(), Stub(),
         "Source file " + project.folder / "src\\gone.dat" + " of <file>gone</file> not found"},
        {"stub is no program", project.DescribeAll(), project.folder / "text.exe", Stub(),
         project.folder / "text.exe" + " is not a PE file"},
        {"library is no program", project.DescribeAll(), Stub(), project.folder / "text.exe",
         project.folder / "text.exe" + " is not a PE file"},
        {"missing stub", project.DescribeAll(), project.folder / "none.exe", Stub(),
         "Cannot read file " + project.folder / "none.exe"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        EXPECT_EQ(ErrorOf([&] {
                      TProjectBuilder builder(test.project, "");
                      builder.Build();
                      TPackageWriter::Write(test.stub, test.library, builder.Blob(), builder.Script(),
                                            project.folder / "Package.exe");
                  }),
                  test.message);
    }
    const std::string stranger = project.Describe("<qiv><group><File>x</File></group></qiv>", "stranger.xml");
    EXPECT_EQ(ErrorOf([&] { TProjectBuilder(stranger, "").Build(); }),
              "Unsupported subtag <File> found in <group> in " + stranger);
    EXPECT_EQ(ErrorOf([&] { TPackageReader{Stub()}; }), Stub() + " holds no resource 201 (library)");
}
