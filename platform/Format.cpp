/*
 * The format is expanded in one pass from left to right, so a "%s" inside an argument is copied as
 * text, never expanded.
 */
#include "Format.h"

std::string FormatText(const std::string& format, std::initializer_list<std::string> args)
{
    std::string result;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next != args.end()) result += *next++;
            ++i;
        } else {
            result += format[i];
        }
    }
    return result;
}
