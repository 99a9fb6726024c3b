// Hand-made executable images for the builder tests: the smallest headers that a PE reader
// accepts, with empty sections and no resources.
#pragma once

#include <cstdint>

#include "FileBytes.h"

constexpr uint32_t FixtureHeadersSize = 0x200;

// An image of the given kind with sectionCount sections of one file block each.
Bytes MinimalImage(bool pe32Plus, int sectionCount);
// As many sections as the headers can hold, so that no further section header fits.
Bytes FullImage(bool pe32Plus);

void Put16(Bytes& bytes, size_t offset, uint32_t value);
void Put32(Bytes& bytes, size_t offset, uint32_t value);
uint32_t Get32(const Bytes& bytes, size_t offset);
