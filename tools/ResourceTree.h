// The resources of an executable as a tree: type, name, language, each an integer identifier or
// a name; read from a resource section and written back as a new one.
#pragma once

#include <cstdint>
#include <map>
#include <string>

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

struct TResourceData {
    Bytes Data;
    uint32_t CodePage = 0;
};

class TResourceTree {
public:
    // The image's resources; an empty tree when it has none. Raises EPackaging
    // "%s has a damaged resource directory" when the directory cannot be walked.
    static TResourceTree Read(const TPeImage& image);

    void Set(const TResourceKey& type, const TResourceKey& name, const TResourceKey& language, Bytes data);
    // The data of one resource, or nullptr when there is no such resource.
    const TResourceData* Find(const TResourceKey& type, const TResourceKey& name,
                              const TResourceKey& language) const;
    size_t Count() const;

    // The bytes of a resource section that will be loaded at sectionRva.
    Bytes Build(uint32_t sectionRva) const;

private:
    using Languages = std::map<TResourceKey, TResourceData>;
    using Names = std::map<TResourceKey, Languages>;
    using Types = std::map<TResourceKey, Names>;

    Types types_;
};
