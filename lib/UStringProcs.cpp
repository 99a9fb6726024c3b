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

namespace {

std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::string WithoutTrailing(std::string text, const char* characters)
{
    const std::string::size_type last = text.find_last_not_of(characters);
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

}  // namespace

bool IsDeviceName(const std::string& name)
{
    // The system reads a device name up to the first dot (or the colon of a stream), whatever
    // follows, and drops the blanks and dots at the end of a name and the blanks before an
    // extension.
    std::string stem = WithoutTrailing(name, ". ");
    stem = WithoutTrailing(stem.substr(0, stem.find_first_of(".:")), " ");
    stem = AsciiUpper(stem);
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}
