/*
 * Turns a failed internal check into an exception whose message names the source file and line.
 */
#include "Exception.h"

#include <cstring>

namespace {
// The unit's file name without the build machine's folders.
const char* BaseName(const char* path)
{
    // Without a separator the whole path is the name.
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') name = p + 1;
    return name;
}
}

void AssertionFailed(const char* sourceFile, int line)
{
    throw EAssertionFailed("Assertion failure (" + std::string(BaseName(sourceFile)) + ", line " +
                           std::to_string(line) + ")");
}
