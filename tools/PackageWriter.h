// Attaches the three payloads to a copy of the installer program: RT_RCDATA 201 (library),
// 202 (data blob) and 203 (script), neutral language. Resources the stub already has (its
// manifest, an icon, ...) stay; earlier payloads of the same identifiers are replaced.
#pragma once

#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "PeImage.h"

class TPackageWriter {
public:
    // The stub with the payloads attached. Raises EPackaging naming the stub when it is no
    // PE file or has no room for a resource section.
    static TPeImage Attach(TPeImage stub, const Bytes& library, const Bytes& blob, const std::string& script);

    // Reads stub and library (both must be PE files), attaches, writes the package.
    static void Write(const std::filesystem::path& stubFile, const std::filesystem::path& libraryFile,
                      const Bytes& blob, const std::string& script, const std::filesystem::path& packageFile);
};
