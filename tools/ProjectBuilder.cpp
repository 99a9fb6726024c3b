/*
 * Loads a project into a script tree, packs the files its groups name into a blob, and writes
 * their positions, sizes and dates back into the same tree, from which Script makes the text. The
 * order is Load, Pack, Script, ReleaseScript, since Pack fills the parameters that the script
 * carries. The source queries belong between Load and Pack, because packing clears the parameter
 * that names a source.
 */
#include "ProjectBuilder.h"

#include <cctype>
#include <random>

#include "DosDateTime.h"
#include "FileDates.h"
#include "Format.h"
#include "MemoryStream.h"
#include "PackageFormat.h"
#include "PackageWriter.h"
#include "PackagingError.h"
#include "ProjectLoader.h"
#include "ProjectText.h"
#include "ScriptSchema.h"
#include "ToolMessages.h"

using namespace ScriptSchema;

namespace {

std::string Decimal(int64_t value) { return std::to_string(value); }

// Appends what is written to Text; without a text it only counts the bytes. Write-only.
class TTextStream : public TStream {
public:
    explicit TTextStream(std::string* text) : text_(text) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override
    {
        if (count <= 0) return 0;
        if (text_ != nullptr) text_->append(static_cast<const char*>(buffer), size_t(count));
        // Counted with or without a text, so that the measuring pass and the writing pass of
        // Script agree.
        size_ += count;
        return count;
    }
    // Always at the end.
    int64_t Seek(int64_t, SeekOrigin) override { return size_; }

private:
    std::string* text_;
    int64_t size_ = 0;
};

}  // namespace

TProjectBuilder::TProjectBuilder(const std::filesystem::path& projectFile,
                                 const std::filesystem::path& baseFolder)
    : projectFile_(projectFile),
      baseFolder_(baseFolder.empty() ? projectFile.parent_path() : baseFolder),
      script_(PackageFormat::ScriptRootName)
{
}

void TProjectBuilder::Build()
{
    Load();
    Pack(memoryBlob_);
}

void TProjectBuilder::Load()
{
    TProjectLoader loader(projectFile_.string(), baseFolder_);
    const bool loaded = loader.Load(ReadFileText(projectFile_), script_);
    // The loader's first error is raised with its place in the project, ahead of the general
    // message below; findings that are no errors are passed over here.
    for (const TFinding& finding : loader.Findings())
        if (finding.Severity == TSeverity::Error) throw EPackaging(FormatFinding(finding));
    if (!loaded) throw EPackaging(FormatText(SCannotReadProject, {projectFile_.string()}));
    TXMLTag& root = script_.Root();
    if (root.GetParam(VersionParam).empty())
        root.SetParam(VersionParam, Decimal(PackageFormat::ScriptVersion));
}

void TProjectBuilder::Pack(TStream& blob, TBlobWriter::TProgress progress)
{
    TBlobWriter writer(blob, std::move(progress));
    TXMLTag& root = script_.Root();
    for (int i = 0; i < root.SubTagCount(); ++i)
        if (root.SubTag(i).Name() == GroupElement) PackGroup(root.SubTag(i), writer);
    writer.Finish();
    blobSize_ = writer.Size();
}

std::vector<std::filesystem::path> TProjectBuilder::SourceFiles() const
{
    std::vector<std::filesystem::path> sources;
    ForEachSource([&sources](const std::filesystem::path& source) { sources.push_back(source); });
    return sources;
}

void TProjectBuilder::ForEachSource(const std::function<void(const std::filesystem::path& source)>& visit) const
{
    const TXMLTag& root = script_.Root();
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& group = root.SubTag(i);
        if (group.Name() != GroupElement) continue;
        group.ForEachSubTag([&](const TXMLTag& file) {
            // An element with neither a source nor a text is skipped, because SourcePath would
            // throw for it and the queries are to work on such a project too.
            if (file.Name() == FileElement && !(file.GetParam(ScriptSchema::SourceParam).empty() && file.Text().empty()))
                visit(SourcePath(file));
        });
    }
}

size_t TProjectBuilder::SourceCount() const
{
    size_t count = 0;
    ForEachSource([&count](const std::filesystem::path&) { ++count; });
    return count;
}

uint64_t TProjectBuilder::SourceBytes() const
{
    uint64_t total = 0;
    ForEachSource([&total](const std::filesystem::path& source) {
        std::error_code error;
        // The error code keeps a missing source from throwing; it adds nothing to the total.
        const uint64_t size = std::filesystem::file_size(source, error);
        if (!error) total += size;
    });
    return total;
}

Bytes TProjectBuilder::Blob() const
{
    const std::vector<char>& data = memoryBlob_.Data();
    // The smaller of the two sizes is taken: after a Pack into another stream blobSize_ is set
    // while memoryBlob_ is still empty, and the result is then empty.
    return Bytes(data.begin(), data.begin() + std::ptrdiff_t(std::min<int64_t>(blobSize_, int64_t(data.size()))));
}

// The engine would stop at a stranger inside a group only when it installs; the builder
// refuses it at once.
void TProjectBuilder::PackGroup(TXMLTag& group, TBlobWriter& blob)
{
    for (int i = 0; i < group.SubTagCount(); ++i) {
        TXMLTag& file = group.SubTag(i);
        if (file.Name() != FileElement)
            throw EPackaging(FormatText(SUnsupportedSubtagIn,
                                        {file.Name(), group.Name(), projectFile_.string()}));
        PackFile(file, blob);
    }
}

void TProjectBuilder::PackFile(TXMLTag& file, TBlobWriter& blob)
{
    const std::filesystem::path source = SourcePath(file);
    std::error_code error;
    if (!std::filesystem::is_regular_file(source, error))
        throw EPackaging(FormatText(SSourceOfFileMissing,
                                    {source.string(), file.Text()}));
    // The member's numbers are known only once it is in the blob; the parameters take their
    // places in the element now, so that their order stays pos, size, compressed, date, attr.
    for (const char* name : {PosParam, SizeParam, CompressedParam}) file.SetParam(name, "0");
    // The callback writes through a reference into script_, so the tree's elements must stay in
    // place while Pack runs.
    blob.Add(PackedSource(file, source), source.string(), [&file](const TBlobMember& member) {
        file.SetParam(PosParam, Decimal(member.Pos));
        file.SetParam(SizeParam, Decimal(member.Size));
        file.SetParam(CompressedParam, member.Compressed ? "1" : "0");
    });
    // The date comes from the source itself, also when PackedSource has supplied a freshly written
    // copy.
    file.SetParam(DateParam, Decimal(DosDateTimeFromUnixTime(LastWriteTime(source))));
    // Linux permissions say nothing about Windows attributes: only the project does.
    if (file.GetParam(AttrParam).empty()) file.SetParam(AttrParam, Decimal(PackageFormat::ArchiveAttribute));
    // From here on SourcePath falls back to the element's text, so a second Pack or a query after
    // packing may look for another file.
    file.SetParam(ScriptSchema::SourceParam, "");
}

std::filesystem::path TProjectBuilder::PackedSource(const TXMLTag& file, const std::filesystem::path& source)
{
    // The choice goes by the name the file gets on the target, in any case, and not by its source:
    // a source "stub.exe" installed as "Uninstall.exe" is rewritten in a package for one user.
    std::string name = file.Text();
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (!IsPerUser() || name != "uninstall.exe") return source;
    // The random number keeps builders that run at the same time apart; the count keeps the copies
    // of this builder apart.
    std::random_device random;
    const std::filesystem::path copy = std::filesystem::temp_directory_path() /
        ("varnel-uninstaller-" + std::to_string(random()) + "-" + std::to_string(rewrittenSources_.size()) + ".exe");
    // Recorded before the copy is written, so that a half-written file is also removed with the
    // builder when the next call throws.
    rewrittenSources_.push_back(std::make_unique<TPartialFile>(copy));
    TPackageWriter::WriteProgramAsInvoker(source, copy);
    return copy;
}

std::filesystem::path TProjectBuilder::SourcePath(const TXMLTag& file) const
{
    // `source` wins over the text; "bin/app.exe" as source and "app.exe" as text reads the first
    // and installs under the second.
    std::string name = file.GetParam(ScriptSchema::SourceParam);
    if (name.empty()) name = file.Text();
    if (name.empty())
        throw EPackaging(FormatText(SFileWithoutSource, {projectFile_.string()}));
    return ResolveSource(baseFolder_, name);
}

// Measured first, so that the text is made in one piece beside the tree: a project of many
// files has a script of many megabytes, and a growing buffer would hold it up to three times.
std::string TProjectBuilder::Script() const
{
    TTextStream counter(nullptr);
    script_.SaveToStream(counter);
    std::string text;
    text.reserve(size_t(counter.Size()));
    TTextStream stream(&text);
    script_.SaveToStream(stream);
    return text;
}

void TProjectBuilder::ReleaseScript() { script_.Root().Clear(); }

bool TProjectBuilder::IsPerUser() const
{
    const std::string value = script_.Root().GetParam(ScriptSchema::PerUserParam);
    if (value.empty()) return false;
    try {
        // The low byte decides: 1 and 257 are on, 0 and 256 are off.
        return (StrToInt(value) & 0xFF) != 0;
    } catch (const EConvertError&) {
        return false;  // the check reports it
    }
}
