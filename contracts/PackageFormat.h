// The package layout in one place, for the builder that writes packages, for Install.exe and the
// engine that read them, and for the tests.
//
//   Install.exe  = the installer program with three RT_RCDATA resources, neutral language:
//     201  Varnel.dll, byte for byte
//     202  the data blob: the members of the packaged files, back to back from offset 0,
//          no header, index, padding or trailer; a member is found only through the script
//     203  the installation script, markup with the root element qiv, CR LF line ends
//     204  instead of 202, in a package too large for one program file: the description of
//          the data file beside the program that holds the blob (Src/Shared/Package/UDataFile.h)
//
// A `file` element locates its member with `pos` (offset in the blob), `size` (bytes after
// inflating) and `compressed` (low 8 bits not 0: a complete zlib stream; 0: the bytes as they are).
#pragma once

#include <cstdint>

#include "ScriptSchema.h"

namespace PackageFormat {

constexpr uint16_t ResourceType = 10;  // RT_RCDATA
constexpr uint16_t NeutralLanguage = 0;
constexpr uint16_t LibraryResource = 201;
constexpr uint16_t BlobResource = 202;
constexpr uint16_t ScriptResource = 203;
constexpr uint16_t DataFileResource = 204;

// The data file's name beside the package: the package's own name with this extension
// (Setup.exe and Setup.vnd).
constexpr const char* DataFileExtension = ScriptSchema::DataFileExtension;

// Install.exe carries one resource of its own beside its manifest: RT_RCDATA 200, neutral
// language, whose data begins with StubMark. The builder takes only a stub that carries it, so
// that another console program (UnInstall.exe above all) never becomes a package that cannot
// start. install/Install.rc writes it (and the builder tests' stand-in stub).
constexpr uint16_t StubMarkResource = 200;
constexpr const char* StubMark = "Varnel Install.exe";
// UnInstall.exe carries the same resource with this mark instead, so that the builder can tell
// the user which program was given (uninstall/UnInstall.rc).
constexpr const char* UninstallerMark = "Varnel UnInstall.exe";

// The files Install.exe writes the three resources to, in its own folder.
constexpr const char* LibraryFileName = ScriptSchema::LibraryFileName;
constexpr const char* BlobFileName = ScriptSchema::BlobFileName;
constexpr const char* ScriptFileName = ScriptSchema::UninstallScriptName;

// The builder compresses members at zlib's maximum level, which gives the header 78 DA; a
// member that would not shrink is stored as it is.
constexpr int CompressionLevel = 9;
constexpr uint8_t ZlibHeader[2] = {0x78, 0xDA};

// The script's root element and the versions a run accepts (ScriptSchema.h); the builder writes
// the newest when the project description gives none.
constexpr const char* ScriptRootName = ScriptSchema::RootName;
constexpr int MinScriptVersion = ScriptSchema::MinVersion;
constexpr int MaxScriptVersion = ScriptSchema::MaxVersion;
constexpr int ScriptVersion = MaxScriptVersion;

// File dates in the script are DOS date-times in local time: the date in the high 16 bits
// (year - 1980 in bits 9-15, month 1-12 in bits 5-8, day 1-31 in bits 0-4), the time in the
// low 16 bits (hours in bits 11-15, minutes in bits 5-10, seconds / 2 in bits 0-4). -1 means
// "no date".
constexpr int32_t NoDosDateTime = -1;
constexpr int DosEpochYear = 1980;

constexpr int32_t MakeDosDateTime(int year, int month, int day, int hour, int minute, int second)
{
    const uint32_t date = static_cast<uint32_t>(((year - DosEpochYear) << 9) | (month << 5) | day);
    const uint32_t time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
    return static_cast<int32_t>((date << 16) | time);
}
constexpr uint16_t DosDatePart(int32_t dosDateTime) { return static_cast<uint16_t>(static_cast<uint32_t>(dosDateTime) >> 16); }
constexpr uint16_t DosTimePart(int32_t dosDateTime) { return static_cast<uint16_t>(static_cast<uint32_t>(dosDateTime) & 0xFFFF); }

// The archive bit: the attribute a packaged file gets unless its element gives one.
constexpr int32_t ArchiveAttribute = 0x20;
constexpr int32_t ReadOnlyAttribute = 0x01;

}  // namespace PackageFormat
