// One finding about a project description: where (file, line, element) and what.
#pragma once

#include <string>

enum class TSeverity { Error, Warning };

// Line 0: the line is not known.
struct TFinding {
    TSeverity Severity = TSeverity::Error;
    std::string File;
    int Line = 0;
    std::string Element;
    std::string Message;
};

// "Project.xml:12: error: <grop>: unknown element in <qiv>; did you mean <group>?"
std::string FormatFinding(const TFinding& finding);
