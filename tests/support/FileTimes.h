// Last-write times of files as DOS date-times in local time, the form packages carry, read and
// set independently of the product's own conversion so that tests can check it.
#pragma once

#include <cstdint>
#include <string>

// The file's last-write time; -1 when the file cannot be opened or the time not converted. The
// file is opened with full sharing, so a file another process holds open can still be read.
int32_t FileDosDateTime(const std::string& path);
// Sets the file's last-write time. Raises std::runtime_error when the file cannot be opened or
// the value is no date.
void SetFileDosDateTime(const std::string& path, int32_t dosDateTime);
