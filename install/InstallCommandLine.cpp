/*
 * Reduces a typed folder answer to the bare path and puts the program's name into the usage text.
 */
#include "InstallCommandLine.h"

#include "Format.h"
#include "FrontEndMessages.h"

namespace {
std::string WithoutSurroundingBlanks(const std::string& text)
{
    const std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
}

std::string FolderFromAnswer(const std::string& answer)
{
    const std::string folder = WithoutSurroundingBlanks(answer);
    // The length test keeps a lone quote from matching as both ends; blanks inside the quotes
    // stay.
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') return folder.substr(1, folder.size() - 2);
    return folder;
}

std::string UsageText(const std::string& programName) { return FormatText(SInstallUsage, {programName}); }
