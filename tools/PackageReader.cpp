#include "PackageReader.h"

#include <iomanip>

#include "BlobReader.h"
#include "Format.h"
#include "MemoryStream.h"
#include "PackageFormat.h"
#include "PackagingError.h"
#include "PeImage.h"
#include "ResourceTree.h"
#include "UXMLFile.h"

namespace {
// A relative path made of the text's parts: "\" and "/" separate them, the brackets and colons
// of macros and drives are dropped, and a ".." part, which would leave the folder, is refused.
std::filesystem::path RelativePath(const std::string& text)
{
    std::filesystem::path path;
    std::string part;
    auto addPart = [&]() {
        if (part == "..") throw EPackaging(FormatText("Packaged path %s leaves the extraction folder", {text}));
        if (!part.empty() && part != ".") path /= part;
        part.clear();
    };
    for (char c : text) {
        if (c == '\\' || c == '/') addPart();
        else if (c != '[' && c != ']' && c != ':') part += c;
    }
    addPart();
    return path;
}

TPackagedFile ReadFileElement(const TXMLTag& file, const std::string& groupPath)
{
    TPackagedFile entry;
    entry.GroupPath = groupPath;
    entry.Name = file.Text();
    entry.Pos = file.GetParamAsInt("pos");
    entry.Size = file.GetParamAsInt("size");
    entry.Compressed = (file.GetParamAsInt("compressed") & 0xFF) != 0;
    entry.Date = file.GetParamAsInt("date");
    entry.Attr = file.GetParamAsInt("attr");
    return entry;
}
}

TPackageReader::TPackageReader(const std::filesystem::path& packageFile) : name_(packageFile.string())
{
    const TPeImage image = TPeImage::Load(packageFile);
    const TResourceTree resources = TResourceTree::Read(image);
    auto payload = [&](uint16_t id, const char* what) {
        const TResourceData* data = resources.Find(TResourceKey::FromId(PackageFormat::ResourceType),
                                                   TResourceKey::FromId(id),
                                                   TResourceKey::FromId(PackageFormat::NeutralLanguage));
        if (data == nullptr)
            throw EPackaging(FormatText("%s holds no resource %s (%s)", {name_, std::to_string(id), what}));
        return data->Data;
    };
    library_ = payload(PackageFormat::LibraryResource, "library");
    blob_ = payload(PackageFormat::BlobResource, "data blob");
    const Bytes script = payload(PackageFormat::ScriptResource, "script");
    script_.assign(script.begin(), script.end());
}

std::vector<TPackagedFile> TPackageReader::Files() const
{
    TXMLFile script("qiv");
    TMemoryStream stream(script_);
    script.LoadFromStream(stream);
    std::vector<TPackagedFile> files;
    const TXMLTag& root = script.Root();
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& group = root.SubTag(i);
        if (group.Name() != "group") continue;
        for (int j = 0; j < group.SubTagCount(); ++j)
            if (group.SubTag(j).Name() == "file")
                files.push_back(ReadFileElement(group.SubTag(j), group.GetParam("path")));
    }
    return files;
}

Bytes TPackageReader::Content(const TPackagedFile& file) const
{
    try {
        return TBlobReader(blob_).Member(file.Pos, file.Size, file.Compressed);
    } catch (const EPackaging& error) {
        throw EPackaging(FormatText("%s: %s: %s", {name_, file.Name, error.Message()}));
    }
}

void TPackageReader::List(std::ostream& out) const
{
    out << script_;
    if (!script_.empty() && script_.back() != '\n') out << '\n';
    out << '\n' << PackageFormat::LibraryFileName << ": " << library_.size() << " bytes\n"
        << "Data blob: " << blob_.size() << " bytes\n\n";
    out << std::setw(10) << "pos" << std::setw(11) << "size" << std::setw(5) << "comp" << std::setw(12)
        << "date" << std::setw(6) << "attr" << "  file\n";
    for (const TPackagedFile& file : Files()) {
        out << std::setw(10) << file.Pos << std::setw(11) << file.Size << std::setw(5) << int(file.Compressed)
            << std::setw(12) << file.Date << std::setw(6) << file.Attr << "  " << file.GroupPath
            << (file.GroupPath.empty() ? "" : "\\") << file.Name << '\n';
    }
}

void TPackageReader::Extract(const std::filesystem::path& folder) const
{
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder / PackageFormat::LibraryFileName, library_);
    WriteFileBytes(folder / PackageFormat::BlobFileName, blob_);
    WriteFileBytes(folder / PackageFormat::ScriptFileName, Bytes(script_.begin(), script_.end()));
    for (const TPackagedFile& file : Files()) {
        const std::filesystem::path name = RelativePath(file.Name);
        if (name.empty()) throw EPackaging(FormatText("%s lists a file without a name", {name_}));
        const std::filesystem::path target = folder / "files" / RelativePath(file.GroupPath) / name;
        std::filesystem::create_directories(target.parent_path());
        WriteFileBytes(target, Content(file));
    }
}
