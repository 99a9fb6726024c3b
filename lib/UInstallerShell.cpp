// What the user meets outside the installation folder: shortcuts (.lnk) and entries of list
// variables such as PATH.
#include "UInstaller.h"

#include <cctype>

#include "EnvironmentKey.h"
#include "FileStream.h"
#include "FileSystem.h"
#include "Format.h"
#include "UFileProcs.h"
#include "UInstallerChecks.h"
#include "UListVariable.h"
#include "UPathMacros.h"
#include "UProtectedFolders.h"
#include "UXMLTag.h"
#include "ShellLink.h"
#include "ScriptSchema.h"
#include "UMessages.h"

using namespace ScriptSchema;

namespace {

const char* const ShortcutExtension = ".lnk";

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& end)
{
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) !=
            std::tolower(static_cast<unsigned char>(end[i])))
            return false;
    return true;
}

// The element's text names the shortcut; ".lnk" is added when it is not there.
std::string ShortcutName(const TXMLTag& tag)
{
    const std::string name = Trimmed(tag.Text());
    return name.empty() || EndsWithIgnoringCase(name, ShortcutExtension) ? name : name + ShortcutExtension;
}

std::string ShortcutFolder(const TXMLTag& tag)
{
    return PathMacros->ExpandMacros(tag.GetParam(PathParam));
}

std::string ExpandedParam(const TXMLTag& tag, const char* name)
{
    return PathMacros->ExpandMacros(tag.GetParam(name));
}

// One <cmd> subtag per argument, as for a program run: a leading macro is expanded and an
// argument with a blank is quoted.
std::string ShortcutArguments(const TXMLTag& tag)
{
    std::string arguments;
    for (int i = 0; i < tag.SubTagCount(); ++i) {
        const TXMLTag& argument = tag.SubTag(i);
        if (argument.Name() != CmdElement)
            RaiseUnsupportedSubtag(argument, tag);
        arguments += (arguments.empty() ? "" : " ") + QuoteIfSpaced(PathMacros->ExpandMacros(argument.Text()));
    }
    return arguments;
}

bool IsSystemScope(const TXMLTag& tag) { return LowByte(tag.GetParamAsInt(MachineParam)) != 0; }

std::string ListEntry(const TXMLTag& tag)
{
    return PathMacros->ExpandMacros(Trimmed(tag.Text()));
}

}  // namespace

void TInstaller::InstallShortcut(TXMLTag& tag)
{
    const std::string name = ShortcutName(tag);
    const std::string folder = ShortcutFolder(tag);
    if (folder.empty() || name.empty() || tag.GetParam(TargetParam).empty())
        throw EInstallError(FormatText(SShortcutIncomplete, {name, "a folder (path), a name (its text) and a target"}));
    const std::string file = AddTrailingBackslash(folder) + name;
    RefuseDeviceFileName(name, file);
    Report("Shortcut: %s", {file});

    TShellLink link;
    link.Target = ExpandedParam(tag, TargetParam);
    link.Arguments = ShortcutArguments(tag);
    link.WorkingFolder = ExpandedParam(tag, WorkDirParam);
    link.IconFile = ExpandedParam(tag, IconParam);
    link.IconIndex = tag.GetParamAsInt(IconIndexParam);
    link.Description = tag.GetParam(DescriptionParam);

    for (const std::string& created : CreateMissingFolders(FolderOfFile(file)))
        journal_.FolderCreated(created);
    // Saved beside its place first, so that a shortcut of the same name is kept until the new
    // one is complete, and put back when the run fails.
    TTemporaryFile partial(TemporaryFileFor(file));
    SaveShellLink(link, partial.Path());
    if (!journal_.PlaceFile(partial.Path(), file, GetPathAttributes(file)))
        throw EFCreateError(FormatText(SFCreateError, {file}));
    partial.Release();
}

// The folder that held the shortcut goes when the shortcut was the last thing in it: a product's
// own Start menu folder. A folder of the system or of the profile (the Start menu's programs
// folder itself, the desktop) always stays.
void TInstaller::UninstallShortcut(TXMLTag& tag)
{
    const std::string name = ShortcutName(tag);
    const std::string folder = ShortcutFolder(tag);
    if (folder.empty() || name.empty())
        return;
    const std::string file = AddTrailingBackslash(folder) + name;
    const std::string holder = RemoveTrailingBackslash(FolderOfFile(file));
    Report("Deleting: %s", {file});
    RemoveFile(file);
    if (FolderExists(holder) && IsFolderEmpty(holder) && !IsUnownedFolder(holder)) {
        Report("Removing empty folder %s", {holder});
        RemoveFolder(holder);
    }
}

void TInstaller::InstallListEntry(TXMLTag& tag)
{
    const std::string name = tag.GetParam(NameParam);
    const std::string entry = ListEntry(tag);
    if (name.empty() || entry.empty())
        throw EInstallError(FormatText(SListEntryIncomplete, {"a variable (name) and an entry (its text)"}));
    const bool system = IsSystemScope(tag);
    const std::string keyName = TEnvironmentKey::Name(system);
    Report("Adding %s to %s in %s", {entry, name, keyName});

    TEnvironmentKey key;
    const LONG opened = key.Open(system);
    if (opened != ERROR_SUCCESS)
        throw ERegistryException(FormatText(SCantOpenRegKey, {keyName}), static_cast<uint32_t>(opened));
    TEnvironmentValue before;
    const bool existed = key.Read(name, before);
    if (existed && !before.IsText())
        throw EInstallError(FormatText(SNotTextValue, {name, keyName}));
    const std::wstring list = existed ? before.Text() : std::wstring();
    const std::wstring wideEntry = WideText(entry);
    if (ListHasEntry(list, wideEntry)) {
        Report("  %s is there already", {entry});
        return;
    }
    TEnvironmentValue after;
    // A new variable that refers to others must stay expandable, as PATH is.
    after.Type = existed ? before.Type : entry.find('%') != std::string::npos ? REG_EXPAND_SZ : REG_SZ;
    after.SetText(AddListEntry(list, wideEntry));
    journal_.EnvironmentValueChanging(system, name, existed, before.Type, before.Data);
    environmentChanged_ = true;
    const LONG written = key.Write(name, after);
    if (written != ERROR_SUCCESS)
        throw EInstallError(FormatText(SRegSetDataFailed, {name}), static_cast<uint32_t>(written));
}

// Only the one entry goes; the others keep their order, and the value its type. A value left
// empty is deleted: the variable was the product's alone.
void TInstaller::UninstallListEntry(TXMLTag& tag)
{
    const std::string name = tag.GetParam(NameParam);
    const std::string entry = ListEntry(tag);
    if (name.empty() || entry.empty())
        return;
    const bool system = IsSystemScope(tag);
    const std::string keyName = TEnvironmentKey::Name(system);
    TEnvironmentKey key;
    if (key.Open(system) != ERROR_SUCCESS) {
        Report(SListEntryNotRemoved, {entry, name, FormatText(SCantOpenRegKey, {keyName})});
        return;
    }
    TEnvironmentValue value;
    if (!key.Read(name, value) || !value.IsText())
        return;
    const std::wstring list = value.Text();
    const std::wstring rest = RemoveListEntry(list, WideText(entry));
    if (rest == list)
        return;
    Report("Removing %s from %s in %s", {entry, name, keyName});
    environmentChanged_ = true;
    value.SetText(rest);
    if (!(rest.empty() ? key.Delete(name) : key.Write(name, value) == ERROR_SUCCESS))
        Report(SListEntryNotRemoved, {entry, name, FormatText(SRegSetDataFailed, {name})});
}
