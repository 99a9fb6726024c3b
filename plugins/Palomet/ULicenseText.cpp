/*
 * Loads a licence file whole as raw bytes and, as a separate step, rewrites line ends as CR LF.
 */
#include "ULicenseText.h"

#include <cstdint>
#include <limits>

#include "Exception.h"
#include "FileStream.h"

std::string NormaliseLineEnds(const std::string& text)
{
    std::string result;
    // Leaves room for growth: 1600 bytes reserve 1700, enough for 100 lone line ends.
    result.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // Skipping the LF of a pair keeps it one line end; otherwise "a\r\nb" would gain a
            // blank line.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            result += "\r\n";
        } else if (c == '\n') {
            result += "\r\n";
        } else {
            result += c;
        }
    }
    return result;
}

std::string ReadLicenseFile(const std::string& fileName)
{
    TFileStream file(fileName, TFileStream::Mode::OpenRead);
    const int64_t size = file.Size();
    // Streams read at most 2 GB at once; no licence comes near that.
    if (size < 0 || size > std::numeric_limits<int32_t>::max()) throw EReadError(SStreamReadError);
    std::string bytes(static_cast<size_t>(size), '\0');
    // An empty file skips the read and gives empty text.
    if (!bytes.empty()) file.ReadBuffer(&bytes[0], static_cast<int32_t>(bytes.size()));
    return bytes;
}
