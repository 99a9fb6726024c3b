// Message formatting with "%s" placeholders, the form every message text of the system uses.
#pragma once

#include <initializer_list>
#include <string>

// Substitutes the arguments into the format in order, each "%s" taking the next one.
// A "%s" without an argument left becomes empty; any other character is copied as it is.
std::string FormatText(const std::string& format, std::initializer_list<std::string> args);
