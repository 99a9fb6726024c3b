/*
 * Opens a package through its resource directory, loads the script whole and keeps a stream for
 * the blob, which is a stretch of the package file or a separate data file. The constructor
 * settles blobFile_, blobOffset_ and blobSize_, and the later reads use these without asking which
 * form it is. Files parses the script into entries, List prints them, and Extract also unpacks
 * each one through CopyContent and CopyMember. The const methods move the position of shared
 * streams, so calls on one reader must not overlap.
 */
#include "PackageReader.h"

#include <algorithm>
#include <cstdio>
#include <iomanip>

#include "DosDateTime.h"
#include "FileDates.h"
#include "Format.h"
#include "MemoryStream.h"
#include "PackageFormat.h"
#include "PackagingError.h"
#include "PartialFile.h"
#include "PeImage.h"
#include "PortableFileStream.h"
#include "StreamRange.h"
#include "ToolMessages.h"
#include "UMemberReader.h"
#include "UXMLFile.h"
#include "ScriptSchema.h"

using namespace ScriptSchema;

namespace {
const int32_t CopyBlockSize = 64 * 1024;
// A script beyond this is no script the builder wrote; reading it whole would only waste memory.
const uint32_t MaxScriptSize = 256 * 1024 * 1024;

// A relative path made of the text's parts: "\" and "/" separate them, the brackets and colons
// of macros and drives are dropped, and a ".." part, which would leave the folder, is refused.
std::filesystem::path RelativePath(const std::string& text)
{
    std::filesystem::path path;
    std::string part;
    // Ends the current part. The test for ".." sees the part after brackets and colons are gone,
    // so "[..]" and ".:." are refused too. Empty parts and "." add nothing: "a\\.\b" gives a/b.
    auto addPart = [&]() {
        if (part == "..") throw EPackaging(FormatText(SPathLeavesFolder, {text}));
        if (!part.empty() && part != ".") path /= part;
        part.clear();
    };
    for (char c : text) {
        // A leading separator ends an empty part, so "\bin" stays relative, and "C:\bin" becomes
        // C/bin.
        if (c == '\\' || c == '/') addPart();
        else if (c != '[' && c != ']' && c != ':') part += c;
    }
    // The last part has no separator after it. Text without a usable part gives an empty path,
    // which Extract refuses as a file's name but accepts as a group's path.
    addPart();
    return path;
}

// Takes the numbers as the script gives them, without a range check: a negative position or size
// gets through here and is refused by CopyMember, so List has to cope with it.
TPackagedFile ReadFileElement(const TXMLTag& file, const std::string& groupPath)
{
    TPackagedFile entry;
    entry.GroupPath = groupPath;
    entry.Name = file.Text();
    entry.Pos = file.GetParamAsInt64(PosParam);
    entry.Size = file.GetParamAsInt(SizeParam);
    // Only the low byte decides: 1 and 255 mean compressed, 256 means stored.
    entry.Compressed = (file.GetParamAsInt(CompressedParam) & 0xFF) != 0;
    entry.Date = file.GetParamAsInt(DateParam);
    entry.Attr = file.GetParamAsInt(AttrParam);
    return entry;
}

std::string Decimal(int64_t value) { return std::to_string(value); }

std::string ReadableSize(uint64_t bytes)
{
    if (bytes < 1024) return Decimal(int64_t(bytes)) + " B";
    const char* const units[] = {"KiB", "MiB", "GiB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // 1536 bytes give "1.5 KiB". 1048576 bytes are 1024 KiB after the first division and go round
    // once to "1.0 MiB". The bound on unit keeps larger values in GiB, the last entry.
    while (value >= 1024 && unit < 2) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

// The DOS date-time as written, without a time zone: "2021-03-04 05:06:08"; "-" for none.
std::string ReadableDate(int32_t dosDateTime)
{
    // Unsigned, so that the shifts bring in zeros for years from 2044 on, whose top bit is set.
    const uint32_t value = uint32_t(dosDateTime);
    const unsigned month = (value >> 21) & 0x0F;
    const unsigned day = (value >> 16) & 0x1F;
    if (dosDateTime == PackageFormat::NoDosDateTime || month < 1 || month > 12 || day < 1) return "-";
    char text[32];
    // The year counts from 1980 and the seconds in steps of two: 0x526428C4 holds 41, 3, 4, 5, 6
    // and 4, which print as 2021-03-04 05:06:08.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", ((value >> 25) & 0x7F) + 1980, month, day,
                  (value >> 11) & 0x1F, (value >> 5) & 0x3F, (value & 0x1F) * 2);
    return text;
}

// Read-only, hidden, system, archive: one letter each, "-" when not set.
std::string ReadableAttributes(int32_t attributes)
{
    const struct { int32_t bit; char letter; } flags[] = {{0x01, 'R'}, {0x02, 'H'}, {0x04, 'S'}, {0x20, 'A'}};
    std::string text;
    // 0x21 gives "R--A"; the fixed four characters keep the listing's columns aligned.
    for (const auto& flag : flags) text += (attributes & flag.bit) ? flag.letter : '-';
    return text;
}

std::string PackagedPath(const TPackagedFile& file)
{
    return file.GroupPath + (file.GroupPath.empty() ? "" : "\\") + file.Name;
}

}

TPackageReader::TPackageReader(const std::filesystem::path& packageFile) : name_(packageFile.string())
{
    const TPeImage image = TPeImage::Open(packageFile);
    const TResourceTree resources = TResourceTree::Read(image);
    // A missing resource raises with its number and its description. The result is a copy, because
    // library_ outlives the local resource tree.
    auto payload = [&](uint16_t id, const char* what) {
        const TResourceData* data = resources.Find(TResourceKey::FromId(PackageFormat::ResourceType),
                                                   TResourceKey::FromId(id),
                                                   TResourceKey::FromId(PackageFormat::NeutralLanguage));
        if (data == nullptr) throw EPackaging(FormatText(SNoResource, {name_, std::to_string(id), what}));
        return *data;
    };
    library_ = payload(PackageFormat::LibraryResource, SLibraryResourceNamed);
    const TResourceData script = payload(PackageFormat::ScriptResource, SScriptResourceNamed);
    file_ = std::make_shared<TPortableFileStream>(packageFile, TPortableFileStream::Mode::OpenRead);
    const TResourceKey type = TResourceKey::FromId(PackageFormat::ResourceType);
    const TResourceKey neutral = TResourceKey::FromId(PackageFormat::NeutralLanguage);
    // An embedded blob takes precedence over the description of a data file. With neither there is
    // nothing to unpack from, and the package is refused.
    if (const TResourceData* blob = resources.Find(type, TResourceKey::FromId(PackageFormat::BlobResource), neutral)) {
        blobFile_ = file_;
        blobOffset_ = blob->FileOffset;
        blobSize_ = blob->Size;
    } else if (const TResourceData* description =
                   resources.Find(type, TResourceKey::FromId(PackageFormat::DataFileResource), neutral)) {
        OpenDataFile(packageFile, *description);
    } else {
        throw EPackaging(FormatText(SNoBlob, {name_}));
    }
    // Checked before the resize, so that a false size cannot claim the memory. The bound also
    // keeps the casts to int32_t from overflowing, here and where Extract writes the script.
    if (script.Size > MaxScriptSize) throw EPackaging(FormatText(SScriptTooLarge, {name_, Decimal(script.Size)}));
    script_.resize(script.Size);
    // The bytes either lie in the package file or are held by the resource itself; in the second
    // case they replace the resized text.
    if (script.IsInFile()) {
        file_->SetPosition(int64_t(script.FileOffset));
        if (file_->Read(script_.data(), int32_t(script.Size)) != int32_t(script.Size))
            throw EPackaging(FormatText(SCannotReadFile, {name_}));
    } else {
        script_.assign(script.Data.begin(), script.Data.end());
    }
}

TPackageReader::~TPackageReader() = default;

// The description is small: it is read from the package file whole.
void TPackageReader::OpenDataFile(const std::filesystem::path& packageFile, const TResourceData& description)
{
    Bytes bytes(description.Size);
    file_->SetPosition(int64_t(description.FileOffset));
    if (!bytes.empty() && file_->Read(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size()))
        throw EPackaging(FormatText(SCannotReadFile, {name_}));
    // No value means that the bytes are no valid description, and the package then counts as one
    // without a blob.
    dataFile_ = TDataFileInfo::Decode(bytes.data(), bytes.size());
    if (!dataFile_) throw EPackaging(FormatText(SNoBlob, {name_}));
    dataFilePath_ = packageFile.parent_path() / dataFile_->Name;
    // With an error code, a path that cannot be examined counts as no regular file and gives the
    // message below instead of a filesystem exception.
    std::error_code error;
    if (!std::filesystem::is_regular_file(dataFilePath_, error))
        throw EPackaging(FormatText(SPackageDataFileMissing, {dataFilePath_.string(), name_}));
    blobFile_ = std::make_shared<TPortableFileStream>(dataFilePath_, TPortableFileStream::Mode::OpenRead);
    const int64_t size = blobFile_->Size();
    // The sign is tested first, because -1 would become a huge unsigned number and pass. A longer
    // file is accepted at this point.
    if (size < 0 || uint64_t(size) < dataFile_->Size)
        throw EPackaging(
            FormatText(SPackageDataFileShort, {dataFilePath_.string(), Decimal(size), Decimal(int64_t(dataFile_->Size))}));
    // The described size is the limit for members, not the file's real one; blobOffset_ stays 0,
    // as the data file is the blob from its first byte.
    blobSize_ = dataFile_->Size;
}

Bytes TPackageReader::Blob() const
{
    Bytes bytes(static_cast<size_t>(blobSize_));
    // Other reads move the same stream, so the position is set on each call.
    blobFile_->SetPosition(int64_t(blobOffset_));
    if (!bytes.empty() && blobFile_->Read(bytes.data(), int32_t(bytes.size())) != int32_t(bytes.size()))
        throw EPackaging(FormatText(SCannotReadFile, {name_}));
    return bytes;
}

std::vector<TPackagedFile> TPackageReader::Files() const
{
    // The script is parsed anew on each call, so a caller that needs the entries more than once
    // should keep the result.
    TXMLFile script(PackageFormat::ScriptRootName);
    TMemoryStream stream(script_);
    script.LoadFromStream(stream);
    std::vector<TPackagedFile> files;
    const TXMLTag& root = script.Root();
    // Only groups directly under the root and files directly under a group count; other elements
    // are passed over.
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& group = root.SubTag(i);
        if (group.Name() != GroupElement) continue;
        for (int j = 0; j < group.SubTagCount(); ++j)
            if (group.SubTag(j).Name() == FileElement)
                files.push_back(ReadFileElement(group.SubTag(j), group.GetParam(PathParam)));
    }
    return files;
}

// Puts the package's and the file's names around CopyMember's message. Exceptions of other types
// pass through unchanged.
void TPackageReader::CopyContent(const TPackagedFile& file, TStream& out) const
{
    try {
        CopyMember(file, out);
    } catch (const EPackaging& error) {
        throw EPackaging(FormatText(SMemberError, {name_, file.Name, error.Message()}));
    }
}

Bytes TPackageReader::Content(const TPackagedFile& file) const
{
    TMemoryStream out;
    CopyContent(file, out);
    return Bytes(out.Data().begin(), out.Data().end());
}

// Read through the engine's own member reader, in blocks: the declared size only counts bytes,
// it never sizes a buffer.
void TPackageReader::CopyMember(const TPackagedFile& file, TStream& out) const
{
    const std::string pos = Decimal(file.Pos);
    const std::string size = Decimal(file.Size);
    if (file.Pos < 0 || file.Size < 0) throw EPackaging(FormatText(SInvalidMember, {pos, size}));
    // An empty file has no bytes to find, so its position is not compared with the blob's end; it
    // may equal the blob's size when the file comes last.
    if (file.Size == 0) return;
    if (uint64_t(file.Pos) >= blobSize_) throw EPackaging(FormatText(SMemberBeyondEnd, {pos, Decimal(int64_t(blobSize_))}));
    // Member positions count from the start of the blob, so the range shifts them by blobOffset_:
    // with the blob at 5000, position 20 is byte 5020 of the file.
    TStreamRange blob(*blobFile_, int64_t(blobOffset_), int64_t(blobSize_));
    try {
        TMemberReader(blob, CopyBlockSize).Copy(file.Pos, file.Size, file.Compressed, out);
    } catch (const EInflateError&) {
        throw EPackaging(FormatText(SMemberDamaged, {pos}));
    } catch (const EMemberTooLong&) {
        throw EPackaging(FormatText(SCompressedMemberLong, {pos, size}));
    } catch (const EReadError&) {
        // The input ended before the member was complete; the text depends on the form, since the
        // declared size counts inflated bytes for a compressed member.
        throw EPackaging(FormatText(file.Compressed ? SCompressedMemberShort : SStoredMemberShort, {pos, size}));
    }
}

void TPackageReader::CopyRange(TStream& source, uint64_t offset, uint64_t size,
                               const std::filesystem::path& target) const
{
    // Declared before the stream, so that on an exception the stream closes first and the
    // incomplete file can then be removed. Keep, after the flush, calls that off.
    TPartialFile partial(target);
    TPortableFileStream out(target, TPortableFileStream::Mode::Create);
    TStreamRange range(source, int64_t(offset), int64_t(size));
    // 150000 bytes are copied in blocks of 65536, 65536 and 18928. For size 0 the loop does not
    // run and the target is created empty.
    std::vector<uint8_t> buffer(size_t(std::min<uint64_t>(size, CopyBlockSize)));
    for (uint64_t left = size; left > 0;) {
        const int32_t block = int32_t(std::min<uint64_t>(left, CopyBlockSize));
        if (range.Read(buffer.data(), block) != block) throw EPackaging(FormatText(SCannotReadFile, {name_}));
        out.WriteBuffer(buffer.data(), block);
        left -= uint64_t(block);
    }
    out.Flush();
    partial.Keep();
}

void TPackageReader::List(std::ostream& out, bool raw) const
{
    // Parsed before the first output, so a script that cannot be read raises before half a listing
    // is printed.
    const std::vector<TPackagedFile> files = Files();
    const std::string inDataFile = dataFile_ ? FormatText(SInDataFile, {dataFile_->Name}) : std::string();
    if (raw) {
        // Line ends as the output's own: the script's CR LF would double on a Windows console.
        std::string script;
        for (char c : script_)
            if (c != '\r') script += c;
        out << script;
        if (!script.empty() && script.back() != '\n') out << '\n';
        out << '\n' << FormatText(SListLibrary, {PackageFormat::LibraryFileName, Decimal(library_.Size)}) << '\n'
            << FormatText(SListBlob, {Decimal(int64_t(blobSize_)), inDataFile}) << '\n';
        if (dataFile_) out << FormatText(SListDataFileDigest, {TSha256::Hex(dataFile_->Digest)}) << '\n';
        out << '\n' << SListRawHeading << '\n';
        for (const TPackagedFile& file : files)
            out << std::setw(10) << file.Pos << std::setw(11) << file.Size << std::setw(5) << int(file.Compressed)
                << std::setw(12) << file.Date << std::setw(6) << file.Attr << "  " << PackagedPath(file) << '\n';
        return;
    }
    uint64_t total = 0;
    // A negative size counts as 0; cast as it is, it would add nearly 2^64 to the total.
    for (const TPackagedFile& file : files) total += uint64_t(file.Size > 0 ? file.Size : 0);
    out << FormatText(SListSummary, {name_, std::to_string(files.size()), ReadableSize(total), ReadableSize(blobSize_),
                                     inDataFile, PackageFormat::LibraryFileName, ReadableSize(library_.Size),
                                     ReadableSize(script_.size())})
        << "\n\n"
        << SListHeading << '\n';
    // setw holds for one item, but left and right stay in force, so the size column switches to
    // right and the next one back.
    for (const TPackagedFile& file : files)
        out << std::left << std::setw(21) << ReadableDate(file.Date) << std::setw(6) << ReadableAttributes(file.Attr)
            << std::right << std::setw(10) << ReadableSize(uint64_t(file.Size > 0 ? file.Size : 0)) << "  "
            << std::left << std::setw(7) << (file.Compressed ? SCompressedForm : SStoredForm) << PackagedPath(file) << '\n';
    // Leaves the caller's stream with its usual alignment.
    out << std::right;
}

void TPackageReader::Extract(const std::filesystem::path& folder) const
{
    if (dataFile_) {
        // The constructor compared only the size. The digest takes a pass over the whole file,
        // which is done here and not there, so List still works on a package whose data file has
        // changed.
        TPortableFileStream data(dataFilePath_, TPortableFileStream::Mode::OpenRead);
        if (CheckDataFile(data, *dataFile_) != TDataFileState::Intact)
            throw EPackaging(FormatText(SPackageDataFileChanged, {dataFilePath_.string(), name_}));
    }
    std::filesystem::create_directories(folder);
    CopyRange(*file_, library_.FileOffset, library_.Size, folder / PackageFormat::LibraryFileName);
    CopyRange(*blobFile_, blobOffset_, blobSize_, folder / BlobFileName);
    {
        TPortableFileStream script(folder / ScriptFileName, TPortableFileStream::Mode::Create);
        script.WriteBuffer(script_.data(), int32_t(script_.size()));
        script.Flush();
    }
    for (const TPackagedFile& file : Files()) {
        const std::filesystem::path name = RelativePath(file.Name);
        if (name.empty()) throw EPackaging(FormatText(SFileWithoutName, {name_}));
        const std::filesystem::path target = folder / "files" / RelativePath(file.GroupPath) / name;
        // A name can hold folders of its own, such as "lang\de.txt", so the folders come from the
        // target's parent and not from the group path alone.
        std::filesystem::create_directories(target.parent_path());
        {
            TPartialFile partial(target);
            TPortableFileStream out(target, TPortableFileStream::Mode::Create);
            CopyContent(file, out);
            out.Flush();
            partial.Keep();
        }
        // Set after the inner block has closed the file, as a later write would move the date
        // again. For -1 there is no date to set, and the file keeps the time of its extraction.
        const std::time_t date = UnixTimeFromDosDateTime(file.Date);
        if (date != -1) SetLastWriteTime(target, date);
    }
}
