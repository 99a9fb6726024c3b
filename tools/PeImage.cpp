/*
 * Parses the headers of a PE32 or PE32+ executable into a section list and a few offsets, maps
 * addresses to file bytes through that list, and rewrites the headers for a new resource section.
 * The constructor runs ParseHeaders before ParseSections, which finds the section table from the
 * offsets set there. Lookups are served from data_ when it reaches far enough, otherwise from the
 * opened file. PlaceResourceSection is the one public method that changes the image: it edits
 * data_, then parses the sections again so that sections_ matches the bytes. Checks that fail end
 * in Fail, which throws EPackaging with the image's name.
 */
#include "PeImage.h"

#include <algorithm>

#include "Format.h"
#include "PackagingError.h"
#include "PortableFileStream.h"
#include "ToolMessages.h"

namespace {
// Offsets of the fields the builder reads or writes, from the start of their header.
constexpr size_t DosPeOffsetField = 0x3C;
// Coff offsets count from the byte after the four-byte PE signature, Opt offsets from the optional
// header that follows the 20-byte COFF header.
constexpr size_t CoffSectionCount = 2;
constexpr size_t CoffOptionalSize = 16;
constexpr size_t CoffHeaderSize = 20;
constexpr size_t OptMagic = 0;
constexpr size_t OptInitializedDataSize = 8;
constexpr size_t OptSectionAlignment = 32;
constexpr size_t OptFileAlignment = 36;
constexpr size_t OptImageSize = 56;
constexpr size_t OptHeadersSize = 60;
constexpr size_t OptCheckSum = 64;
// The four stack and heap sizes before this field take 8 bytes each in PE32+ instead of 4, hence
// 92 + 16 = 108. The Opt offsets used here are the same in both formats.
constexpr size_t Pe32DirectoryCount = 92;
constexpr size_t Pe32PlusDirectoryCount = 108;
constexpr uint32_t Pe32Magic = 0x10B;
constexpr uint32_t Pe32PlusMagic = 0x20B;
constexpr size_t SectionHeaderSize = 40;
constexpr uint32_t ResourceDirectoryIndex = 2;
constexpr uint32_t CertificateDirectoryIndex = 4;
constexpr uint32_t ExportDirectoryIndex = 0;
constexpr uint32_t ImportDirectoryIndex = 1;
// An import descriptor: 20 bytes, the library's name at offset 12; a zeroed one ends the table.
constexpr uint32_t ImportDescriptorSize = 20;
constexpr size_t ImportNameField = 12;
// Bounds the walk over an import table that has no zeroed descriptor at its end.
constexpr uint32_t MaxImportedLibraries = 4096;
constexpr size_t CoffCharacteristics = 18;
constexpr uint32_t DllCharacteristic = 0x2000;
constexpr size_t OptSubsystem = 68;
constexpr uint32_t ConsoleSubsystem = 3;
constexpr size_t ExportNameCount = 24;
constexpr size_t ExportNameTable = 32;
constexpr uint32_t MaxExportNames = 65536;
constexpr uint32_t MaxExportNameLength = 512;
// The loader maps a section straight from the file only when its data starts at a page
// boundary; elsewhere it copies the section into private memory.
constexpr uint32_t PageSize = 4096;
// Enough for the headers and section table of any image the builder meets.
constexpr size_t HeadersReadSize = 64 * 1024;
constexpr uint32_t InitializedData = 0x00000040;
// Signatures are padded to 8 bytes at the end of the file.
constexpr uint32_t CertificateAlignment = 8;
constexpr uint32_t MemoryRead = 0x40000000;

// Rounds up to a multiple of alignment: 4097 by 4096 gives 8192, while 4096 stays. The sum is
// formed in 64 bits, the result is 32 bits wide, and alignment must not be 0.
uint32_t AlignUp(uint64_t value, uint32_t alignment)
{
    return uint32_t((value + alignment - 1) / alignment * alignment);
}

bool IsPowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }
}

TPeImage::TPeImage(Bytes data, std::string name) : data_(std::move(data)), name_(std::move(name))
{
    // Holds for a whole file; Open puts the size on disk here once the headers are parsed.
    fileSize_ = data_.size();
    ParseHeaders();
    ParseSections();
}

TPeImage TPeImage::Load(const std::filesystem::path& fileName)
{
    return TPeImage(ReadFileBytes(fileName), fileName.string());
}

// Parsing sees only the first 64 KB, so headers or a section table reaching past them are refused
// as truncated or damaged. The stream is attached after parsing, and copies of the image share it
// together with its position.
TPeImage TPeImage::Open(const std::filesystem::path& fileName)
{
    auto file = std::make_shared<TPortableFileStream>(fileName, TPortableFileStream::Mode::OpenRead);
    const uint64_t size = uint64_t(file->Size());
    Bytes headers(size_t(std::min<uint64_t>(size, HeadersReadSize)));
    file->ReadBuffer(headers.data(), int32_t(headers.size()));
    TPeImage image(std::move(headers), fileName.string());
    image.file_ = std::move(file);
    image.fileSize_ = size;
    return image;
}

bool TPeImage::IsDll() const
{
    return (Read16(coffOffset_ + CoffCharacteristics) & DllCharacteristic) != 0;
}

bool TPeImage::IsConsoleProgram() const
{
    return !IsDll() && Read16(optionalOffset_ + OptSubsystem) == ConsoleSubsystem;
}
void TPeImage::Fail(const char* format) const
{
    throw EPackaging(FormatText(format, {name_}));
}

// Assembles the little-endian value byte by byte, so offset needs no alignment. The bound is the
// bytes in memory, not the file's size: header fields must lie in the part that was loaded.
uint32_t TPeImage::Read16(size_t offset) const
{
    if (offset + 2 > data_.size()) Fail(SHeadersTruncated);
    return uint32_t(data_[offset]) | uint32_t(data_[offset + 1]) << 8;
}

uint32_t TPeImage::Read32(size_t offset) const
{
    return Read16(offset) | Read16(offset + 2) << 16;
}

// Changes data_ only, never an opened file. An offset outside it throws std::out_of_range from
// at(), not EPackaging.
void TPeImage::Write16(size_t offset, uint32_t value)
{
    data_.at(offset) = uint8_t(value);
    data_.at(offset + 1) = uint8_t(value >> 8);
}

void TPeImage::Write32(size_t offset, uint32_t value)
{
    Write16(offset, value & 0xFFFF);
    Write16(offset + 2, value >> 16);
}

void TPeImage::ParseHeaders()
{
    if (data_.size() < 64 || data_[0] != 'M' || data_[1] != 'Z') Fail(SNotPeFile);
    const size_t peOffset = Read32(DosPeOffsetField);
    // The signature and the whole COFF header must fit before any of their bytes are looked at.
    if (peOffset + 4 + CoffHeaderSize > data_.size() || data_[peOffset] != 'P' ||
        data_[peOffset + 1] != 'E' || data_[peOffset + 2] != 0 || data_[peOffset + 3] != 0)
        Fail(SNotPeFile);
    coffOffset_ = peOffset + 4;
    optionalOffset_ = coffOffset_ + CoffHeaderSize;
    const uint32_t magic = Read16(optionalOffset_ + OptMagic);
    if (magic != Pe32Magic && magic != Pe32PlusMagic) Fail(SNotPe32);
    pe32Plus_ = magic == Pe32PlusMagic;
    const size_t countField = pe32Plus_ ? Pe32PlusDirectoryCount : Pe32DirectoryCount;
    const size_t optionalSize = Read16(coffOffset_ + CoffOptionalSize);
    // The directory count must lie inside the optional header: at least 96 bytes for PE32, 112 for
    // PE32+.
    if (optionalSize < countField + 4) Fail(SOptionalHeaderShort);
    directoryCount_ = Read32(optionalOffset_ + countField);
    // At most 16 entries of 8 bytes are required to fit, whatever count is stated; PE32+ with 16
    // entries needs 108 + 4 + 128 = 240 bytes.
    if (countField + 4 + size_t(std::min<uint32_t>(directoryCount_, 16)) * 8 > optionalSize)
        Fail(SDirectoriesOutside);
    sectionAlignment_ = Read32(optionalOffset_ + OptSectionAlignment);
    fileAlignment_ = Read32(optionalOffset_ + OptFileAlignment);
    // AlignUp divides by these values, so a zero must not get past this point.
    if (!IsPowerOfTwo(sectionAlignment_) || !IsPowerOfTwo(fileAlignment_))
        Fail(SInvalidAlignment);
}

void TPeImage::ParseSections()
{
    // The table follows the optional header at the size the file states, which differs between
    // images.
    const size_t tableOffset = optionalOffset_ + Read16(coffOffset_ + CoffOptionalSize);
    const uint32_t count = Read16(coffOffset_ + CoffSectionCount);
    // PlaceResourceSection parses a second time, and the earlier entries must not remain.
    sections_.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const size_t header = tableOffset + i * SectionHeaderSize;
        if (header + SectionHeaderSize > data_.size()) Fail(SDamagedSectionTable);
        Section section;
        section.HeaderOffset = uint32_t(header);
        section.Name.assign(reinterpret_cast<const char*>(&data_[header]), 8);
        // The field is padded with zeros, and a name of exactly 8 characters has no terminator.
        // Trimming makes the comparison with ".rsrc" work.
        section.Name.resize(section.Name.find('\0') == std::string::npos ? 8 : section.Name.find('\0'));
        section.VirtualSize = Read32(header + 8);
        section.VirtualAddress = Read32(header + 12);
        section.SizeOfRawData = Read32(header + 16);
        section.PointerToRawData = Read32(header + 20);
        section.Characteristics = Read32(header + 36);
        sections_.push_back(section);
    }
}

// Entries of 8 bytes start right after the count; in PE32 the resource entry lies at 92 + 4 + 2 *
// 8 = 112.
size_t TPeImage::DataDirectoryOffset(uint32_t index) const
{
    const size_t first = optionalOffset_ + (pe32Plus_ ? Pe32PlusDirectoryCount : Pe32DirectoryCount) + 4;
    return first + size_t(index) * 8;
}

// An entry the optional header has no room for reads as empty.
TDataDirectory TPeImage::DataDirectory(uint32_t index) const
{
    TDataDirectory directory;
    if (directoryCount_ <= index) return directory;
    directory.Rva = Read32(DataDirectoryOffset(index));
    directory.Size = Read32(DataDirectoryOffset(index) + 4);
    return directory;
}

TDataDirectory TPeImage::ResourceDirectory() const { return DataDirectory(ResourceDirectoryIndex); }

// Translates an address by its distance from the section's start: with a section at 0x3000 whose
// data begins at 0x1200 in the file, 0x3010 gives 0x1210. Returns null when no section holds the
// entire range.
const TPeImage::Section* TPeImage::SectionOfRva(uint32_t rva, uint32_t size, uint64_t& fileOffset) const
{
    for (const Section& section : sections_) {
        if (rva < section.VirtualAddress) continue;
        const uint64_t inSection = uint64_t(rva) - section.VirtualAddress;
        // Measured against the data in the file, not the virtual size: the zero-filled tail of a
        // section has no bytes to read.
        if (inSection + size > section.SizeOfRawData) continue;
        fileOffset = uint64_t(section.PointerToRawData) + inSection;
        // A section header can promise more than the file holds. fileSize_ is used because an
        // opened image has only its first part in data_.
        if (fileOffset + size > fileSize_) return nullptr;
        return &section;
    }
    return nullptr;
}

uint64_t TPeImage::FileOffsetOfRva(uint32_t rva, uint32_t size) const
{
    uint64_t offset = 0;
    if (SectionOfRva(rva, size, offset) == nullptr)
        Fail(SResourcesOutsideSections);
    return offset;
}

Bytes TPeImage::ReadAtRva(uint32_t rva, uint32_t size) const
{
    const uint64_t offset = FileOffsetOfRva(rva, size);
    // A whole image as loaded is served here, since the lookup has checked the range against that
    // same size; an opened one only while the range lies in its first part.
    if (offset + size <= data_.size())
        return Bytes(data_.begin() + std::ptrdiff_t(offset), data_.begin() + std::ptrdiff_t(offset + size));
    Bytes bytes(size);
    file_->SetPosition(int64_t(offset));
    if (file_->Read(bytes.data(), int32_t(size)) != int32_t(size)) Fail(SCannotReadFile);
    return bytes;
}

// Reads byte by byte because the length is unknown and a larger block could run past the section's
// end. A name without a terminator is cut at 512 characters instead of raising an error.
std::string TPeImage::ReadNameAtRva(uint32_t rva) const
{
    std::string name;
    for (uint32_t i = 0; i < MaxExportNameLength; ++i) {
        const char c = char(ReadAtRva(rva + i, 1)[0]);
        if (c == '\0') return name;
        name += c;
    }
    return name;
}

std::vector<std::string> TPeImage::ExportNames() const
{
    std::vector<std::string> names;
    if (directoryCount_ <= ExportDirectoryIndex) return names;
    const uint32_t rva = Read32(DataDirectoryOffset(ExportDirectoryIndex));
    if (rva == 0) return names;
    const Bytes directory = ReadAtRva(rva, 40);
    auto field = [&](size_t offset) {
        return uint32_t(directory[offset]) | uint32_t(directory[offset + 1]) << 8 |
               uint32_t(directory[offset + 2]) << 16 | uint32_t(directory[offset + 3]) << 24;
    };
    // Keeps a damaged count from asking for a huge table; 65536 names take 262144 bytes.
    const uint32_t count = std::min(field(ExportNameCount), MaxExportNames);
    if (count == 0) return names;
    // The table holds one 32-bit address per name, each leading to a zero-terminated string.
    const Bytes table = ReadAtRva(field(ExportNameTable), count * 4);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = size_t(i) * 4;
        const uint32_t nameRva = uint32_t(table[at]) | uint32_t(table[at + 1]) << 8 |
                                 uint32_t(table[at + 2]) << 16 | uint32_t(table[at + 3]) << 24;
        names.push_back(ReadNameAtRva(nameRva));
    }
    return names;
}

std::vector<std::string> TPeImage::ImportedLibraries() const
{
    std::vector<std::string> names;
    if (directoryCount_ <= ImportDirectoryIndex) return names;
    const uint32_t rva = Read32(DataDirectoryOffset(ImportDirectoryIndex));
    if (rva == 0) return names;
    for (uint32_t i = 0; i < MaxImportedLibraries; ++i) {
        const Bytes descriptor = ReadAtRva(rva + i * ImportDescriptorSize, ImportDescriptorSize);
        if (std::all_of(descriptor.begin(), descriptor.end(), [](uint8_t b) { return b == 0; })) break;
        const uint32_t nameRva = uint32_t(descriptor[ImportNameField]) | uint32_t(descriptor[ImportNameField + 1]) << 8 |
                                 uint32_t(descriptor[ImportNameField + 2]) << 16 |
                                 uint32_t(descriptor[ImportNameField + 3]) << 24;
        names.push_back(ReadNameAtRva(nameRva));
    }
    return names;
}

// The resource section can be replaced in place when nothing lies above it in memory; a
// resource section elsewhere stays as dead bytes and a new one goes past the image's end.
int TPeImage::ReplaceableResourceSection() const
{
    const TDataDirectory resources = ResourceDirectory();
    if (resources.Rva == 0) return -1;
    int found = -1;
    // Both address and name must match: resources lying inside a section of another name share it
    // with other data, which a replacement would overwrite.
    for (size_t i = 0; i < sections_.size(); ++i)
        if (sections_[i].VirtualAddress == resources.Rva && sections_[i].Name == ".rsrc") found = int(i);
    if (found < 0) return -1;
    // A larger replacement would run into any section above it.
    for (const Section& section : sections_)
        if (section.VirtualAddress > sections_[size_t(found)].VirtualAddress) return -1;
    return found;
}

uint32_t TPeImage::ImageEnd() const
{
    // Starting from the headers' size gives a sensible end even without sections.
    uint64_t end = Read32(optionalOffset_ + OptHeadersSize);
    for (const Section& section : sections_) {
        // A virtual size of 0 means that the raw size counts. A last section at 0x5000 with size
        // 0x1234 ends at 0x6234, which a section alignment of 0x1000 turns into 0x7000.
        const uint32_t size = section.VirtualSize != 0 ? section.VirtualSize : section.SizeOfRawData;
        end = std::max<uint64_t>(end, uint64_t(section.VirtualAddress) + size);
    }
    return AlignUp(end, sectionAlignment_);
}

// Resource data entries hold addresses, so the section's contents can only be laid out once this
// is known. PlaceResourceSection computes the same address as long as the image has not changed in
// between.
uint32_t TPeImage::NextResourceRva() const
{
    const int replaced = ReplaceableResourceSection();
    return replaced >= 0 ? sections_[size_t(replaced)].VirtualAddress : ImageEnd();
}

void TPeImage::PlaceResourceSection(uint32_t sectionSize)
{
    if (directoryCount_ <= ResourceDirectoryIndex) Fail(SNoResourceEntry);
    // The choice and the address are taken from sections_ before any header is edited; the list
    // keeps its old state until ParseSections below.
    const int replaced = ReplaceableResourceSection();
    const uint32_t rva = NextResourceRva();
    const uint32_t header = replaced >= 0 ? sections_[size_t(replaced)].HeaderOffset : AddSectionHeader();
    // Must come before RawDataOffset, which takes the end of data_ as the end of the file;
    // otherwise the section would be placed behind the signature.
    DropCertificateTable();
    const uint32_t rawOffset = RawDataOffset(replaced);
    // Cuts off the replaced section's data when that ended the file, or pads with zeros up to the
    // page boundary.
    data_.resize(rawOffset, 0);
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(name, name + 8, data_.begin() + header);
    Write32(header + 8, sectionSize);
    Write32(header + 12, rva);
    // The virtual size stays exact, while the size in the file is rounded up to the file
    // alignment.
    Write32(header + 16, ResourceRawSize(sectionSize));
    Write32(header + 20, rawOffset);
    // The relocation and line number fields, bytes 24 to 35, are unused in a resource section.
    for (size_t field = 24; field < 36; field += 4) Write32(header + field, 0);
    Write32(header + 36, InitializedData | MemoryRead);
    Write32(DataDirectoryOffset(ResourceDirectoryIndex), rva);
    Write32(DataDirectoryOffset(ResourceDirectoryIndex) + 4, sectionSize);
    // The checksum is summed with its own field as 0; the caller fills it in after writing the
    // section.
    Write32(optionalOffset_ + OptCheckSum, 0);
    // UpdateImageSizes adds up sections_, so the new header has to be in the list first.
    ParseSections();
    UpdateImageSizes();
}

TDataDirectory TPeImage::CertificateTable() const { return DataDirectory(CertificateDirectoryIndex); }

// A signature covers the whole file as it was signed, so the changed file's is void. Its table
// is not mapped: the directory entry gives a file offset, and signing tools append the table at
// the end of the file, past every section. Cutting the file there leaves it as it was before it
// was signed. A table anywhere else cannot be removed without losing what follows it.
void TPeImage::DropCertificateTable()
{
    const TDataDirectory table = CertificateTable();
    if (table.Rva == 0 && table.Size == 0) return;
    const uint64_t end = uint64_t(table.Rva) + table.Size;
    // The table must start after all section data, end within the file and be followed by no more
    // than its padding: one ending at 0x9F3 allows a file of up to 0x9F8 bytes.
    if (table.Rva < ContentEnd() || end > data_.size() || AlignUp(end, CertificateAlignment) < data_.size())
        Fail(SMisplacedCertificates);
    data_.resize(table.Rva);
    Write32(DataDirectoryOffset(CertificateDirectoryIndex), 0);
    Write32(DataDirectoryOffset(CertificateDirectoryIndex) + 4, 0);
}

// Where the headers and the sections' data end in the file.
uint64_t TPeImage::ContentEnd() const
{
    uint64_t end = Read32(optionalOffset_ + OptHeadersSize);
    // A section without data in the file, such as uninitialized data, has a pointer of 0 and does
    // not count.
    for (const Section& section : sections_)
        if (section.PointerToRawData != 0)
            end = std::max<uint64_t>(end, uint64_t(section.PointerToRawData) + section.SizeOfRawData);
    return end;
}

// Finds the section through the resource directory's address, so after PlaceResourceSection it
// gives the new section's place; 0 means that no section starts at that address.
uint32_t TPeImage::ResourceRawOffset() const
{
    const uint32_t rva = ResourceDirectory().Rva;
    for (const Section& section : sections_)
        if (section.VirtualAddress == rva && rva != 0) return section.PointerToRawData;
    return 0;
}

uint32_t TPeImage::ResourceRawSize(uint32_t sectionSize) const
{
    return AlignUp(sectionSize, fileAlignment_);
}

size_t TPeImage::ChecksumOffset() const
{
    return optionalOffset_ + OptCheckSum;
}

// A new header goes after the last one, in the gap before the first section's data.
uint32_t TPeImage::AddSectionHeader()
{
    const size_t tableOffset = optionalOffset_ + Read16(coffOffset_ + CoffOptionalSize);
    const size_t header = tableOffset + sections_.size() * SectionHeaderSize;
    // The new header must end before the first byte of section data as well as within the stated
    // headers' size, or it would overwrite contents.
    size_t limit = Read32(optionalOffset_ + OptHeadersSize);
    for (const Section& section : sections_)
        if (section.PointerToRawData != 0) limit = std::min<size_t>(limit, section.PointerToRawData);
    // With the new one the image has at most 96 sections.
    if (header + SectionHeaderSize > limit || sections_.size() >= 95)
        Fail(SNoRoomForSection);
    // Only the count in data_ changes here; the caller fills in the header and parses again.
    Write16(coffOffset_ + CoffSectionCount, uint32_t(sections_.size() + 1));
    return uint32_t(header);
}

// The section's data goes at the end of the file, after anything that follows the sections
// (symbols, for instance), or where the replaced section's data began when that ends the file;
// either way at a page boundary.
uint32_t TPeImage::RawDataOffset(int replaced) const
{
    // The larger of the two satisfies both, as each is a power of two. Data ending at 0x2A10 puts
    // the section at 0x3000.
    const uint32_t alignment = std::max(fileAlignment_, PageSize);
    uint64_t offset = data_.size();
    if (replaced >= 0) {
        const Section& old = sections_[size_t(replaced)];
        // Reusing the old start keeps the file from growing with each replacement. When other
        // bytes follow the old data, it stays in place and the new data goes behind them.
        if (old.PointerToRawData != 0 && uint64_t(old.PointerToRawData) + old.SizeOfRawData >= data_.size())
            offset = old.PointerToRawData;
    }
    return AlignUp(offset, alignment);
}

void TPeImage::UpdateImageSizes()
{
    Write32(optionalOffset_ + OptImageSize, ImageEnd());
    uint64_t initialized = 0;
    // Sums the sizes in the file, not the virtual ones, over the sections flagged as initialized
    // data, the new resource section among them.
    for (const Section& section : sections_)
        if (section.Characteristics & InitializedData) initialized += section.SizeOfRawData;
    Write32(optionalOffset_ + OptInitializedDataSize, uint32_t(initialized));
}
