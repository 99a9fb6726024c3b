// Files' last-write times in whole seconds since 1970. Through the C library rather than
// std::filesystem: C++17 offers no exact conversion between the file clock and calendar time,
// and a DOS date-time needs whole seconds.
#pragma once

#include <ctime>
#include <filesystem>

// Raises EPackaging "Cannot read the date of %s" when the file cannot be examined.
std::time_t LastWriteTime(const std::filesystem::path& file);
// Sets the last-write (and last-access) time; false when it cannot.
bool SetLastWriteTime(const std::filesystem::path& file, std::time_t time);
