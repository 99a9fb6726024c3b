// Reads a package back: its three payloads, the files its script lists, and their contents.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "FileBytes.h"

struct TPackagedFile {
    std::string GroupPath;  // the group's `path`, macros unexpanded
    std::string Name;       // the element's text
    int32_t Pos = 0;
    int32_t Size = 0;
    bool Compressed = false;
    int32_t Date = 0;
    int32_t Attr = 0;
};

class TPackageReader {
public:
    // Raises EPackaging when the file is no PE file or lacks one of the three resources.
    explicit TPackageReader(const std::filesystem::path& packageFile);

    const Bytes& Library() const { return library_; }
    const Bytes& Blob() const { return blob_; }
    const std::string& Script() const { return script_; }

    // Every `file` of every `group`, in document order.
    std::vector<TPackagedFile> Files() const;
    // The file's bytes, unpacked from the blob as the engine would.
    Bytes Content(const TPackagedFile& file) const;

    // The script, then one line per file: pos, size, compressed, date, attr, group path\name.
    void List(std::ostream& out) const;
    // Writes Varnel.dll, Install.xml (the blob) and UnInstall.xml (the script) into the folder,
    // as the installer program does, and each packaged file under files/<group path>/<name>,
    // the macros' brackets dropped ("[Install Path]\bin" becomes "Install Path/bin").
    void Extract(const std::filesystem::path& folder) const;

private:
    Bytes Resource(uint16_t id, const char* what) const;

    std::string name_;
    Bytes library_;
    Bytes blob_;
    std::string script_;
};
