// Turns a project description into the two payloads the builder makes itself: the data blob and
// the installation script.
//
// The description is an installation script whose `file` elements name their source files in
// the parameter `source` (relative to the base folder; "\" and "/" both separate folders; when
// absent, the element's text names the source). For every `file`, in document order, the
// builder appends the source as one zlib stream to the blob, fills `pos`, `size`,
// `compressed` (1), `date` (the source's last-write time as a DOS date-time, local time) and,
// unless given, `attr` (archive, plus read-only for a source without write permission), and
// removes `source`. A root without `version` gets 205.
#pragma once

#include <filesystem>
#include <string>

#include "BlobWriter.h"
#include "UXMLFile.h"

class TProjectBuilder {
public:
    // baseFolder: where relative source paths start; empty for the project file's own folder.
    TProjectBuilder(const std::filesystem::path& projectFile, const std::filesystem::path& baseFolder);

    // Loads the description and packs every source. Raises EPackaging for a missing source file
    // or a misplaced element, and the markup layer's errors for a description that is not
    // well formed.
    void Build();

    const Bytes& Blob() const { return blob_.Data(); }
    // The script in the writer's layout: no indentation, CR LF line ends.
    std::string Script() const;

private:
    void LoadDescription();
    void PackGroup(TXMLTag& group);
    void PackFile(TXMLTag& file);
    std::filesystem::path SourcePath(const TXMLTag& file) const;

    std::filesystem::path projectFile_;
    std::filesystem::path baseFolder_;
    TXMLFile script_;
    TBlobWriter blob_;
};
