#include "ProjectBuilder.h"

#include <sys/stat.h>

#include "DosDateTime.h"
#include "Format.h"
#include "MemoryStream.h"
#include "PackageFormat.h"
#include "PackagingError.h"

namespace {
std::string Decimal(int32_t value) { return std::to_string(value); }

// The source's last-write time. stat() rather than std::filesystem: C++17 offers no exact
// conversion from the file clock to calendar time, and a DOS date-time needs whole seconds.
std::time_t LastWriteTime(const std::filesystem::path& source)
{
    struct stat status {};
    if (stat(source.string().c_str(), &status) != 0)
        throw EPackaging(FormatText("Cannot read the date of %s", {source.string()}));
    return status.st_mtime;
}

int32_t Attributes(const std::filesystem::path& source)
{
    using std::filesystem::perms;
    const perms permissions = std::filesystem::status(source).permissions();
    const bool readOnly = (permissions & perms::owner_write) == perms::none;
    return PackageFormat::ArchiveAttribute | (readOnly ? PackageFormat::ReadOnlyAttribute : 0);
}
}

TProjectBuilder::TProjectBuilder(const std::filesystem::path& projectFile,
                                 const std::filesystem::path& baseFolder)
    : projectFile_(projectFile),
      baseFolder_(baseFolder.empty() ? projectFile.parent_path() : baseFolder),
      script_(PackageFormat::ScriptRootName)
{
}

void TProjectBuilder::Build()
{
    LoadDescription();
    TXMLTag& root = script_.Root();
    if (root.GetParam("version").empty())
        root.SetParam("version", Decimal(PackageFormat::ScriptVersion));
    for (int i = 0; i < root.SubTagCount(); ++i)
        if (root.SubTag(i).Name() == "group") PackGroup(root.SubTag(i));
}

void TProjectBuilder::LoadDescription()
{
    const Bytes bytes = ReadFileBytes(projectFile_);
    TMemoryStream stream(std::string(bytes.begin(), bytes.end()));
    script_.LoadFromStream(stream);
}

// The engine would stop at a stranger inside a group only when it installs; the builder
// refuses it at once.
void TProjectBuilder::PackGroup(TXMLTag& group)
{
    for (int i = 0; i < group.SubTagCount(); ++i) {
        TXMLTag& file = group.SubTag(i);
        if (file.Name() != "file")
            throw EPackaging(FormatText("Unsupported subtag <%s> found in <%s> in %s",
                                        {file.Name(), group.Name(), projectFile_.string()}));
        PackFile(file);
    }
}

void TProjectBuilder::PackFile(TXMLTag& file)
{
    const std::filesystem::path source = SourcePath(file);
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        throw EPackaging(FormatText("Source file %s of <file>%s</file> not found",
                                    {source.string(), file.Text()}));
    const TBlobMember member = blob_.AddCompressed(ReadFileBytes(source), source.string());
    file.SetParam("pos", Decimal(member.Pos));
    file.SetParam("size", Decimal(member.Size));
    file.SetParam("compressed", "1");
    file.SetParam("date", Decimal(DosDateTimeFromUnixTime(LastWriteTime(source))));
    if (file.GetParam("attr").empty()) file.SetParam("attr", Decimal(Attributes(source)));
    file.SetParam(PackageFormat::SourceParam, "");
}

std::filesystem::path TProjectBuilder::SourcePath(const TXMLTag& file) const
{
    std::string name = file.GetParam(PackageFormat::SourceParam);
    if (name.empty()) name = file.Text();
    if (name.empty())
        throw EPackaging(FormatText("A <file> element in %s names no source file", {projectFile_.string()}));
    for (char& c : name)
        if (c == '\\') c = '/';
    std::filesystem::path path(name);
    path.make_preferred();
    return path.is_absolute() ? path : baseFolder_ / path;
}

std::string TProjectBuilder::Script() const
{
    TMemoryStream stream;
    script_.SaveToStream(stream);
    return stream.Text();
}
