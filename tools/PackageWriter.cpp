/*
 * Builds an installer by giving a stub program a new resource section that holds the stub's own
 * resources plus the library, the blob or a data file's description, and the script. Write checks
 * the stub and the library, has WriteImage assemble the resources, and puts the result in place by
 * renaming a finished temporary file. WriteWithResources does the output for packages and for
 * plain programs: it streams image and section through TImageOutput, which counts and sums the
 * bytes, and patches the checksum in last. WriteWithDataFile wraps Write for a blob kept beside
 * the package.
 */
#include "PackageWriter.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "Format.h"
#include "MemoryStream.h"
#include "PackageFormat.h"
#include "ToolMessages.h"
#include "VarnelApi.h"
#include "PackagingError.h"
#include "PartialFile.h"
#include "PeChecksum.h"
#include "PortableFileStream.h"
#include "UDataFile.h"

namespace {
// A complete element, indented to go directly before the closing tag of assembly.
const char* const AsInvokerTrustInfo =
    "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\r\n"
    "    <security>\r\n"
    "      <requestedPrivileges>\r\n"
    "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\r\n"
    "      </requestedPrivileges>\r\n"
    "    </security>\r\n"
    "  </trustInfo>\r\n";
// Leaves assembly open; ManifestAsInvoker adds the trust element and the closing tag.
const char* const ManifestHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\r\n";
const char* const AssemblyEnd = "</assembly>";
const uint16_t ManifestType = 24;  // RT_MANIFEST
// Windows takes a program's own manifest from the resource with number 1.
const uint16_t ProgramManifest = 1;

// The installation library's entry points, which Install.exe and UnInstall.exe look up.
const char* const LibraryExports[] = {InstallExportName, UnInstallExportName, ErrorStrExportName, SetMsgProcExportName,
                                      SetQueryProcExportName};

// Limits the memory for a library or blob that is copied from a file, whatever its size.
const int32_t CopyBlockSize = 1024 * 1024;

void SetPayload(TResourceTree& resources, uint16_t id, TResourceData data)
{
    resources.Set(TResourceKey::FromId(PackageFormat::ResourceType), TResourceKey::FromId(id),
                  TResourceKey::FromId(PackageFormat::NeutralLanguage), std::move(data));
}

// Writes to the package stream and sums the checksum on the way.
class TImageOutput {
public:
    explicit TImageOutput(TStream& out) : out_(out) {}

    void Write(const uint8_t* bytes, size_t count)
    {
        // The sum and the count must cover the same bytes as the stream, so the whole image goes
        // through this class. PadTo and WriteWithResources use the count as the offset in the
        // output.
        checksum_.Add(bytes, count);
        out_.WriteBuffer(bytes, int32_t(count));
        written_ += count;
    }
    void Write(const Bytes& bytes) { Write(bytes.data(), bytes.size()); }
    void PadTo(uint64_t end)
    {
        static const Bytes zeros(64 * 1024, 0);
        // Writes nothing when the output has already reached end. A gap of 100000 bytes takes two
        // rounds, 65536 and 34464.
        while (written_ < end) {
            const size_t count = size_t(std::min<uint64_t>(end - written_, zeros.size()));
            out_.WriteBuffer(zeros.data(), int32_t(count));
            checksum_.AddZeros(count);
            written_ += count;
        }
    }
    void Copy(const TResourceData& data)
    {
        // Data in memory is written in one go. Data in a file is read in blocks, so a large blob
        // is not held in memory.
        if (!data.IsInFile()) {
            Write(data.Data);
            return;
        }
        TPortableFileStream source(data.File, TPortableFileStream::Mode::OpenRead);
        source.SetPosition(int64_t(data.FileOffset));
        std::vector<uint8_t> buffer(size_t(std::min<uint32_t>(data.Size, CopyBlockSize)));
        for (uint32_t left = data.Size; left > 0;) {
            const int32_t block = int32_t(std::min<uint32_t>(left, CopyBlockSize));
            // A short read means that the file no longer holds the bytes the layout reserved for
            // it; going on would shift what follows.
            if (source.Read(buffer.data(), block) != block)
                throw EPackaging(FormatText(SCannotReadFile, {data.File.string()}));
            Write(buffer.data(), size_t(block));
            left -= uint32_t(block);
        }
    }
    uint64_t Written() const { return written_; }
    uint32_t Checksum() const { return checksum_.Value(); }

private:
    // Borrowed, not owned: the stream has to outlive this object.
    TStream& out_;
    TPeChecksum checksum_;
    uint64_t written_ = 0;
};

const char* Bits(const TPeImage& image) { return image.IsPe32Plus() ? "64-bit" : "32-bit"; }

// Fetches the bytes from whichever place holds them, memory or file, since a manifest is edited as
// one text.
std::string ResourceText(const TResourceData& data)
{
    if (!data.IsInFile()) return std::string(data.Data.begin(), data.Data.end());
    TPortableFileStream source(data.File, TPortableFileStream::Mode::OpenRead);
    source.SetPosition(int64_t(data.FileOffset));
    std::string text(data.Size, '\0');
    if (data.Size > 0 && source.Read(&text[0], int32_t(data.Size)) != int32_t(data.Size))
        throw EPackaging(FormatText(SCannotReadFile, {data.File.string()}));
    return text;
}

// The program's manifest in every language it has (neutral when it has none) asks for no
// elevation.
void SetManifestAsInvoker(TResourceTree& resources)
{
    const TResourceKey type = TResourceKey::FromId(ManifestType), name = TResourceKey::FromId(ProgramManifest);
    // The list is a copy, so the loop can replace resources in the tree while it walks through the
    // languages.
    std::vector<TResourceKey> languages = resources.LanguagesOf(type, name);
    if (languages.empty()) languages.push_back(TResourceKey::FromId(PackageFormat::NeutralLanguage));
    for (const TResourceKey& language : languages) {
        // Null when the program has no manifest; the empty text then makes ManifestAsInvoker
        // produce a complete one.
        const TResourceData* existing = resources.Find(type, name, language);
        const std::string text = TPackageWriter::ManifestAsInvoker(existing ? ResourceText(*existing) : std::string());
        resources.Set(type, name, language, Bytes(text.begin(), text.end()));
    }
}

// The image with a new resource section holding Resources, and its checksum.
void WriteWithResources(TPeImage& image, const TResourceTree& resources, TStream& out)
{
    // The layout needs the section's address first, and the image needs the layout's size. Both
    // steps come before the image is written, so that the headers already describe the new
    // section.
    const TSectionLayout layout = resources.Layout(image.NextResourceRva());
    image.PlaceResourceSection(layout.Size);

    out.SetPosition(0);
    TImageOutput output(out);
    output.Write(image.Data());
    const uint64_t section = output.Written();
    output.Write(layout.Head);
    for (const TSectionLayout::Placed& placed : layout.Data) {
        // Offsets count from the start of the section, not of the file: with the section at 40960,
        // an item at offset 512 starts at byte 41472.
        output.PadTo(section + placed.Offset);
        output.Copy(*placed.Data);
    }
    // Fills the section up to its size in the file, which can be larger than the layout's.
    output.PadTo(section + image.ResourceRawSize(layout.Size));

    const uint32_t checksum = output.Checksum();
    const uint8_t field[4] = {uint8_t(checksum), uint8_t(checksum >> 8), uint8_t(checksum >> 16),
                              uint8_t(checksum >> 24)};
    // Written straight to the stream, low byte first, so the field's final value does not enter
    // the sum it holds. The stream must therefore allow going back.
    out.SetPosition(int64_t(image.ChecksumOffset()));
    out.WriteBuffer(field, 4);
}

bool Exports(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}

TPeImage TPackageWriter::Attach(TPeImage stub, const Bytes& library, const Bytes& blob, const std::string& script,
                                TExecutionLevel level)
{
    // Taken before the stub is moved away below.
    const std::string name = stub.Name();
    TMemoryStream out;
    WriteImage(std::move(stub), TResourceData::InMemory(library), TResourceData::InMemory(blob), script, out, level);
    return TPeImage(Bytes(out.Data().begin(), out.Data().end()), name);
}

// Starts from the stub's own resources, so its icons, version and the like remain in the result.
// The blob parameter holds the blob itself or a data file's description, and blobResource says
// which by its number. No checks are made here; Write does them beforehand.
void TPackageWriter::WriteImage(TPeImage stub, const TResourceData& library, const TResourceData& blob,
                                const std::string& script, TStream& out, TExecutionLevel level,
                                uint16_t blobResource)
{
    TResourceTree resources = TResourceTree::Read(stub);
    // For another level the stub's manifest stays as it is.
    if (level == TExecutionLevel::AsInvoker) SetManifestAsInvoker(resources);
    SetPayload(resources, PackageFormat::LibraryResource, library);
    SetPayload(resources, blobResource, blob);
    SetPayload(resources, PackageFormat::ScriptResource, TResourceData::InMemory(Bytes(script.begin(), script.end())));
    WriteWithResources(stub, resources, out);
}

// Changes only the manifest: no payload is added and the program is not checked as a stub.
void TPackageWriter::WriteProgramAsInvoker(const std::filesystem::path& programFile,
                                           const std::filesystem::path& outFile)
{
    TPeImage program = TPeImage::Load(programFile);
    TResourceTree resources = TResourceTree::Read(program);
    SetManifestAsInvoker(resources);
    TPortableFileStream out(outFile, TPortableFileStream::Mode::Create);
    WriteWithResources(program, resources, out);
    out.Flush();
}

// Tests from the particular to the general, so that a wrong program gets the message that fits it
// best; a program without a mark falls through to the last one.
void TPackageWriter::CheckStub(const TPeImage& stub)
{
    if (!stub.IsConsoleProgram()) throw EPackaging(FormatText(SStubNotConsole, {stub.Name()}));
    // The uninstaller is the likeliest mistake: it carries a mark of its own, and the one of
    // earlier kits imports the library, which a package cannot start with.
    for (std::string library : stub.ImportedLibraries()) {
        // File names on Windows ignore case, so "VARNEL.DLL" has to match. The loop variable is a
        // copy that may be changed, and the cast keeps tolower from getting a negative value.
        for (char& c : library) c = char(std::tolower(uint8_t(c)));
        if (library == "varnel.dll") throw EPackaging(FormatText(SStubIsUninstaller, {stub.Name()}));
    }
    const TResourceTree resources = TResourceTree::Read(stub);
    // A stub with a payload is already a package. Number 204, the data file's description, counts
    // like the other three.
    for (uint16_t id : {PackageFormat::LibraryResource, PackageFormat::BlobResource, PackageFormat::ScriptResource,
                        PackageFormat::DataFileResource})
        if (resources.Find(TResourceKey::FromId(PackageFormat::ResourceType), TResourceKey::FromId(id),
                           TResourceKey::FromId(PackageFormat::NeutralLanguage)) != nullptr)
            throw EPackaging(FormatText(SStubCarriesPackage, {stub.Name()}));
    const TResourceData* mark = resources.Find(TResourceKey::FromId(PackageFormat::ResourceType),
                                               TResourceKey::FromId(PackageFormat::StubMarkResource),
                                               TResourceKey::FromId(PackageFormat::NeutralLanguage));
    // Compares only the beginning: bytes after the expected mark do not matter, while a missing or
    // shorter resource does not match.
    const auto marked = [mark](const std::string& expected) {
        return mark != nullptr && mark->Data.size() >= expected.size() &&
               std::equal(expected.begin(), expected.end(), mark->Data.begin());
    };
    if (marked(PackageFormat::UninstallerMark)) throw EPackaging(FormatText(SStubIsUninstaller, {stub.Name()}));
    if (!marked(PackageFormat::StubMark)) throw EPackaging(FormatText(SStubNotInstaller, {stub.Name()}));
}

void TPackageWriter::CheckLibrary(const TPeImage& library)
{
    if (!library.IsDll()) throw EPackaging(FormatText(SLibraryNotDll, {library.Name()}));
    // The export names are compared with case, and the first one missing is reported.
    const std::vector<std::string> names = library.ExportNames();
    for (const char* name : LibraryExports)
        if (!Exports(names, name)) throw EPackaging(FormatText(SLibraryLacksExport, {library.Name(), name}));
}

void TPackageWriter::CheckSameKit(const TPeImage& stub, const TPeImage& library)
{
    // A process cannot load a library of the other width, so such a package would fail at its
    // start.
    if (stub.IsPe32Plus() != library.IsPe32Plus())
        throw EPackaging(FormatText(SKitsMixed, {stub.Name(), Bits(stub), library.Name(), Bits(library)}));
}

std::string TPackageWriter::ManifestAsInvoker(const std::string& manifest)
{
    const std::string element = "requestedExecutionLevel";
    const size_t start = manifest.find(element);
    // The search for the attribute is confined to this element's tag. A missing element, tag end
    // or attribute, or an attribute found only after the tag, leaves close at npos and leads to
    // the insertion below.
    const size_t end = start == std::string::npos ? start : manifest.find('>', start);
    const std::string attribute = "level=\"";
    const size_t level = end == std::string::npos ? end : manifest.find(attribute, start);
    const size_t close = level == std::string::npos || level > end ? std::string::npos
                                                                    : manifest.find('"', level + attribute.size());
    // Only the value between the quotes changes: level="requireAdministrator" uiAccess="false"
    // becomes level="asInvoker" uiAccess="false".
    if (close != std::string::npos && close < end)
        return manifest.substr(0, level + attribute.size()) + "asInvoker" + manifest.substr(close);
    // Without an execution level Windows guesses from the name, and Install.exe would be elevated.
    const size_t assemblyEnd = manifest.rfind(AssemblyEnd);
    // A text without a closing assembly tag, the empty one included, is replaced by a whole
    // manifest.
    if (assemblyEnd == std::string::npos) return std::string(ManifestHead) + AsInvokerTrustInfo + AssemblyEnd + "\r\n";
    // The last closing tag belongs to the outermost element, so the rest of the manifest stays
    // untouched around the insertion.
    return manifest.substr(0, assemblyEnd) + AsInvokerTrustInfo + manifest.substr(assemblyEnd);
}

void TPackageWriter::Write(const std::filesystem::path& stubFile, const std::filesystem::path& libraryFile,
                           const TResourceData& blob, const std::string& script,
                           const std::filesystem::path& packageFile, TExecutionLevel level,
                           uint16_t blobResource)
{
    // The checks come before any output, so a wrong stub or library leaves an existing package as
    // it was.
    TPeImage stub = TPeImage::Load(stubFile);
    CheckStub(stub);
    const TPeImage library = TPeImage::Open(libraryFile);
    CheckLibrary(library);
    CheckSameKit(stub, library);
    const uint64_t librarySize = std::filesystem::file_size(libraryFile);
    // The limit is 2147483647, the largest int32_t, because reads and writes count their bytes in
    // that type.
    if (librarySize > UINT32_MAX / 2) throw EPackaging(FormatText(STooLargeForPackage, {library.Name()}));

    // The package is built under a name of its own, such as Setup.exe.partial, so an existing
    // package stays whole until the new one is complete.
    TPartialFile partial(packageFile.string() + ".partial");
    {
        TPortableFileStream out(partial.Path(), TPortableFileStream::Mode::Create);
        WriteImage(std::move(stub), TResourceData::InFile(libraryFile, 0, uint32_t(librarySize)), blob, script, out,
                   level, blobResource);
        // The block ends right after this and closes the file, which Windows requires before it
        // can be renamed.
        out.Flush();
    }
    std::error_code error;
    std::filesystem::rename(partial.Path(), packageFile, error);
    if (error) throw EPackaging(FormatText(SCannotWriteFile, {packageFile.string()}));
    // Reached only after the rename; a failure before it leaves the temporary file to be removed.
    partial.Keep();
}

void TPackageWriter::Write(const std::filesystem::path& stubFile, const std::filesystem::path& libraryFile,
                           const Bytes& blob, const std::string& script, const std::filesystem::path& packageFile)
{
    Write(stubFile, libraryFile, TResourceData::InMemory(blob), script, packageFile);
}

std::filesystem::path TPackageWriter::DataFilePath(const std::filesystem::path& packageFile)
{
    // Replaces the last extension on a copy of the path, so the data file has the package's folder
    // and base name.
    return std::filesystem::path(packageFile).replace_extension(PackageFormat::DataFileExtension);
}

void TPackageWriter::WriteWithDataFile(const std::filesystem::path& stubFile,
                                       const std::filesystem::path& libraryFile,
                                       const std::filesystem::path& blobFile, uint64_t blobSize,
                                       const std::string& script, const std::filesystem::path& packageFile,
                                       TExecutionLevel level)
{
    const std::filesystem::path dataFile = DataFilePath(packageFile);
    // The blob file may hold the end of a compressed attempt that a stored member replaced.
    std::error_code error;
    // Must come before the digest, which has to cover exactly the bytes that the description's
    // size declares.
    std::filesystem::resize_file(blobFile, blobSize, error);
    if (error) throw EPackaging(FormatText(SCannotWriteFile, {blobFile.string()}));
    TDataFileInfo info;
    // Only the file name, without a folder: the reader looks beside the package, so the pair can
    // be moved together.
    info.Name = dataFile.filename().string();
    info.Size = blobSize;
    {
        TPortableFileStream stream(blobFile, TPortableFileStream::Mode::OpenRead);
        // The stream is closed at the end of this block, before the file is renamed.
        info.Digest = StreamDigest(stream);
    }
    const std::string description = info.Encode();
    // The blob takes its final name only after the package has been written, so a failure in Write
    // leaves it under its old name and an earlier data file in place.
    Write(stubFile, libraryFile, TResourceData::InMemory(Bytes(description.begin(), description.end())), script,
          packageFile, level, PackageFormat::DataFileResource);
    std::filesystem::rename(blobFile, dataFile, error);
    if (error) throw EPackaging(FormatText(SCannotWriteFile, {dataFile.string()}));
}
