// An executable file in memory (PE32 or PE32+): its headers, the mapping of addresses to file
// offsets, and the one change the builder makes: a new resource section.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "FileBytes.h"

struct TDataDirectory {
    uint32_t Rva = 0;
    uint32_t Size = 0;
};

class TPeImage {
public:
    // Checks the headers; raises EPackaging "%s is not a PE file" (and the like) naming the file.
    TPeImage(Bytes data, std::string name);
    static TPeImage Load(const std::filesystem::path& fileName);

    const Bytes& Data() const { return data_; }
    const std::string& Name() const { return name_; }
    bool IsPe32Plus() const { return pe32Plus_; }

    // The resource directory as the data directory records it; both 0 when there is none.
    TDataDirectory ResourceDirectory() const;
    // The file's bytes at rva .. rva + size; raises EPackaging when they lie outside the sections.
    const uint8_t* AtRva(uint32_t rva, uint32_t size) const;

    // The address a new resource section will start at: the current resource section's own when
    // it is the last section in memory (it is then replaced), else past the end of the image.
    uint32_t NextResourceRva() const;
    // Installs the built section at NextResourceRva() and points the resource directory at it.
    // The headers follow (section count, image size), the checksum is recomputed, and a
    // certificate table is dropped: the signature no longer holds.
    void SetResourceSection(const Bytes& section);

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
    uint32_t Read16(size_t offset) const;
    uint32_t Read32(size_t offset) const;
    void Write16(size_t offset, uint32_t value);
    void Write32(size_t offset, uint32_t value);
    size_t DataDirectoryOffset(uint32_t index) const;
    int ReplaceableResourceSection() const;
    uint32_t ImageEnd() const;
    uint32_t AddSectionHeader();
    uint32_t PlaceRawData(int replaced, const Bytes& section);
    void UpdateImageSizes();
    void UpdateChecksum();

    Bytes data_;
    std::string name_;
    bool pe32Plus_ = false;
    size_t coffOffset_ = 0;
    size_t optionalOffset_ = 0;
    uint32_t directoryCount_ = 0;
    uint32_t sectionAlignment_ = 0;
    uint32_t fileAlignment_ = 0;
    std::vector<Section> sections_;
};
