// The data file: the data blob of a large package, kept in a file beside the package program
// (Setup.exe and Setup.vnd) instead of in resource 202, since Windows loads no program image of
// 2 GB or more. The program carries the data file's description as resource 204 instead: its
// name, its size and its SHA-256, so that a missing, short or changed data file is refused
// before anything is installed. The builder writes the description, Install.exe and the package
// reader read it.
//
//   bytes 0-7    the mark "VarnelDF"
//   bytes 8-15   the data file's size in bytes, little-endian
//   bytes 16-47  the SHA-256 of the data file's bytes
//   bytes 48-    the data file's name, without a folder: it lies beside the program
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "USha256.h"

class TStream;

struct TDataFileInfo {
    std::string Name;
    uint64_t Size = 0;
    TSha256::TDigest Digest{};

    // The resource's bytes.
    std::string Encode() const;
    // Empty for bytes that are no description: no mark, too short, or a name that is empty or
    // names anything but a file beside the program ("..", a folder, a drive).
    static std::optional<TDataFileInfo> Decode(const void* data, size_t size);
};

enum class TDataFileState {
    Intact,
    Short,    // fewer bytes than the description says: a download or copy that stopped early
    Changed,  // more bytes, or other bytes: not the data file the package was built with
};

// Reads the whole stream from its start and compares its size and digest with the description.
TDataFileState CheckDataFile(TStream& file, const TDataFileInfo& info);

// The digest of a whole stream, read from its start.
TSha256::TDigest StreamDigest(TStream& stream);
