// DOS date-times: the 32-bit file dates of the script (layout in PackageFormat.h), converted
// from and to calendar time in the local time zone.
#pragma once

#include <cstdint>
#include <ctime>

// The DOS date-time of a moment given as seconds since 1970 (UTC), in the local time zone.
// Moments before 1980 give 1980-01-01 00:00:00 and moments after 2107 give the last DOS date,
// the two ends of what the format can hold; odd seconds round down.
int32_t DosDateTimeFromUnixTime(std::time_t time);

// The moment a DOS date-time stands for, read as local time; -1 when the value is no valid date.
std::time_t UnixTimeFromDosDateTime(int32_t dosDateTime);
