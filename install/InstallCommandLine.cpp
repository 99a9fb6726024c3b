#include "InstallCommandLine.h"

#include "Format.h"

namespace {
const char* const SUsage =
    "Installs the product that this program carries.\r\n"
    "\r\n"
    "Usage: %s [folder] [/S] [/LOG=file] [/ALLOWDOWNGRADE]\r\n"
    "  folder          the installation folder, a full path such as C:\\Programs\\Product or\r\n"
    "                  \\\\server\\share\\Product, in double quotes when it holds blanks.\r\n"
    "                  Without it the package proposes a folder and may ask for one.\r\n"
    "  /S              silent: asks nothing and waits for nothing; the folder is the one given,\r\n"
    "                  else the proposed one, and a licence counts as accepted.\r\n"
    "  /LOG=file       writes the whole run to the file (a full path), as it goes.\r\n"
    "  /ALLOWDOWNGRADE install even when a newer version of the product is installed.\r\n"
    "  /?, -h, --help  show this text.\r\n"
    "\r\n"
    "Exit codes: 0 installed; 3010 installed, a restart finishes it (files in use are\r\n"
    "replaced then); 1 the installation failed; 1638 refused, a newer version is installed;\r\n"
    "1602 the user refused the licence or stopped the install; 2 the installer could not run\r\n"
    "or refused its command line (or no folder could be asked for: pass one, or /S); any\r\n"
    "other number: an input or output error (the system's error code).\r\n";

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
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') return folder.substr(1, folder.size() - 2);
    return folder;
}

std::string UsageText(const std::string& programName) { return FormatText(SUsage, {programName}); }
