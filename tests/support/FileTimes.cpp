/*
 * Converts between a file's last-write time, which the system keeps in UTC, and a DOS date-time in
 * local time packed into 32 bits. Reading goes from UTC to local to DOS and writing takes the same
 * steps backwards. DOS times count in steps of two seconds, so odd seconds do not survive a round
 * trip.
 */
#include "FileTimes.h"

#include <windows.h>

#include <stdexcept>

#include "UniqueHandle.h"

int32_t FileDosDateTime(const std::string& path)
{
    UniqueFile file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return -1;
    FILETIME written{};
    FILETIME local{};
    WORD date = 0;
    WORD time = 0;
    if (!GetFileTime(file.get(), nullptr, nullptr, &written) || !FileTimeToLocalFileTime(&written, &local) ||
        !FileTimeToDosDateTime(&local, &date, &time))
        return -1;
    // The date fills the high word: 1 January 2024, midnight, gives 0x5821 and 0x0000, so
    // 0x58210000. Dates from 2044 on come out negative.
    return static_cast<int32_t>((static_cast<uint32_t>(date) << 16) | time);
}

void SetFileDosDateTime(const std::string& path, int32_t dosDateTime)
{
    const uint32_t bits = static_cast<uint32_t>(dosDateTime);
    FILETIME local{};
    FILETIME universal{};
    if (!DosDateTimeToFileTime(static_cast<WORD>(bits >> 16), static_cast<WORD>(bits & 0xFFFF), &local) ||
        !LocalFileTimeToFileTime(&local, &universal))
        throw std::runtime_error("invalid date for " + path);
    UniqueFile file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) throw std::runtime_error("cannot open " + path);
    SetFileTime(file.get(), nullptr, nullptr, &universal);
}
