/*
 * Reads and sets a file's write time with the C library's stat and utime calls, under their
 * Windows names where needed; a failed read raises an exception, while a failed change only
 * returns false.
 */
#include "FileDates.h"

#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#include <sys/utime.h>
#else
#include <utime.h>
#endif

#include "Format.h"
#include "PackagingError.h"
#include "ToolMessages.h"

std::time_t LastWriteTime(const std::filesystem::path& file)
{
    struct stat status {};
    if (stat(file.string().c_str(), &status) != 0)
        throw EPackaging(FormatText(SCannotReadDate, {file.string()}));
    return status.st_mtime;
}

bool SetLastWriteTime(const std::filesystem::path& file, std::time_t time)
{
#ifdef _WIN32
    _utimbuf times{time, time};
    return _utime(file.string().c_str(), &times) == 0;
#else
    utimbuf times{time, time};
    return utime(file.string().c_str(), &times) == 0;
#endif
}
