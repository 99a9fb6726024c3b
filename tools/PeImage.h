// An executable file in memory (PE32 or PE32+): its headers, the mapping of addresses to file
// offsets, and the one change the builder makes: a new resource section.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileBytes.h"

class TPortableFileStream;

struct TDataDirectory {
    uint32_t Rva = 0;
    uint32_t Size = 0;
};

class TPeImage {
public:
    // Checks the headers; raises EPackaging "%s is not a PE file" (and the like) naming the file.
    TPeImage(Bytes data, std::string name);
    // The whole file in memory: for stubs and libraries, which the builder changes or checks.
    static TPeImage Load(const std::filesystem::path& fileName);
    // Only the headers in memory; everything else is read from the file when asked for, so
    // that a package of any size is read in constant memory.
    static TPeImage Open(const std::filesystem::path& fileName);

    // The bytes in memory: the whole file, or only its first part for an opened image.
    const Bytes& Data() const { return data_; }
    const std::string& Name() const { return name_; }
    bool IsPe32Plus() const { return pe32Plus_; }
    bool IsWhole() const { return file_ == nullptr; }
    bool IsDll() const;
    bool IsConsoleProgram() const;

    // The resource directory as the data directory records it; both 0 when there is none.
    TDataDirectory ResourceDirectory() const;
    // The file's bytes at rva .. rva + size; raises EPackaging when they lie outside the sections.
    Bytes ReadAtRva(uint32_t rva, uint32_t size) const;
    uint64_t FileOffsetOfRva(uint32_t rva, uint32_t size) const;
    // The names the export directory lists; empty when there is none.
    std::vector<std::string> ExportNames() const;
    // The libraries the import directory names, as written there; empty when there is none.
    std::vector<std::string> ImportedLibraries() const;

    // The address a new resource section will start at: the current resource section's own when
    // it is the last section in memory (it is then replaced), else past the end of the image.
    uint32_t NextResourceRva() const;
    // Describes a resource section of sectionSize bytes at NextResourceRva() in the headers and
    // points the resource directory at it: section count, image sizes, and a signature is
    // removed, its certificate table cut from the file's end and its directory entry cleared
    // (raises EPackaging when the table lies elsewhere). The image's bytes end where the section's
    // data is to begin, at a page boundary of the file, so that the loader can map the section
    // instead of reading it; the caller writes the section there and then the checksum.
    void PlaceResourceSection(uint32_t sectionSize);
    // Where the section's data begins in the file, and how many bytes it occupies there.
    uint32_t ResourceRawOffset() const;
    uint32_t ResourceRawSize(uint32_t sectionSize) const;
    // The certificate table (a signature) as the data directory records it: a file offset, not
    // an address, and its size; both 0 when the file is not signed.
    TDataDirectory CertificateTable() const;
    // Where the header checksum lies in the file.
    size_t ChecksumOffset() const;

private:
    struct Section {
        uint32_t HeaderOffset;
        uint32_t VirtualSize;
        uint32_t VirtualAddress;
        uint32_t SizeOfRawData;
        uint32_t PointerToRawData;
        uint32_t Characteristics;
        std::string Name;
    };

    void ParseHeaders();
    void ParseSections();
    [[noreturn]] void Fail(const char* format) const;
    const Section* SectionOfRva(uint32_t rva, uint32_t size, uint64_t& fileOffset) const;
    std::string ReadNameAtRva(uint32_t rva) const;
    uint32_t Read16(size_t offset) const;
    uint32_t Read32(size_t offset) const;
    void Write16(size_t offset, uint32_t value);
    void Write32(size_t offset, uint32_t value);
    size_t DataDirectoryOffset(uint32_t index) const;
    TDataDirectory DataDirectory(uint32_t index) const;
    int ReplaceableResourceSection() const;
    uint32_t ImageEnd() const;
    uint32_t AddSectionHeader();
    uint32_t RawDataOffset(int replaced) const;
    void UpdateImageSizes();
    void DropCertificateTable();
    uint64_t ContentEnd() const;

    Bytes data_;
    std::string name_;
    bool pe32Plus_ = false;
    size_t coffOffset_ = 0;
    size_t optionalOffset_ = 0;
    uint32_t directoryCount_ = 0;
    uint32_t sectionAlignment_ = 0;
    uint32_t fileAlignment_ = 0;
    std::vector<Section> sections_;
    std::shared_ptr<TPortableFileStream> file_;  // set for an opened image
    uint64_t fileSize_ = 0;
};
