/*
 * Converts between calendar time and packed DOS date-times, going through a local std::tm both
 * ways. Years the format cannot hold are clamped when packing; fields out of range give -1 when
 * unpacking.
 */
#include "DosDateTime.h"

#include "PackageFormat.h"

namespace {
constexpr int FirstYear = PackageFormat::DosEpochYear;
constexpr int LastYear = FirstYear + 127;
using PackageFormat::MakeDosDateTime;
}

int32_t DosDateTimeFromUnixTime(std::time_t time)
{
    // std::localtime keeps its result in a static buffer: copy it out at once (one thread).
    const std::tm* converted = std::localtime(&time);
    if (converted == nullptr) return MakeDosDateTime(FirstYear, 1, 1, 0, 0, 0);
    const std::tm local = *converted;
    const int year = local.tm_year + 1900;
    if (year < FirstYear) return MakeDosDateTime(FirstYear, 1, 1, 0, 0, 0);
    if (year > LastYear) return MakeDosDateTime(LastYear, 12, 31, 23, 59, 58);
    return MakeDosDateTime(year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                           local.tm_sec > 59 ? 59 : local.tm_sec);
}

std::time_t UnixTimeFromDosDateTime(int32_t dosDateTime)
{
    const uint32_t value = uint32_t(dosDateTime);
    std::tm local{};
    // The year field counts from 1980 and tm_year from 1900: in 0x586F53CA the field is 44, giving
    // 124, the year 2024.
    local.tm_year = int((value >> 25) & 0x7F) + FirstYear - 1900;
    local.tm_mon = int((value >> 21) & 0x0F) - 1;
    local.tm_mday = int((value >> 16) & 0x1F);
    local.tm_hour = int((value >> 11) & 0x1F);
    local.tm_min = int((value >> 5) & 0x3F);
    local.tm_sec = int(value & 0x1F) * 2;
    // Lets mktime decide whether daylight saving time applies.
    local.tm_isdst = -1;
    // Five bits of doubled seconds reach 62, so 60 and 62 are refused here.
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 ||
        local.tm_min > 59 || local.tm_sec > 59)
        return -1;
    return std::mktime(&local);
}
