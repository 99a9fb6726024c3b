// Attaches the three payloads to a copy of the installer program: RT_RCDATA 201 (library),
// 202 (data blob) and 203 (script), neutral language. Resources the stub already has (its
// manifest, an icon, ...) stay; earlier payloads of the same identifiers are replaced.
//
// The package is written as a stream: the stub's bytes, then the new resource section at a page
// boundary of the file, its payloads copied in blocks from where they lie. Only the stub and the
// script are held in memory, whatever the size of the library and the blob.
#pragma once

#include <filesystem>
#include <string>

#include "FileBytes.h"
#include "PackageFormat.h"
#include "PeImage.h"
#include "ResourceTree.h"

class TStream;

// What the package's manifest asks of Windows when it starts.
enum class TExecutionLevel {
    AsStub,     // the stub's own manifest: administrator rights for the kit's Install.exe
    AsInvoker,  // no elevation: a package that installs for the current user only
};

class TPackageWriter {
public:
    // The stub with the payloads attached, in memory. Raises EPackaging naming the stub when it
    // has no room for a resource section.
    static TPeImage Attach(TPeImage stub, const Bytes& library, const Bytes& blob, const std::string& script,
                           TExecutionLevel level = TExecutionLevel::AsStub);

    // Writes the stub with the payloads attached to out, from its start. blobResource says what
    // blob is: the data blob (BlobResource) or the description of the data file that holds it
    // (DataFileResource).
    static void WriteImage(TPeImage stub, const TResourceData& library, const TResourceData& blob,
                           const std::string& script, TStream& out,
                           TExecutionLevel level = TExecutionLevel::AsStub,
                           uint16_t blobResource = PackageFormat::BlobResource);

    // Checks the stub (a console program carrying no package) and the library (a library with
    // the five entry points of the installation library), then writes the package: first to a
    // file beside it, which replaces the package once complete. Raises EPackaging with the
    // reason; no package file is left then.
    static void Write(const std::filesystem::path& stubFile, const std::filesystem::path& libraryFile,
                      const TResourceData& blob, const std::string& script,
                      const std::filesystem::path& packageFile, TExecutionLevel level = TExecutionLevel::AsStub,
                      uint16_t blobResource = PackageFormat::BlobResource);
    static void Write(const std::filesystem::path& stubFile, const std::filesystem::path& libraryFile,
                      const Bytes& blob, const std::string& script, const std::filesystem::path& packageFile);

    // The largest package file Windows loads as a program: 2 GB less one byte.
    static constexpr uint64_t MaxPackageSize = 0x7FFFFFFF;

    // The data file of a package: packageFile with the extension ".vnd".
    static std::filesystem::path DataFilePath(const std::filesystem::path& packageFile);

    // Writes the package with its blob in a data file beside it: blobFile, whose first blobSize
    // bytes are the blob (it is cut to them), becomes DataFilePath(packageFile), and the package
    // carries its name, size and SHA-256 (resource 204) instead of the blob. The package goes
    // first: a failure between the two leaves a package whose data file is missing or not its
    // own, which Install.exe refuses, never a pair that installs wrongly.
    static void WriteWithDataFile(const std::filesystem::path& stubFile, const std::filesystem::path& libraryFile,
                                  const std::filesystem::path& blobFile, uint64_t blobSize, const std::string& script,
                                  const std::filesystem::path& packageFile,
                                  TExecutionLevel level = TExecutionLevel::AsStub);

    // The checks of Write, on their own.
    static void CheckStub(const TPeImage& stub);
    static void CheckLibrary(const TPeImage& library);
    // The stub and the library must come from one kit: a 32-bit Install.exe cannot load a
    // 64-bit Varnel.dll, nor the other way round.
    static void CheckSameKit(const TPeImage& stub, const TPeImage& library);

    // Writes a copy of the program whose manifest asks for no elevation, as the uninstaller of a
    // package for one user needs: its entry in that user's list starts it without elevation.
    static void WriteProgramAsInvoker(const std::filesystem::path& programFile, const std::filesystem::path& outFile);

    // The manifest text with the execution level asked for: requestedExecutionLevel's level
    // replaced, or a manifest of its own when the text has none.
    static std::string ManifestAsInvoker(const std::string& manifest);
};
