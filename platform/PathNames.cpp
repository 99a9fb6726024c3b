#include "PathNames.h"

#include <windows.h>

#include <vector>

namespace {

// Calls a path query that reports the size it needs when the buffer is too small: the first
// call tells the size, a second call fills it. Empty when the query fails.
template <typename Query>
std::string QueryPath(Query query)
{
    std::vector<char> buffer(MAX_PATH + 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = query(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return std::string();
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(length + 1);
    }
    return std::string();
}

}  // namespace

std::string FullPathName(const std::string& path)
{
    if (path.empty())
        return std::string();
    return QueryPath([&](char* buffer, DWORD size) { return GetFullPathNameA(path.c_str(), size, buffer, nullptr); });
}

std::string LongPathName(const std::string& path)
{
    const std::string longName =
        QueryPath([&](char* buffer, DWORD size) { return GetLongPathNameA(path.c_str(), buffer, size); });
    return longName.empty() ? path : longName;
}
