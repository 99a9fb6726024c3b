#include "UInstallerChecks.h"

#include <initializer_list>

#include "FileStream.h"
#include "Format.h"
#include "Path.h"
#include "Registry.h"
#include "UInstaller.h"
#include "UPathMacros.h"
#include "UProtectedFolders.h"
#include "USharedRegistryKeys.h"
#include "UStringProcs.h"
#include "UXMLTag.h"
#include "ScriptSchema.h"

using namespace ScriptSchema;

namespace {

const char* const SFolderNotFull =
    "Error in uninstall file: refusing to delete all contents of \"%s\", which is not a full folder path";
const char* const SFolderNotOwned =
    "Error in uninstall file: refusing to delete all contents of \"%s\": %s is a drive, share or system folder";
const char* const SInstallFolderNotFull = "The installation folder must be a full path: %s";
const char* const SKeepingSharedKey = "WARNING: Keeping the shared registry key %s";

// Whether an integer parameter selects the run; a value that is not an integer counts as
// selecting it, so that the element is judged by what it could do (its error comes when the
// run reaches it).
bool Selects(const TXMLTag& tag, const char* name, int32_t runValue, bool lowByteOnly)
{
    try {
        const int32_t value = tag.GetParamAsInt(name);
        return (lowByteOnly ? LowByte(value) : value) == runValue;
    } catch (const Exception&) {
        return true;
    }
}

bool FlagIsOn(const TXMLTag& tag, const char* name)
{
    try {
        return LowByte(tag.GetParamAsInt(name)) != 0;
    } catch (const Exception&) {
        return true;
    }
}

bool AnyBeginsWithInstallPath(std::initializer_list<std::string> texts)
{
    for (const std::string& text : texts)
        if (TPathMacros::BeginsWithInstallPath(text))
            return true;
    return false;
}

// Values written with macros expanded, at any depth of a <regkey>.
bool RegistryUsesInstallFolder(const TXMLTag& tag)
{
    for (int i = 0; i < tag.SubTagCount(); ++i) {
        const TXMLTag& subTag = tag.SubTag(i);
        if (subTag.Name() == RegDataElement && FlagIsOn(subTag, ExpMacrosParam) &&
            TPathMacros::BeginsWithInstallPath(subTag.Text()))
            return true;
        if (RegistryUsesInstallFolder(subTag))
            return true;
    }
    return false;
}

bool RunUsesInstallFolder(const TXMLTag& run)
{
    if (TPathMacros::BeginsWithInstallPath(run.GetParam(PathParam)))
        return true;
    for (int i = 0; i < run.SubTagCount(); ++i)
        if (TPathMacros::BeginsWithInstallPath(run.SubTag(i).Text()))
            return true;
    return false;
}

// Whether an element that the run carries out expands "[Install Path]", or is a COM server,
// whose registration plug-in is looked for in the installation folder.
bool UsesInstallFolder(const TXMLTag& element, bool uninstallRun)
{
    const std::string& name = element.Name();
    const int32_t runValue = uninstallRun ? 1 : 0;
    if (name == GroupElement)
        return TPathMacros::BeginsWithInstallPath(element.GetParam(PathParam));
    if (name == RunElement)
        return Selects(element, UninstallParam, runValue, true) && RunUsesInstallFolder(element);
    if (name == ComSvrElement)
        return Selects(element, UninstallParam, runValue, false);
    if (name == LicenseElement)
        return !uninstallRun && AnyBeginsWithInstallPath({element.GetParam(DllParam), element.Text()});
    if (name == RegRootKeyElement)
        return !uninstallRun && RegistryUsesInstallFolder(element);
    return false;
}

}  // namespace

void RefuseDeviceFileName(const std::string& fileName, const std::string& target)
{
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type end = fileName.find_first_of("\\/", start);
        if (IsDeviceName(fileName.substr(start, end - start)))
            throw EFCreateError(FormatText(SFCreateError, {target}));
        if (end == std::string::npos)
            return;
        start = end + 1;
    }
}

void RefuseUnownedFolder(const std::string& folder)
{
    if (!IsFullPath(folder))
        throw EInstallError(FormatText(SFolderNotFull, {folder}));
    if (IsUnownedFolder(folder)) {
        const std::string resolved = NormalisedFolder(folder);
        throw EInstallError(FormatText(SFolderNotOwned, {folder, resolved.empty() ? folder : resolved}));
    }
}

void TInstaller::RequireFullInstallFolder(const TXMLTag& root, const std::string& folder, bool uninstallRun,
                                          bool uninstallerWanted)
{
    bool needed = uninstallerWanted;
    for (int i = 0; i < root.SubTagCount() && !needed; ++i)
        needed = UsesInstallFolder(root.SubTag(i), uninstallRun);
    if (!needed)
        return;  // a script of registry values or fixed folders needs no installation folder
    if (!IsFullPath(PathMacros->ExpandMacros(PathMacros->InstallPathMacro())))
        throw EInstallError(FormatText(SInstallFolderNotFull, {folder}));
}

void TInstaller::DeleteRegKeyUnlessShared(TRegistry& registry, const std::string& path)
{
    if (IsSharedRegistryKey(path, registry.IsUsersRoot()))
        Report(SKeepingSharedKey, {path});
    else
        registry.DeleteKey(path);
}
