// Reads a package back: its three payloads, the files its script lists, and their contents.
// Only the headers, the resource directory and the script are held in memory; the library, the
// blob and every member are read from the package file in blocks, so that neither the package's
// size nor a size the script declares decides how much memory a reader takes. The blob is
// resource 202 of the package, or the data file beside it that resource 204 describes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FileBytes.h"
#include "ResourceTree.h"
#include "UDataFile.h"

class TPortableFileStream;
class TStream;

struct TPackagedFile {
    std::string GroupPath;  // the group's `path`, macros unexpanded
    std::string Name;       // the element's text
    int64_t Pos = 0;
    int32_t Size = 0;
    bool Compressed = false;
    int32_t Date = 0;
    int32_t Attr = 0;
};

class TPackageReader {
public:
    // The names extract gives the payloads it writes beside the files.
    static constexpr const char* BlobFileName = "DataBlob.bin";
    static constexpr const char* ScriptFileName = "Script.xml";

    // Raises EPackaging when the file is no PE file or lacks one of the three resources, and
    // when the data file it names is missing or shorter than its description says.
    explicit TPackageReader(const std::filesystem::path& packageFile);
    ~TPackageReader();

    const TResourceData& Library() const { return library_; }
    // The data file's description; empty for a package that carries its blob.
    const std::optional<TDataFileInfo>& DataFile() const { return dataFile_; }
    uint64_t BlobSize() const { return blobSize_; }
    // The whole blob in memory: for small packages and tests.
    Bytes Blob() const;
    const std::string& Script() const { return script_; }

    // Every `file` of every `group`, in document order.
    std::vector<TPackagedFile> Files() const;
    // Writes the file's bytes to out, unpacked from the blob as the engine would, the checksum
    // of a compressed member checked. Raises EPackaging naming the package, the file and what is
    // wrong with its member.
    void CopyContent(const TPackagedFile& file, TStream& out) const;
    Bytes Content(const TPackagedFile& file) const;

    // A summary, then one line per file: date, attributes, size, form and group path\name,
    // readably; raw: the script (its line ends as the output's), then the numbers as the
    // script holds them.
    void List(std::ostream& out, bool raw = false) const;
    // Writes Varnel.dll, DataBlob.bin (the blob) and Script.xml (the script) into the folder,
    // and each packaged file under files/<group path>/<name> with its date, the macros'
    // brackets dropped ("[Install Path]\bin" becomes "Install Path/bin"). A file whose member
    // is damaged is not left behind. A data file whose digest is not the one the package
    // names is refused (EPackaging) before anything is written.
    void Extract(const std::filesystem::path& folder) const;

private:
    void CopyMember(const TPackagedFile& file, TStream& out) const;
    void OpenDataFile(const std::filesystem::path& packageFile, const TResourceData& description);
    void CopyRange(TStream& source, uint64_t offset, uint64_t size, const std::filesystem::path& target) const;

    std::string name_;
    std::shared_ptr<TPortableFileStream> file_;
    TResourceData library_;
    std::optional<TDataFileInfo> dataFile_;
    std::filesystem::path dataFilePath_;
    // The blob: a stretch of the package file, or the whole data file.
    std::shared_ptr<TPortableFileStream> blobFile_;
    uint64_t blobOffset_ = 0;
    uint64_t blobSize_ = 0;
    std::string script_;
};
