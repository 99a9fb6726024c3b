// A whole file written at once, for the payloads the front ends extract.
#pragma once

#include <cstddef>
#include <string>

// Creates FileName (CREATE_ALWAYS, no sharing), writes Size bytes in blocks and closes it.
// The close is checked too: a file system may report a failed write only then. Raises
// EInOutError with the system's error code ("Cannot create file %s", "Cannot write file %s",
// "Cannot close file %s"); a write that stores fewer bytes counts as ShortWriteErrorCode.
void WriteNewFile(const std::string& fileName, const void* data, std::size_t size);
