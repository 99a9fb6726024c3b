// Whole files as bytes, for the small ones: project descriptions and stubs. Sources, blobs and
// packages go through streams in blocks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Raises EPackaging "Cannot read file %s" when the file is missing or unreadable.
Bytes ReadFileBytes(const std::filesystem::path& fileName);
// The same as one text, for markup: no second copy of a large project.
std::string ReadFileText(const std::filesystem::path& fileName);
// Replaces the file; raises EPackaging "Cannot write file %s" when it cannot be written.
void WriteFileBytes(const std::filesystem::path& fileName, const Bytes& bytes);
