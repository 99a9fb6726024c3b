#include "UStringProcs.h"

bool ExtractToken(const std::string& text, int& position, std::string& token, char separator)
{
    const int length = static_cast<int>(text.size());
    if (position > length) {
        token.clear();
        return false;
    }
    const size_t start = static_cast<size_t>(position - 1);
    const size_t found = text.find(separator, start);
    if (found == std::string::npos) {
        token = text.substr(start);
        position = length + 2;
    } else {
        token = text.substr(start, found - start);
        position = static_cast<int>(found) + 2;
    }
    return true;
}
