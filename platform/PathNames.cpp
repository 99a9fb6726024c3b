#include "PathNames.h"

#include <windows.h>

#include <vector>

std::string FullPathName(const std::string& path)
{
    if (path.empty())
        return std::string();
    // The first call tells the size the full form needs, which a second call then fills.
    std::vector<char> buffer(MAX_PATH + 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const DWORD length = GetFullPathNameA(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (length == 0)
            return std::string();
        if (length < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(length + 1);
    }
    return std::string();
}
