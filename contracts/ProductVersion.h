// The version a product shows in the list of installed programs (the root's displayversion):
// dotted numbers such as 2.4.1. The engine compares two of them to tell an upgrade from a
// downgrade; the builder's check refuses any other form.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ProductVersion {

// Each part at most nine digits, so that every part fits a 32-bit number.
constexpr std::size_t MaxPartDigits = 9;

// The parts of Text, or none when Text is not one or more numbers separated by single dots.
inline std::vector<long> Parts(const std::string& text)
{
    std::vector<long> parts;
    std::string digits;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            if (digits.empty() || digits.size() > MaxPartDigits) return {};
            parts.push_back(std::stol(digits));
            digits.clear();
        } else if (text[i] >= '0' && text[i] <= '9') {
            digits += text[i];
        } else {
            return {};
        }
    }
    return parts;
}

inline bool IsValid(const std::string& text) { return !Parts(text).empty(); }

// Negative when A is lower than B, 0 when equal, positive when higher; missing parts count as 0,
// so 2.4 and 2.4.0 are the same version. Both must be valid.
inline int Compare(const std::string& a, const std::string& b)
{
    const std::vector<long> left = Parts(a), right = Parts(b);
    for (std::size_t i = 0; i < left.size() || i < right.size(); ++i) {
        const long x = i < left.size() ? left[i] : 0;
        const long y = i < right.size() ? right[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace ProductVersion
