/*
 * Turns the resource section of an executable image into a type, name and language tree, and turns
 * such a tree back into the bytes of a new section. Reading starts at the root directory and
 * descends through nested callbacks, and a leaf enters the tree when its data entry is reached.
 * Writing first adds up the region sizes and then fills the directories, data entries and names
 * through cursors that start where those sums say. The payloads stay out of the written bytes: the
 * layout lists their offsets and points to them in the tree.
 */
#include "ResourceTree.h"

#include "Format.h"
#include "PackagingError.h"
#include "PeImage.h"
#include "ToolMessages.h"

namespace {
// Layout of the resource section: directories (16-byte header, then 8-byte entries, named ones
// first), 16-byte data entries, length-prefixed UTF-16 names, then the data. Offsets inside
// the section count from its start; a set high bit marks a subdirectory or a name.
constexpr uint32_t DirectoryHeaderSize = 16;
constexpr uint32_t DirectoryEntrySize = 8;
constexpr uint32_t DataEntrySize = 16;
constexpr uint32_t HighBit = 0x80000000;
constexpr uint32_t MaxEntries = 65536;

// Rounds up to a multiple: Align(13, 8) is 20 / 8 * 8 = 16, while Align(16, 8) stays 16. The
// alignment must not be zero, and value + alignment - 1 has to fit in 32 bits.
uint32_t Align(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// Walks the directory of an image, every read checked against the image's sections.
class TResourceReader {
public:
    // Keeps a reference, so the image must outlive the reader. The rva is that of the root
    // directory, from which the section's own offsets count.
    TResourceReader(const TPeImage& image, uint32_t rva) : image_(image), rva_(rva) {}

    uint32_t Read32(uint32_t offset) const
    {
        const Bytes p = image_.ReadAtRva(rva_ + offset, 4);
        // The widening comes before the shifts: a byte would otherwise be promoted to int, and
        // shifting it by 24 could reach the sign bit.
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    uint32_t Read16(uint32_t offset) const
    {
        const Bytes p = image_.ReadAtRva(rva_ + offset, 2);
        return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    }

    TResourceKey Key(uint32_t field) const
    {
        // An identifier is the field's low 16 bits, so 0x00000010 gives 16. A field such as
        // 0x80000120 instead leads to a name at offset 0x120: a 16-bit count of code units, then
        // the units without a terminator.
        if ((field & HighBit) == 0) return TResourceKey::FromId(uint16_t(field));
        const uint32_t offset = field & ~HighBit;
        const uint32_t length = Read16(offset);
        std::u16string name;
        for (uint32_t i = 0; i < length; ++i) name += char16_t(Read16(offset + 2 + 2 * i));
        // An empty Name is what marks a key as an identifier, so a name of length zero would turn
        // into identifier 0.
        if (name.empty()) Damaged();
        return TResourceKey::FromName(name);
    }

    TResourceData Data(uint32_t offset) const
    {
        // This field is an address in the image, unlike the directory offsets, so it goes to the
        // image without rva_ being added.
        const uint32_t dataRva = Read32(offset);
        const uint32_t size = Read32(offset + 4);
        // An image that is not whole yields just the file position of the stretch, so large
        // payloads are not read here.
        TResourceData data = image_.IsWhole()
                                 ? TResourceData::InMemory(image_.ReadAtRva(dataRva, size))
                                 : TResourceData::InFile(image_.Name(), image_.FileOffsetOfRva(dataRva, size), size);
        data.CodePage = Read32(offset + 8);
        return data;
    }

    // Calls visit(key, field) for each entry of the directory at offset.
    template <typename Visit>
    void Entries(uint32_t offset, Visit visit) const
    {
        // Named and identifier entries are counted separately in the header but lie in one run, so
        // a single loop over the sum covers both.
        const uint32_t count = Read16(offset + 12) + Read16(offset + 14);
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t entry = offset + DirectoryHeaderSize + i * DirectoryEntrySize;
            visit(Key(Read32(entry)), Read32(entry + 4));
        }
    }

    // A subdirectory where one is due; a data entry where one is due. Anything else is damage,
    // and it also keeps a looping directory from being walked forever.
    uint32_t Subdirectory(uint32_t field) const
    {
        if ((field & HighBit) == 0) Damaged();
        return field & ~HighBit;
    }
    uint32_t DataEntry(uint32_t field) const
    {
        if (field & HighBit) Damaged();
        return field;
    }

    // Being marked noreturn lets the callers go on after the check as if the field were valid.
    [[noreturn]] void Damaged() const
    {
        throw EPackaging(FormatText(SDamagedResources, {image_.Name()}));
    }

private:
    const TPeImage& image_;
    uint32_t rva_;
};

// Writes little-endian fields into a section buffer sized in advance.
class TSectionWriter {
public:
    explicit TSectionWriter(uint32_t size) : bytes_(size, 0) {}
    void Put16(uint32_t offset, uint32_t value)
    {
        // The at() calls raise std::out_of_range when a write falls outside the size computed
        // beforehand, so a disagreement between the two passes of Layout cannot run past the
        // buffer.
        bytes_.at(offset) = uint8_t(value);
        bytes_.at(offset + 1) = uint8_t(value >> 8);
    }
    void Put32(uint32_t offset, uint32_t value)
    {
        Put16(offset, value & 0xFFFF);
        Put16(offset + 2, value >> 16);
    }
    // Moves the buffer out, so this has to be the last call on the writer.
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};
}

TResourceData TResourceData::InMemory(Bytes data)
{
    TResourceData resource;
    // The size is taken before the move, after which data no longer holds the bytes.
    resource.Size = uint32_t(data.size());
    resource.Data = std::move(data);
    return resource;
}

TResourceData TResourceData::InFile(std::filesystem::path file, uint64_t offset, uint32_t size)
{
    // Data stays empty here; the non-empty File is what makes IsInFile true.
    TResourceData resource;
    resource.File = std::move(file);
    resource.FileOffset = offset;
    resource.Size = size;
    return resource;
}

bool TResourceKey::operator<(const TResourceKey& other) const
{
    // Gives the maps the order in which Layout writes the entries: the name "A" comes before
    // identifier 1, which comes before identifier 2. Names compare by UTF-16 code unit, so case
    // matters.
    if (IsName() != other.IsName()) return IsName();
    if (IsName()) return Name < other.Name;
    return Id < other.Id;
}

TResourceTree TResourceTree::Read(const TPeImage& image)
{
    TResourceTree tree;
    const TDataDirectory directory = image.ResourceDirectory();
    if (directory.Rva == 0) return tree;
    const TResourceReader reader(image, directory.Rva);
    // Directories that share subdirectories could make a few bytes stand for billions of
    // entries; no executable has more than a few thousand resources.
    uint32_t visited = 0;
    // Counts entries on all three levels together, before they are followed. Entry 65536 still
    // passes and the next one raises the damage error.
    auto count = [&]() {
        if (++visited > MaxEntries) reader.Damaged();
    };
    reader.Entries(0, [&](const TResourceKey& type, uint32_t typeField) {
        count();
        reader.Entries(reader.Subdirectory(typeField), [&](const TResourceKey& name, uint32_t nameField) {
            count();
            reader.Entries(reader.Subdirectory(nameField), [&](const TResourceKey& language, uint32_t field) {
                count();
                // The branch is created at the leaf, so a type or name without any language leaves
                // no trace in the tree. If a key triple occurs twice, the later entry replaces the
                // earlier one.
                tree.types_[type][name][language] = reader.Data(reader.DataEntry(field));
            });
        });
    });
    return tree;
}

void TResourceTree::Set(const TResourceKey& type, const TResourceKey& name, const TResourceKey& language,
                        Bytes data)
{
    Set(type, name, language, TResourceData::InMemory(std::move(data)));
}

void TResourceTree::Set(const TResourceKey& type, const TResourceKey& name, const TResourceKey& language,
                        TResourceData data)
{
    // Adds the missing levels or overwrites the resource in place. A layout made before points at
    // that same object but keeps its old sizes and offsets, so lay the tree out again after a
    // change.
    types_[type][name][language] = std::move(data);
}

const TResourceData* TResourceTree::Find(const TResourceKey& type, const TResourceKey& name,
                                         const TResourceKey& language) const
{
    // Uses find on every level because operator[] would insert the missing keys. The pointer
    // returned stays valid when other resources are added, as map nodes do not move.
    const auto names = types_.find(type);
    if (names == types_.end()) return nullptr;
    const auto languages = names->second.find(name);
    if (languages == names->second.end()) return nullptr;
    const auto data = languages->second.find(language);
    return data == languages->second.end() ? nullptr : &data->second;
}

std::vector<TResourceKey> TResourceTree::LanguagesOf(const TResourceKey& type, const TResourceKey& name) const
{
    std::vector<TResourceKey> languages;
    const auto names = types_.find(type);
    if (names == types_.end()) return languages;
    const auto found = names->second.find(name);
    if (found == names->second.end()) return languages;
    // The keys come out in map order, named languages before identifiers.
    for (const auto& language : found->second) languages.push_back(language.first);
    return languages;
}

size_t TResourceTree::Count() const
{
    size_t count = 0;
    // Counts the leaves, one for each language of a resource, not the types or names.
    for (const auto& names : types_)
        for (const auto& languages : names.second) count += languages.second.size();
    return count;
}

TSectionLayout TResourceTree::Layout(uint32_t sectionRva) const
{
    // First pass: the size of each region, so that every offset is known before writing.
    uint32_t directories = DirectoryHeaderSize + DirectoryEntrySize * uint32_t(types_.size());
    uint32_t leaves = 0;
    uint32_t strings = 0;
    uint32_t data = 0;
    // A name takes a 2-byte length plus 2 bytes per code unit, so "ABC" needs 8. Names are not
    // shared: one used in two places is counted, and later written, twice.
    auto countName = [&](const TResourceKey& key) { if (key.IsName()) strings += 2 + 2 * uint32_t(key.Name.size()); };
    for (const auto& [type, names] : types_) {
        countName(type);
        directories += DirectoryHeaderSize + DirectoryEntrySize * uint32_t(names.size());
        for (const auto& [name, languages] : names) {
            countName(name);
            directories += DirectoryHeaderSize + DirectoryEntrySize * uint32_t(languages.size());
            for (const auto& [language, resource] : languages) {
                countName(language);
                ++leaves;
                // Must round exactly as leaf does below, or the section size and the last data
                // offset would disagree.
                data += Align(resource.Size, 8);
            }
        }
    }
    // With one type, name and language, all identifiers, and 10 bytes of data, the three
    // directories take 3 * 24 = 72 bytes. The data entry then lies at 72, the names and the data
    // start at 88, and Size is 88 + 16 = 104.
    const uint32_t dataEntriesStart = directories;
    const uint32_t stringsStart = dataEntriesStart + leaves * DataEntrySize;
    const uint32_t dataStart = Align(stringsStart + strings, 8);
    // The buffer ends where the data begins; whoever writes the section places the payloads listed
    // in layout.Data after it.
    TSectionWriter out(dataStart);
    TSectionLayout layout;
    layout.Size = dataStart + data;

    // Second pass: cursors into each region.
    uint32_t nextDirectory = 0;
    uint32_t nextDataEntry = dataEntriesStart;
    uint32_t nextString = stringsStart;
    uint32_t nextData = dataStart;
    auto keyField = [&](const TResourceKey& key) -> uint32_t {
        if (!key.IsName()) return key.Id;
        const uint32_t offset = nextString;
        out.Put16(offset, uint32_t(key.Name.size()));
        for (size_t i = 0; i < key.Name.size(); ++i) out.Put16(offset + 2 + 2 * uint32_t(i), key.Name[i]);
        nextString += 2 + 2 * uint32_t(key.Name.size());
        return offset | HighBit;
    };
    // Reserves a directory for the map's keys and returns the offset of its first entry.
    auto directory = [&](const auto& map, uint32_t& start) {
        start = nextDirectory;
        uint32_t named = 0;
        // The header holds the two counts, and the entries follow in map order, so names must sort
        // first for the counts to describe them.
        for (const auto& entry : map) named += entry.first.IsName() ? 1 : 0;
        out.Put16(start + 12, named);
        out.Put16(start + 14, uint32_t(map.size()) - named);
        nextDirectory += DirectoryHeaderSize + DirectoryEntrySize * uint32_t(map.size());
        return start + DirectoryHeaderSize;
    };
    auto leaf = [&](const TResourceData& resource) {
        const uint32_t entry = nextDataEntry;
        nextDataEntry += DataEntrySize;
        // The loader needs an image address here, hence sectionRva; the placement recorded below
        // keeps the offset within the section.
        out.Put32(entry, sectionRva + nextData);
        out.Put32(entry + 4, resource.Size);
        out.Put32(entry + 8, resource.CodePage);
        layout.Data.push_back({nextData, &resource});
        nextData += Align(resource.Size, 8);
        return entry;
    };

    // Directories breadth first: the root, then every type's directory, then every name's.
    uint32_t rootStart = 0;
    uint32_t rootEntry = directory(types_, rootStart);
    std::vector<std::pair<uint32_t, const Names*>> typeDirectories;
    for (const auto& [type, names] : types_) {
        uint32_t start = 0;
        const uint32_t firstEntry = directory(names, start);
        out.Put32(rootEntry, keyField(type));
        out.Put32(rootEntry + 4, start | HighBit);
        rootEntry += DirectoryEntrySize;
        // The position is kept because the name entries are filled in only after the directories
        // of all types have been reserved.
        typeDirectories.emplace_back(firstEntry, &names);
    }
    for (const auto& [typeEntry, names] : typeDirectories) {
        uint32_t nameEntry = typeEntry;
        for (const auto& [name, languages] : *names) {
            uint32_t start = 0;
            uint32_t languageEntry = directory(languages, start);
            out.Put32(nameEntry, keyField(name));
            out.Put32(nameEntry + 4, start | HighBit);
            nameEntry += DirectoryEntrySize;
            for (const auto& [language, resource] : languages) {
                out.Put32(languageEntry, keyField(language));
                out.Put32(languageEntry + 4, leaf(resource));
                languageEntry += DirectoryEntrySize;
            }
        }
    }
    layout.Head = out.Take();
    return layout;
}
