// Turns a project description into the two payloads the builder makes itself: the data blob and
// the installation script.
//
// The description is an installation script whose `file` elements name their source files in
// the parameter `source` (relative to the base folder; "\" and "/" both separate folders; when
// absent, the element's text names the source). For every `file`, in document order, the
// builder appends the source as one member to the blob (a zlib stream, or the bytes as they are
// when they do not shrink), fills `pos`, `size`, `compressed` (1 or 0), `date` (the source's
// last-write time as a DOS date-time, local time) and, unless given, `attr` (archive), and
// removes `source`. A root without `version` gets 205. The project file's conveniences (UTF-8
// text, named root keys, packed folders) are expanded first, by TProjectLoader.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BlobWriter.h"
#include "FileBytes.h"
#include "MemoryStream.h"
#include "PartialFile.h"
#include "UXMLFile.h"

class TProjectBuilder {
public:
    // baseFolder: where relative source paths start; empty for the project file's own folder.
    TProjectBuilder(const std::filesystem::path& projectFile, const std::filesystem::path& baseFolder);

    // Loads the description and packs every source into a blob in memory (Blob()). Raises
    // EPackaging for a missing source file or a misplaced element, and the markup layer's
    // errors for a description that is not well formed.
    void Build();

    // The two steps of Build for a blob of any size: load the description, then pack every
    // source into the blob stream (from its start; BlobSize() bytes are the blob).
    void Load();
    void Pack(TStream& blob, TBlobWriter::TProgress progress = nullptr);
    // The source files the loaded description names, in document order. A project may name
    // hundreds of thousands: ForEachSource and SourceCount keep none of them.
    std::vector<std::filesystem::path> SourceFiles() const;
    void ForEachSource(const std::function<void(const std::filesystem::path& source)>& visit) const;
    size_t SourceCount() const;
    // The sources' total size as they are now, for progress reports; 0 for a missing one.
    uint64_t SourceBytes() const;

    // The blob that Build made in memory.
    Bytes Blob() const;
    int64_t BlobSize() const { return blobSize_; }
    // The script in the writer's layout: no indentation, CR LF line ends.
    std::string Script() const;
    // Frees the loaded description once its script is made; only Blob and BlobSize answer
    // afterwards.
    void ReleaseScript();
    // True when the loaded script installs for the current user only (its root's peruser flag).
    bool IsPerUser() const;

private:
    void PackGroup(TXMLTag& group, TBlobWriter& blob);
    void PackFile(TXMLTag& file, TBlobWriter& blob);
    std::filesystem::path SourcePath(const TXMLTag& file) const;
    // The file packed for Source: a copy of the uninstaller that asks for no elevation in a
    // package for one user, else Source itself.
    std::filesystem::path PackedSource(const TXMLTag& file, const std::filesystem::path& source);

    std::filesystem::path projectFile_;
    std::filesystem::path baseFolder_;
    TXMLFile script_;
    std::vector<std::unique_ptr<TPartialFile>> rewrittenSources_;  // deleted with the builder
    TMemoryStream memoryBlob_;
    int64_t blobSize_ = 0;
};
