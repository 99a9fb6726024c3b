/*
 * Builds small PE32 and PE32+ images in memory by writing header fields at fixed offsets into a
 * zero-filled buffer. Fields left unwritten stay zero, which is how an image comes to have no
 * resource or certificate directory. Tests then use the same little-endian helpers to damage or
 * inspect single fields.
 */
#include "PeFixtures.h"

namespace {
constexpr size_t PeOffset = 0x40;
constexpr size_t Optional = PeOffset + 4 + 20;
constexpr uint32_t SectionAlignment = 0x1000;
constexpr uint32_t FileAlignment = 0x200;

// Sixteen 8-byte directories follow 112 bytes of fields in PE32+ (240) and 96 in PE32 (224).
size_t OptionalSize(bool pe32Plus) { return pe32Plus ? 240 : 224; }
size_t SectionTable(bool pe32Plus) { return Optional + OptionalSize(pe32Plus); }
}

void Put16(Bytes& bytes, size_t offset, uint32_t value)
{
    bytes.at(offset) = uint8_t(value);
    bytes.at(offset + 1) = uint8_t(value >> 8);
}

void Put32(Bytes& bytes, size_t offset, uint32_t value)
{
    Put16(bytes, offset, value & 0xFFFF);
    Put16(bytes, offset + 2, value >> 16);
}

uint32_t Get32(const Bytes& bytes, size_t offset)
{
    // Each byte is widened before shifting, since a promoted int would overflow at 24 bits for
    // bytes from 0x80.
    return uint32_t(bytes.at(offset)) | uint32_t(bytes.at(offset + 1)) << 8 |
           uint32_t(bytes.at(offset + 2)) << 16 | uint32_t(bytes.at(offset + 3)) << 24;
}

Bytes MinimalImage(bool pe32Plus, int sectionCount)
{
    Bytes image(FixtureHeadersSize + FileAlignment * size_t(sectionCount), 0);
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, PeOffset);
    image[PeOffset] = 'P';
    image[PeOffset + 1] = 'E';
    Put16(image, PeOffset + 4, pe32Plus ? 0x8664 : 0x14C);
    Put16(image, PeOffset + 6, uint32_t(sectionCount));
    Put16(image, PeOffset + 20, uint32_t(OptionalSize(pe32Plus)));
    Put16(image, PeOffset + 22, pe32Plus ? 0x22 : 0x102);
    Put16(image, Optional, pe32Plus ? 0x20B : 0x10B);
    Put32(image, Optional + 32, SectionAlignment);
    Put32(image, Optional + 36, FileAlignment);
    // The extra page covers the headers: two sections at 0x1000 and 0x2000 give 0x3000.
    Put32(image, Optional + 56, SectionAlignment * uint32_t(sectionCount + 1));
    Put32(image, Optional + 60, FixtureHeadersSize);
    Put32(image, Optional + (pe32Plus ? 108 : 92), 16);
    for (int i = 0; i < sectionCount; ++i) {
        const size_t header = SectionTable(pe32Plus) + 40 * size_t(i);
        image[header] = '.';
        image[header + 1] = 's';
        image[header + 2] = char('0' + i);
        Put32(image, header + 8, 0x10);
        Put32(image, header + 12, SectionAlignment * uint32_t(i + 1));
        Put32(image, header + 16, FileAlignment);
        Put32(image, header + 20, FixtureHeadersSize + FileAlignment * uint32_t(i));
        Put32(image, header + 36, 0x40000040);
    }
    return image;
}

Bytes FullImage(bool pe32Plus)
{
    // Division rounds down: PE32+ has 512 - 328 = 184 bytes, so 4 headers; PE32 has 200, exactly
    // 5.
    return MinimalImage(pe32Plus, int((FixtureHeadersSize - SectionTable(pe32Plus)) / 40));
}
