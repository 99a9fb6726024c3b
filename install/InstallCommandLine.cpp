#include "InstallCommandLine.h"

#include "Format.h"
#include "Path.h"

namespace {
const char* const SUnknownOption = "Unknown option %s: the only argument is the installation folder (or /? for help)";
const char* const SNotFullPath = "The installation folder must be a full path (C:\\... or \\\\server\\share\\...): %s";
const char* const SUsage =
    "Installs the product that this program carries.\r\n"
    "\r\n"
    "Usage: %s [folder]\r\n"
    "  folder          the installation folder, a full path such as C:\\Programs\\Product or\r\n"
    "                  \\\\server\\share\\Product, in double quotes when it holds blanks.\r\n"
    "                  Without it the package proposes a folder and may ask for one.\r\n"
    "  /?, -h, --help  show this text.\r\n"
    "\r\n"
    "Exit codes: 0 installed; 1 the installation failed; 2 the installer could not run or\r\n"
    "refused its command line; any other number: an input or output error (the system's\r\n"
    "error code).\r\n";

bool IsOption(const std::string& argument) { return !argument.empty() && (argument[0] == '/' || argument[0] == '-'); }

bool IsUsageOption(const std::string& option) { return option == "/?" || option == "-h" || option == "--help"; }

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
    for (const std::string& argument : arguments) {
        if (!IsOption(argument)) continue;
        if (!IsUsageOption(argument)) return Refusal(FormatText(SUnknownOption, {argument}));
        TInstallCommand command;
        command.Kind = TInstallCommand::TKind::Usage;
        return command;
    }
    TInstallCommand command;
    // An empty argument ("") supplies no folder, as no argument does.
    if (arguments.empty() || arguments.front().empty()) return command;
    if (!IsFullPath(arguments.front())) return Refusal(NotFullPathReason(arguments.front()));
    command.Folder = arguments.front();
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
