// The package's resources as Windows reads them (FindResourceA on the package mapped as data,
// PE32+ and PE32) and as the builder's own reader parses them, hand-made images included.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <windows.h>
#include <imagehlp.h>

#include "FileBytes.h"
#include "PackageFormat.h"
#include "PackageWriter.h"
#include "PackagingError.h"
#include "PeFixtures.h"
#include "PeImage.h"
#include "ProgramRun.h"
#include "ResourceTree.h"
#include "TestSupport.h"
#include "UniqueHandle.h"

namespace {
const std::string Script = "<qiv version=\"205\">\r\n</qiv>\r\n";

Bytes Pattern(size_t size, uint8_t seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7 + i / 251);
    return bytes;
}

const Bytes Library = Pattern(3001, 1);
const Bytes Blob = Pattern(70001, 2);

std::string StubPath(const char* name) { return TestProgramFolder() + "\\" + name; }

TPeImage AttachPayloads(const std::string& stubFile)
{
    return TPackageWriter::Attach(TPeImage::Load(stubFile), Library, Blob, Script);
}

TPeImage Save(const TPeImage& image, const std::string& fileName)
{
    WriteFileBytes(fileName, image.Data());
    return image;
}

// LoadLibraryExA as a data file: the way resources of a foreign executable are read.
UniqueModule LoadDataModule(const std::string& fileName)
{
    return UniqueModule(LoadLibraryExA(fileName.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

// The resource's bytes through FindResourceA, LoadResource and LockResource; empty when absent.
const LPCSTR RcData = MAKEINTRESOURCEA(PackageFormat::ResourceType);

std::string WindowsResource(HMODULE module, LPCSTR name, LPCSTR type = RcData)
{
    HRSRC resource = FindResourceA(module, name, type);
    if (resource == nullptr) return "<absent>";
    HGLOBAL loaded = LoadResource(module, resource);
    const char* data = static_cast<const char*>(LockResource(loaded));
    return std::string(data, SizeofResource(module, resource));
}

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

const Bytes* Payload(const TResourceTree& tree, uint16_t id)
{
    const TResourceData* data = tree.Find(TResourceKey::FromId(PackageFormat::ResourceType),
                                          TResourceKey::FromId(id), TResourceKey::FromId(0));
    return data ? &data->Data : nullptr;
}

void ExpectPayloadsParsed(const TPeImage& package)
{
    const TResourceTree tree = TResourceTree::Read(package);
    ASSERT_NE(Payload(tree, PackageFormat::LibraryResource), nullptr);
    ASSERT_NE(Payload(tree, PackageFormat::BlobResource), nullptr);
    ASSERT_NE(Payload(tree, PackageFormat::ScriptResource), nullptr);
    EXPECT_EQ(*Payload(tree, PackageFormat::LibraryResource), Library);
    EXPECT_EQ(*Payload(tree, PackageFormat::BlobResource), Blob);
    EXPECT_EQ(AsText(*Payload(tree, PackageFormat::ScriptResource)), Script);
}

// The bytes a signing tool appends: the certificate table at the end of the file, which is first
// padded to 8 bytes, and the certificate directory entry giving its file offset and size. The
// table's length is no multiple of 8, so that the padding after it shows.
const std::string CertificateTable = "a certificate table that no package may keep, ever....";

size_t CertificateEntry(const Bytes& image)
{
    const size_t optional = Get32(image, 0x3C) + 24;
    const bool pe32Plus = image.at(optional) == 0x0B && image.at(optional + 1) == 0x02;
    return optional + (pe32Plus ? 112 : 96) + 4 * 8;
}

// bytesAfter: zeros after the table, which a tool writes to end the file at 8 bytes.
Bytes Signed(Bytes image, size_t bytesAfter = 0)
{
    const size_t at = (image.size() + 7) / 8 * 8;
    image.resize(at, 0);
    image.insert(image.end(), CertificateTable.begin(), CertificateTable.end());
    image.resize(image.size() + bytesAfter, 0);
    Put32(image, CertificateEntry(image), uint32_t(at));
    Put32(image, CertificateEntry(image) + 4, uint32_t(CertificateTable.size()));
    return image;
}

bool HoldsCertificateTable(const Bytes& image)
{
    return std::search(image.begin(), image.end(), CertificateTable.begin(), CertificateTable.end()) != image.end();
}

}

// What Windows itself reads from a package of either kind of stub: the payloads as neutral
// RT_RCDATA resources and the stub's own resources, numbered, named and its manifest. Windows
// maps a 32-bit image as data in a 64-bit process too.
TEST(PeResources, PackagesAreReadByWindows)
{
    struct Resource {
        const char* description;
        LPCSTR name;
        std::string bytes;
    };
    const std::vector<Resource> resources = {
        {"library", MAKEINTRESOURCEA(PackageFormat::LibraryResource), AsText(Library)},
        {"blob", MAKEINTRESOURCEA(PackageFormat::BlobResource), AsText(Blob)},
        {"script", MAKEINTRESOURCEA(PackageFormat::ScriptResource), Script},
        {"stub's numbered resource", MAKEINTRESOURCEA(300), "stub-own"},
        {"stub's named resource", "STUBDATA", "named"},
    };
    ScratchFolder scratch;
    bool stubMissing = false;
    for (const char* stubName : {"builder_stub.exe", "builder_stub32.exe"}) {
        SCOPED_TRACE(stubName);
        if (!FileExists(StubPath(stubName))) {
            stubMissing = true;
            continue;
        }
        const std::string package = scratch / (std::string("Package-") + stubName);
        Save(AttachPayloads(StubPath(stubName)), package);
        EXPECT_EQ(TPeImage::Open(package).ResourceRawOffset() % 0x1000, 0u);

        const UniqueModule module = LoadDataModule(package);
        ASSERT_TRUE(module);
        for (const Resource& resource : resources) {
            SCOPED_TRACE(resource.description);
            EXPECT_EQ(WindowsResource(module.get(), resource.name), resource.bytes);
        }
        HRSRC neutral = FindResourceExA(module.get(), RcData, MAKEINTRESOURCEA(PackageFormat::ScriptResource),
                                        MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
        EXPECT_NE(neutral, nullptr);
        const std::string manifest = WindowsResource(module.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
        EXPECT_NE(manifest.find("Varnel.BuilderStub"), std::string::npos) << manifest;
    }
    if (stubMissing) GTEST_SKIP() << "no i686 compiler found when the tests were configured";
}

// A package for one user asks for no elevation: the stub's manifest keeps everything else.
TEST(PeResources, PackageForOneUserRunsAsInvoker)
{
    ScratchFolder scratch;
    const std::string package = scratch / "PerUser.exe";
    Save(TPackageWriter::Attach(TPeImage::Load(StubPath("builder_stub.exe")), Library, Blob, Script,
                                TExecutionLevel::AsInvoker),
         package);
    const UniqueModule module = LoadDataModule(package);
    ASSERT_TRUE(module);
    const std::string manifest = WindowsResource(module.get(), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    EXPECT_NE(manifest.find("Varnel.BuilderStub"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\""), std::string::npos) << manifest;
    EXPECT_EQ(RunProgram(Quoted(package)).ExitCode, 7u);
}

TEST(PeResources, ManifestAsInvokerKeepsTheRest)
{
    struct Case {
        std::string manifest, expected;
    };
    const std::string trustInfo =
        "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n    <security>\r\n      <requestedPrivileges>\r\n"
        "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\r\n      </requestedPrivileges>\r\n"
        "    </security>\r\n  </trustInfo>\r\n";
    const std::vector<Case> cases = {
        {"<a><requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/></a>",
         "<a><requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/></a>"},
        {"<assembly><x/></assembly>", "<assembly><x/>" + trustInfo + "</assembly>"},
        {"", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<assembly xmlns=\"urn:schemas-microsoft-com:"
             "asm.v1\" manifestVersion=\"1.0\">\r\n" + trustInfo + "</assembly>\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, TPackageWriter::ManifestAsInvoker(c.manifest)) << c.manifest;
}

TEST(PeResources, PackageStillStartsAndHasAValidChecksum)
{
    ScratchFolder scratch;
    const std::string package = scratch / "Package.exe";
    Save(AttachPayloads(StubPath("builder_stub.exe")), package);

    EXPECT_EQ(RunProgram(Quoted(package)).ExitCode, 7u);
    DWORD headerSum = 0;
    DWORD computedSum = 0;
    ASSERT_EQ(MapFileAndCheckSumA(package.c_str(), &headerSum, &computedSum), DWORD(CHECKSUM_SUCCESS));
    EXPECT_EQ(headerSum, computedSum);
}

// A package used as the stub of the next one: the payloads are replaced, not added again,
// and the resource section is rewritten in place instead of growing the file.
TEST(PeResources, RebuildingReplacesPayloads)
{
    const TPeImage first = AttachPayloads(StubPath("builder_stub.exe"));
    const Bytes smallLibrary = Pattern(10, 9);
    const TPeImage second = TPackageWriter::Attach(first, smallLibrary, Blob, Script);

    const TResourceTree tree = TResourceTree::Read(second);
    EXPECT_EQ(tree.Count(), TResourceTree::Read(first).Count());
    ASSERT_NE(Payload(tree, PackageFormat::LibraryResource), nullptr);
    EXPECT_EQ(*Payload(tree, PackageFormat::LibraryResource), smallLibrary);
    EXPECT_LT(second.Data().size(), first.Data().size());

    ScratchFolder scratch;
    Save(second, scratch / "Package.exe");
    EXPECT_EQ(RunProgram(Quoted(scratch / "Package.exe")).ExitCode, 7u);
}

TEST(PeResources, Pe32PackageIsParsedBack)
{
    const std::string stub = StubPath("builder_stub32.exe");
    if (!FileExists(stub)) GTEST_SKIP() << "no i686 compiler found when the tests were configured";
    const TPeImage package = AttachPayloads(stub);
    EXPECT_FALSE(package.IsPe32Plus());
    ExpectPayloadsParsed(package);

    const TResourceTree tree = TResourceTree::Read(package);
    const TResourceData* own = tree.Find(TResourceKey::FromId(10), TResourceKey::FromId(300), TResourceKey::FromId(1033));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(AsText(own->Data), "stub-own");
    EXPECT_NE(tree.Find(TResourceKey::FromId(10), TResourceKey::FromName(u"STUBDATA"), TResourceKey::FromId(1033)),
              nullptr);
    EXPECT_NE(tree.Find(TResourceKey::FromId(24), TResourceKey::FromId(1), TResourceKey::FromId(1033)), nullptr);

}

TEST(PeResources, HandMadeImagesWithoutResources)
{
    for (bool pe32Plus : {false, true}) {
        SCOPED_TRACE(pe32Plus ? "PE32+" : "PE32");
        const TPeImage stub(MinimalImage(pe32Plus, 2), "minimal.exe");
        EXPECT_EQ(TResourceTree::Read(stub).Count(), 0u);
        const TPeImage package = TPackageWriter::Attach(stub, Library, Blob, Script);
        EXPECT_EQ(package.IsPe32Plus(), pe32Plus);
        ExpectPayloadsParsed(package);
        // Image size covers the new section, which starts past the last one.
        const TDataDirectory resources = package.ResourceDirectory();
        EXPECT_EQ(resources.Rva, 0x3000u);
        const size_t optional = 0x40 + 24;
        EXPECT_EQ(Get32(package.Data(), optional + 56), 0x3000u + ((resources.Size + 0xFFF) & ~0xFFFu));
        EXPECT_EQ(package.Data().size() % 0x200, 0u);
        // At a page boundary of the file, so that the loader maps the section.
        EXPECT_EQ(package.ResourceRawOffset() % 0x1000, 0u);
    }
}

// A signed stub gives an unsigned package: the old signature would no longer hold, and a table
// left in the file would be signed over or taken for the package's own. The file ends with the
// resource section, its checksum is right, and the package still starts.
TEST(PeResources, StubSignatureIsCutFromThePackage)
{
    struct Case {
        const char* description;
        Bytes stub;
        bool runs;
    };
    const std::vector<Case> cases = {
        {"PE32", Signed(MinimalImage(false, 2)), false},
        {"PE32+", Signed(MinimalImage(true, 2)), false},
        {"PE32+ file padded to 8 bytes after the table", Signed(MinimalImage(true, 1), 2), false},
        {"builder stub", Signed(ReadFileBytes(StubPath("builder_stub.exe"))), true},
    };
    ScratchFolder scratch;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        ASSERT_TRUE(HoldsCertificateTable(test.stub));
        const TPeImage package = TPackageWriter::Attach(TPeImage(test.stub, "signed.exe"), Library, Blob, Script);
        EXPECT_EQ(package.CertificateTable().Rva, 0u);
        EXPECT_EQ(package.CertificateTable().Size, 0u);
        EXPECT_FALSE(HoldsCertificateTable(package.Data()));
        EXPECT_EQ(package.Data().size(),
                  package.ResourceRawOffset() + package.ResourceRawSize(package.ResourceDirectory().Size));
        ExpectPayloadsParsed(package);
        if (!test.runs) continue;
        const std::string file = scratch / "Package.exe";
        Save(package, file);
        EXPECT_EQ(RunProgram(Quoted(file)).ExitCode, 7u);
        DWORD headerSum = 0;
        DWORD computedSum = 0;
        ASSERT_EQ(MapFileAndCheckSumA(file.c_str(), &headerSum, &computedSum), DWORD(CHECKSUM_SUCCESS));
        EXPECT_EQ(headerSum, computedSum);
    }
}

TEST(PeResources, Errors)
{
    ScratchFolder scratch;
    WriteFileBytes(scratch / "text.exe", Bytes{'h', 'e', 'l', 'l', 'o'});
    Bytes mzOnly = MinimalImage(false, 1);
    mzOnly[0x40] = 'X';
    Bytes badMagic = MinimalImage(true, 1);
    Put16(badMagic, 0x40 + 24, 0x107);
    Bytes badDirectory = MinimalImage(false, 1);
    Put32(badDirectory, 0x40 + 24 + 96 + 16, 0x7000);  // resources at an address of no section
    Put32(badDirectory, 0x40 + 24 + 96 + 20, 0x100);
    // Certificate tables a signing tool does not write: followed by other bytes, overlapping the
    // sections, reaching past the end of the file.
    const Bytes trailed = Signed(MinimalImage(true, 1), 10);
    Bytes overlapping = Signed(MinimalImage(true, 1));
    Put32(overlapping, CertificateEntry(overlapping), FixtureHeadersSize + 0x100);
    Bytes overlong = Signed(MinimalImage(false, 1));
    Put32(overlong, CertificateEntry(overlong) + 4, uint32_t(CertificateTable.size() + 8));
    const std::string unremovable = " has a certificate table that is not at the end of the file, so its signature "
                                    "cannot be removed: give an unsigned copy";
    auto attach = [](const Bytes& image) {
        return [image] { TPackageWriter::Attach(TPeImage(image, "signed.exe"), Library, Blob, Script); };
    };
    struct Case {
        const char* description;
        std::function<void()> action;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"certificate table followed by other bytes", attach(trailed), "signed.exe" + unremovable},
        {"certificate table inside the sections", attach(overlapping), "signed.exe" + unremovable},
        {"certificate table past the end of the file", attach(overlong), "signed.exe" + unremovable},
        {"missing file", [&] { TPeImage::Load(scratch / "none.exe"); }, "Cannot read file " + scratch / "none.exe"},
        {"text file", [&] { TPeImage::Load(scratch / "text.exe"); }, scratch / "text.exe" + " is not a PE file"},
        {"no PE signature", [&] { TPeImage(mzOnly, "mz.exe"); }, "mz.exe is not a PE file"},
        {"unknown optional header", [&] { TPeImage(badMagic, "magic.exe"); }, "magic.exe is neither PE32 nor PE32+"},
        {"resources outside the sections", [&] { TResourceTree::Read(TPeImage(badDirectory, "dir.exe")); },
         "dir.exe has a damaged resource directory (address outside the sections)"},
        {"no room for a section header",
         [&] { TPackageWriter::Attach(TPeImage(FullImage(true), "full.exe"), Library, Blob, Script); },
         "full.exe has no room for another section header"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.description);
        EXPECT_EQ(ErrorMessageOf<EPackaging>(test.action), test.message);
    }
}
