/*
 * Judges the elements of a script by what they would touch and raises an error for what the run
 * must not do. RequireFullInstallFolder, CheckBeforeInstall and CheckBeforeUninstall walk the
 * root's subtags without changing anything, so a refusal there leaves nothing to undo. The smaller
 * Refuse and Require functions do the actual tests; the group code calls several of them again
 * when it reaches an element. LinkOnTheWay and NotFullPathWarning answer instead of raising, so
 * the caller can skip or warn. Paths are expanded through the shared PathMacros, which must hold
 * the run's installation folder beforehand.
 */
#include "UInstallerChecks.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "FileStream.h"
#include "FileSystem.h"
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
#include "UMessages.h"

using namespace ScriptSchema;

namespace {

// Whether an integer parameter selects the run; a value that is not an integer counts as
// selecting it, so that the element is judged by what it could do (its error comes when the
// run reaches it).
bool Selects(const TXMLTag& tag, const char* name, int32_t runValue, bool lowByteOnly)
{
    try {
        // With lowByteOnly, 257 counts as 1 and 256 as 0; without it the whole value must match,
        // so 257 selects neither run.
        const int32_t value = tag.GetParamAsInt(name);
        return (lowByteOnly ? LowByte(value) : value) == runValue;
    } catch (const Exception&) {
        return true;
    }
}

// An unreadable flag counts as on, for the same reason as in Selects: the element is then judged
// by the most it could do. A readable one is off whenever its low byte is 0, as for 256.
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
    // The walk descends into every subtag, whatever its name, and stops at the first value that
    // needs the folder. Values whose macros stay unexpanded are passed over, since their text is
    // written as it stands.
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
    // The tests mirror how each element reads its own flag: a run element by the low byte, a COM
    // server by the whole value. Licences and registry values need the folder at install only. A
    // group counts in both runs, whatever its deletion modes say.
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

// The size test comes first because std::equal reads as many characters from b as a has. The casts
// matter too: toupper is undefined for negative char values, which bytes above 127 can be.
bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

}  // namespace

void RefuseDeviceFileName(const std::string& fileName, const std::string& target)
{
    // Each part between separators is tested by itself: for "sub\NUL" first "sub", then "NUL". On
    // the last part end is npos, and substr simply takes the rest of the text.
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

void RequireFullPath(const char* what, const std::string& path)
{
    if (!IsFullPath(path))
        throw EInstallError(FormatText(SNotFullPath, {what, path}));
}

std::string NotFullPathWarning(const char* what, const std::string& path)
{
    return IsFullPath(path) ? std::string() : "WARNING: " + FormatText(SNotFullPath, {what, path});
}

void RefuseNameOutsideFolder(const std::string& fileName)
{
    // The search also yields npos for an empty text, which is why the condition below asks
    // separately whether there is a name at all.
    const bool onlyDotsAndBlanks = fileName.find_first_not_of(". ") == std::string::npos;
    if (fileName.find_first_of("\\/") != std::string::npos || (onlyDotsAndBlanks && !fileName.empty()))
        throw EInstallError(FormatText(SNameOutsideFolder, {fileName}));
}

std::string LinkOnTheWay(const std::string& folder, const std::string& base)
{
    const std::string path = NormalisedFolder(folder);
    if (path.empty())
        return std::string();
    const std::string top = NormalisedFolder(base);
    // Starting at the end of the path makes the loop test one step only, the folder itself. That
    // is the case when folder is base or lies elsewhere.
    std::string::size_type next = path.size();
    // The character after the common part must be a separator, or C:\App2 would pass for a folder
    // below C:\App. A base that ends in a backslash, such as a drive root, has its separator
    // already.
    if (!top.empty() && path.size() > top.size() && EqualIgnoringCase(path.substr(0, top.size()), top) &&
        (path[top.size()] == '\\' || top.back() == '\\'))
        next = path.find_first_not_of('\\', top.size());
    // With base C:\App and folder C:\App\data\logs, this looks at C:\App\data and then
    // C:\App\data\logs. The base itself is not examined.
    for (;;) {
        const std::string::size_type end = path.find('\\', next);
        const std::string step = path.substr(0, end);
        const uint32_t attributes = GetPathAttributes(step);
        if (attributes != NoAttributes && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
            return step;
        if (end == std::string::npos)
            return std::string();
        next = end + 1;
    }
}

void RefuseUnownedFolder(const std::string& folder)
{
    // This goes first so that an empty or relative folder gets its own message and IsUnownedFolder
    // sees full paths only.
    RequireFullPath(SGroupFolderWhat, folder);
    if (IsUnownedFolder(folder)) {
        const std::string resolved = NormalisedFolder(folder);
        throw EInstallError(FormatText(SFolderNotOwned, {folder, resolved.empty() ? folder : resolved}));
    }
}

void TInstaller::RequireFullInstallFolder(const TXMLTag& root, const std::string& folder, bool uninstallRun,
                                          bool uninstallerWanted)
{
    // A wanted uninstaller settles the question at once, and the loop is not entered.
    bool needed = uninstallerWanted;
    for (int i = 0; i < root.SubTagCount() && !needed; ++i)
        needed = UsesInstallFolder(root.SubTag(i), uninstallRun);
    if (!needed)
        return;  // a script of registry values or fixed folders needs no installation folder
    // The folder tested is the one PathMacros holds, because that is what the elements will expand
    // to; the parameter only fills in the message.
    if (!IsFullPath(PathMacros->ExpandMacros(PathMacros->InstallPathMacro())))
        throw EInstallError(FormatText(SInstallFolderNotFull, {folder}));
}

namespace {

bool ActsAtUninstall(int deletionMode)
{
    return deletionMode == 1 || deletionMode == 2;
}

void CheckGroupBeforeInstall(const TXMLTag& group)
{
    RequireFullPath(SGroupFolderWhat, PathMacros->ExpandMacros(group.GetParam(PathParam)));
    group.ForEachSubTag([](const TXMLTag& file) {
        if (file.Name() == FileElement)
            RefuseNameOutsideFolder(file.Text());
    });
}

void CheckGroupBeforeUninstall(const TXMLTag& group)
{
    // Modes are cut to their low byte exactly as UninstallGroup does, so both reach the same
    // decision about a value such as 256.
    const int fileDeletion = LowByte(group.GetParamAsInt(FileDeletionParam));
    const int dirDeletion = LowByte(group.GetParamAsInt(DirDeletionParam));
    if (!ActsAtUninstall(fileDeletion) && !ActsAtUninstall(dirDeletion))
        return;  // the group deletes nothing, wherever it points
    const std::string folder = PathMacros->ExpandMacros(group.GetParam(PathParam));
    RequireFullPath(SGroupFolderWhat, folder);
    // Deleting by list touches named files only, so the stricter ownership test is kept for modes
    // that empty or remove the whole folder.
    if (fileDeletion == DeleteAllFiles || dirDeletion == RemoveFolderTree)
        RefuseUnownedFolder(folder);
    if (fileDeletion != DeleteListedFiles)
        return;
    group.ForEachSubTag([&group](const TXMLTag& file) {
        if (file.Name() != FileElement)
            RaiseUnsupportedSubtag(file, group);
        RefuseNameOutsideFolder(file.Text());
    });
}

}  // namespace

void TInstaller::CheckBeforeInstall(const TXMLTag& root)
{
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& tag = root.SubTag(i);
        const std::string& name = tag.Name();
        if (name == GroupElement) {
            CheckGroupBeforeInstall(tag);
        } else if (name == RunElement) {
            // Elements meant for the uninstall run are left alone, so a path that is wrong only
            // there does not block the install.
            if (LowByte(tag.GetParamAsInt(UninstallParam)) == 0)
                RequireFullPath(SProgramWhat, ProgramCommand(tag).Program);
        } else if (name == ComSvrElement) {
            if (tag.GetParamAsInt(UninstallParam) == 0)
                RequireFullPath(SComServerWhat, PathMacros->ExpandMacros(tag.Text()));
        } else if (name == LicenseElement) {
            RequireFullPath(SLicencePlugInWhat, PathMacros->ExpandMacros(tag.GetParam(DllParam)));
            RequireFullPath(SLicenceTextWhat, PathMacros->ExpandMacros(tag.Text()));
        }
    }
}

// Programs and COM servers are not refused here: at uninstall they only warn (see RunProgram).
// Their macros are expanded, so that a script the run cannot read stops before it starts.
void TInstaller::CheckBeforeUninstall(const TXMLTag& root)
{
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& tag = root.SubTag(i);
        // ProgramCommand is called just for the error it raises; its result is dropped.
        if (tag.Name() == GroupElement)
            CheckGroupBeforeUninstall(tag);
        else if (tag.Name() == RunElement && LowByte(tag.GetParamAsInt(UninstallParam)) == 1)
            ProgramCommand(tag);
    }
}

// The path is judged together with the registry's current root key, so that must be set before the
// call.
void TInstaller::DeleteRegKeyUnlessShared(TRegistry& registry, const std::string& path)
{
    if (IsSharedRegistryKey(path, registry.RootKey()))
        Report(SKeepingSharedKey, {path});
    else
        registry.DeleteKey(path);
}
