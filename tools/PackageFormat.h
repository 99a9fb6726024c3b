// The package layout in one place, for the builder that writes packages and for every reader.
//
//   Install.exe  = the installer program with three RT_RCDATA resources, neutral language:
//     201  Varnel.dll, byte for byte
//     202  the data blob: the members of the packaged files, back to back from offset 0,
//          no header, index, padding or trailer; a member is found only through the script
//     203  the installation script, markup with the root element qiv, CR LF line ends
//
// A `file` element locates its member with `pos` (offset in the blob), `size` (bytes after
// inflating) and `compressed` (low 8 bits not 0: a complete zlib stream; 0: the bytes as they are).
#pragma once

#include <cstdint>

namespace PackageFormat {

constexpr uint16_t ResourceType = 10;  // RT_RCDATA
constexpr uint16_t NeutralLanguage = 0;
constexpr uint16_t LibraryResource = 201;
constexpr uint16_t BlobResource = 202;
constexpr uint16_t ScriptResource = 203;

// The files Install.exe writes the three resources to, in its own folder.
constexpr const char* LibraryFileName = "Varnel.dll";
constexpr const char* BlobFileName = "Install.xml";
constexpr const char* ScriptFileName = "UnInstall.xml";

// The builder compresses every member at zlib's maximum level, which gives the header 78 DA.
constexpr int CompressionLevel = 9;
constexpr uint8_t ZlibHeader[2] = {0x78, 0xDA};

// The script version the builder writes when the project description gives none.
constexpr int ScriptVersion = 205;

// The archive bit: the attribute a packaged file gets unless its element gives one.
constexpr int32_t ArchiveAttribute = 0x20;
constexpr int32_t ReadOnlyAttribute = 0x01;

// The project description's own parameter on `file`: the source file, relative to the
// project file's folder. The builder removes it from the script it writes.
constexpr const char* SourceParam = "source";

}  // namespace PackageFormat
