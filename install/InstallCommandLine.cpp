#include "InstallCommandLine.h"

#include <cctype>

#include "Format.h"
#include "Path.h"

namespace {
const char* const SUnknownOption = "Unknown option %s: the arguments are the installation folder and /ALLOWDOWNGRADE (or /? for help)";
const char* const SNotFullPath = "The installation folder must be a full path (C:\\... or \\\\server\\share\\...): %s";
const char* const SUsage =
    "Installs the product that this program carries.\r\n"
    "\r\n"
    "Usage: %s [folder] [/ALLOWDOWNGRADE]\r\n"
    "  folder          the installation folder, a full path such as C:\\Programs\\Product or\r\n"
    "                  \\\\server\\share\\Product, in double quotes when it holds blanks.\r\n"
    "                  Without it the package proposes a folder and may ask for one.\r\n"
    "  /ALLOWDOWNGRADE install even when a newer version of the product is installed.\r\n"
    "  /?, -h, --help  show this text.\r\n"
    "\r\n"
    "Exit codes: 0 installed; 3010 installed, a restart finishes it (files in use are\r\n"
    "replaced then); 1 the installation failed; 1638 refused, a newer version is installed;\r\n"
    "2 the installer could not run or refused its command line; any other number: an input\r\n"
    "or output error (the system's error code).\r\n";

bool IsOption(const std::string& argument) { return !argument.empty() && (argument[0] == '/' || argument[0] == '-'); }

bool IsUsageOption(const std::string& option) { return option == "/?" || option == "-h" || option == "--help"; }

bool IsAllowDowngradeOption(const std::string& option)
{
    const std::string name = "/ALLOWDOWNGRADE";
    if (option.size() != name.size()) return false;
    for (std::string::size_type i = 0; i < name.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(option[i])) != name[i]) return false;
    return true;
}

TInstallCommand Refusal(const std::string& reason)
{
    TInstallCommand command;
    command.Kind = TInstallCommand::TKind::Refused;
    command.Reason = reason;
    return command;
}

std::string WithoutSurroundingBlanks(const std::string& text)
{
    const std::string::size_type first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
}

TInstallCommand ReadInstallCommand(const std::vector<std::string>& arguments)
{
    TInstallCommand command;
    std::vector<std::string> others;
    for (const std::string& argument : arguments) {
        if (IsAllowDowngradeOption(argument)) {
            command.AllowDowngrade = true;
            continue;
        }
        others.push_back(argument);
        if (!IsOption(argument)) continue;
        if (!IsUsageOption(argument)) return Refusal(FormatText(SUnknownOption, {argument}));
        command.Kind = TInstallCommand::TKind::Usage;
        return command;
    }
    // An empty argument ("") supplies no folder, as no argument does.
    if (others.empty() || others.front().empty()) return command;
    if (!IsFullPath(others.front())) return Refusal(NotFullPathReason(others.front()));
    command.Folder = others.front();
    return command;
}

std::string FolderFromAnswer(const std::string& answer)
{
    const std::string folder = WithoutSurroundingBlanks(answer);
    if (folder.size() >= 2 && folder.front() == '"' && folder.back() == '"') return folder.substr(1, folder.size() - 2);
    return folder;
}

std::string NotFullPathReason(const std::string& folder) { return FormatText(SNotFullPath, {folder}); }

std::string UsageText(const std::string& programName) { return FormatText(SUsage, {programName}); }
