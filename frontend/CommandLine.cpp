/*
 * Turns a program's arguments into a TCommand in two passes. ReadOptions takes the options first;
 * then, only if the command is still a plain run and the program takes a folder, ReadCommand looks
 * for the first argument that is no option. Refusals go through Refuse, and TCommand::Options
 * turns a command back into arguments.
 */
#include "CommandLine.h"

#include "Format.h"
#include "FrontEndMessages.h"
#include "Path.h"

namespace {
const char* const SilentOption = "/S";
const char* const LogOption = "/LOG=";
const char* const AllowDowngradeOption = "/ALLOWDOWNGRADE";

bool IsOption(const std::string& argument) { return !argument.empty() && (argument[0] == '/' || argument[0] == '-'); }

bool IsUsageOption(const std::string& option) { return option == "/?" || option == "-h" || option == "--help"; }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithIgnoringCase(const std::string& text, const std::string& start)
{
    // Without this test the loop would index past the end of a shorter text.
    if (text.size() < start.size()) return false;
    for (std::string::size_type i = 0; i < start.size(); ++i)
        if (UpperAscii(text[i]) != UpperAscii(start[i])) return false;
    return true;
}

// The run-time library removes quotes around the whole argument and inside it; quotes that
// came through in some other way still go.
std::string WithoutQuotes(const std::string& text)
{
    // The length test keeps a lone quote, which is both front and back, from counting as a pair.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
    return text;
}

void Refuse(TCommand& command, const std::string& reason)
{
    if (command.Kind == TCommand::TKind::Refused) return;  // the first reason is the one given
    command.Kind = TCommand::TKind::Refused;
    command.Reason = reason;
}

// Takes the program's options wherever they stand; the first other option decides usage or
// refusal.
void ReadOptions(const std::vector<std::string>& arguments, TFolderArgument folder, TCommand& command)
{
    // Set by the first option that is none of the program's own; later ones then no longer count,
    // and neither does a bad log path. "/? /LOG=x" therefore still shows the usage.
    bool decided = false;
    for (const std::string& argument : arguments) {
        if (!IsOption(argument)) continue;
        if (StartsWithIgnoringCase(argument, LogOption)) {
            const std::string file = WithoutQuotes(argument.substr(std::string(LogOption).size()));
            if (IsFullPath(file))
                command.LogFile = file;
            else if (!decided)
                Refuse(command, FormatText(SLogNotFullPath, {file}));
            continue;
        }
        // The exact length makes the prefix test a whole match: "/s" passes, "/SX" goes on to be
        // refused as unknown.
        if (argument.size() == 2 && StartsWithIgnoringCase(argument, SilentOption)) {
            command.Silent = true;
            continue;
        }
        // For a program without a folder argument this switch falls through and is refused like
        // any unknown option.
        if (folder == TFolderArgument::Taken && argument.size() == std::string(AllowDowngradeOption).size() &&
            StartsWithIgnoringCase(argument, AllowDowngradeOption)) {
            command.AllowDowngrade = true;
            continue;
        }
        if (decided) continue;
        decided = true;
        if (IsUsageOption(argument)) {
            // A log path refused earlier stands: "/LOG=x /?" stays refused.
            if (command.Kind == TCommand::TKind::Run) command.Kind = TCommand::TKind::Usage;
        } else
            Refuse(command, FormatText(SUnknownOption, {argument}));
    }
}
}

std::vector<std::string> TCommand::Options() const
{
    std::vector<std::string> options;
    if (Silent) options.push_back(SilentOption);
    // The path is joined without quotes, as one argument; whoever builds a command line from it
    // must quote a path with blanks.
    if (!LogFile.empty()) options.push_back(LogOption + LogFile);
    return options;
}

TCommand ReadCommand(const std::vector<std::string>& arguments, TFolderArgument folder)
{
    TCommand command;
    ReadOptions(arguments, folder, command);
    if (command.Kind != TCommand::TKind::Run || folder == TFolderArgument::Ignored) return command;
    for (const std::string& argument : arguments) {
        if (IsOption(argument)) continue;
        // An empty argument ("") supplies no folder, as no argument does.
        if (argument.empty()) break;
        // A refused folder is not stored, so Folder stays empty.
        if (!IsFullPath(argument)) Refuse(command, NotFullPathReason(argument));
        else command.Folder = argument;
        break;
    }
    return command;
}

std::string NotFullPathReason(const std::string& folder) { return FormatText(SCommandFolderNotFull, {folder}); }
