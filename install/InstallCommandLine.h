// The texts of Install.exe's command line and folder prompt (CommandLine.h reads the line).
#pragma once

#include <string>

// A folder as typed at the prompt or pasted there: blanks around it and one pair of double
// quotes around the rest are dropped.
std::string FolderFromAnswer(const std::string& answer);

// The usage text, naming the program by ProgramName; lines end with CR LF.
std::string UsageText(const std::string& programName);
