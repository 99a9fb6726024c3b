// The resources of an executable as a tree: type, name, language, each an integer identifier or
// a name; read from a resource section and written back as a new one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "FileBytes.h"

class TPeImage;

// A key of the tree. Names sort before identifiers, as the resource section requires.
struct TResourceKey {
    uint16_t Id = 0;
    std::u16string Name;  // empty for an identifier

    static TResourceKey FromId(uint16_t id) { return TResourceKey{id, {}}; }
    static TResourceKey FromName(std::u16string name) { return TResourceKey{0, std::move(name)}; }
    bool IsName() const { return !Name.empty(); }
    bool operator<(const TResourceKey& other) const;
};

// A resource's bytes: held in Data, or, for payloads too large to hold, the stretch of File
// from FileOffset on. Size counts the bytes either way.
struct TResourceData {
    Bytes Data;
    std::filesystem::path File;
    uint64_t FileOffset = 0;
    uint32_t Size = 0;
    uint32_t CodePage = 0;

    static TResourceData InMemory(Bytes data);
    static TResourceData InFile(std::filesystem::path file, uint64_t offset, uint32_t size);
    bool IsInFile() const { return !File.empty(); }
};

// Where everything of a new resource section goes: the directory bytes (Head) at offset 0, each
// resource's bytes at its offset, zeros between; Size bytes in all.
struct TSectionLayout {
    struct Placed {
        uint32_t Offset;
        const TResourceData* Data;
    };
    Bytes Head;
    std::vector<Placed> Data;
    uint32_t Size = 0;
};

class TResourceTree {
public:
    // The image's resources; an empty tree when it has none. Raises EPackaging
    // "%s has a damaged resource directory" when the directory cannot be walked. The data of
    // an image opened from its file stays there, a stretch of the file each (IsInFile).
    static TResourceTree Read(const TPeImage& image);

    void Set(const TResourceKey& type, const TResourceKey& name, const TResourceKey& language, Bytes data);
    void Set(const TResourceKey& type, const TResourceKey& name, const TResourceKey& language,
             TResourceData data);
    // The data of one resource, or nullptr when there is no such resource.
    const TResourceData* Find(const TResourceKey& type, const TResourceKey& name,
                              const TResourceKey& language) const;
    // The languages in which one resource exists; empty when there is none.
    std::vector<TResourceKey> LanguagesOf(const TResourceKey& type, const TResourceKey& name) const;
    size_t Count() const;

    // The layout of a resource section that will be loaded at sectionRva. It points into the
    // tree, which must outlive it.
    TSectionLayout Layout(uint32_t sectionRva) const;

private:
    using Languages = std::map<TResourceKey, TResourceData>;
    using Names = std::map<TResourceKey, Languages>;
    using Types = std::map<TResourceKey, Names>;

    Types types_;
};
