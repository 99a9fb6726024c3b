// Upgrades: a package whose id is installed already. In the registered folder the new version
// installs over the old one and then removes what only the old one had; in another folder the
// old installation is uninstalled through its own script once the new one stands.
#include "UInstaller.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "FileStream.h"
#include "FileSystem.h"
#include "PackageFormat.h"
#include "PathNames.h"
#include "Registry.h"
#include "UFileProcs.h"
#include "UPathMacros.h"
#include "UXMLTag.h"
#include "ScriptSchema.h"
#include "UMessages.h"

using namespace ScriptSchema;

namespace {

std::string Upper(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string FileKey(const std::string& path) { return Upper(FullPathName(path)); }

std::string FolderKey(const std::string& folder) { return FileKey(RemoveTrailingBackslash(folder)); }

// Expands a group's folder; a path the macros cannot expand names no folder of the product.
bool GroupFolder(const TXMLTag& group, std::string& folder)
{
    try {
        folder = PathMacros->ExpandMacros(group.GetParam(PathParam));
        return !folder.empty();
    } catch (const Exception&) {
        return false;
    }
}

// The folders a script installs into.
std::set<std::string> TargetFolders(const TXMLTag& root)
{
    std::set<std::string> folders;
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& group = root.SubTag(i);
        std::string folder;
        if (group.Name() == GroupElement && GroupFolder(group, folder)) folders.insert(FolderKey(folder));
    }
    return folders;
}

// The files a script installs. Its one set that grows with the entries, made only for an
// upgrade in place and dropped after it.
std::set<std::string> TargetFiles(const TXMLTag& root)
{
    std::set<std::string> files;
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& group = root.SubTag(i);
        std::string folder;
        if (group.Name() != GroupElement || !GroupFolder(group, folder)) continue;
        group.ForEachSubTag([&](const TXMLTag& file) {
            if (file.Name() == FileElement) files.insert(FileKey(AddTrailingBackslash(folder) + file.Text()));
        });
    }
    return files;
}

// Every key a script names, as root key and path in upper case; with its deletable ones apart.
struct TKeyNames {
    std::set<std::string> All;
    std::vector<std::pair<int32_t, std::string>> Deletable;  // root key, path as written
};

void CollectKeys(const TXMLTag& tag, int32_t rootKey, const std::string& parentPath, bool deletable, TKeyNames& keys)
{
    for (int i = 0; i < tag.SubTagCount(); ++i) {
        const TXMLTag& key = tag.SubTag(i);
        if (key.Name() != RegKeyElement || key.GetParam(NameParam).empty()) continue;
        const std::string path = parentPath + "\\" + key.GetParam(NameParam);
        bool keyDeletable = deletable;
        try {
            keyDeletable = deletable || LowByte(key.GetParamAsInt(DeletableParam)) != 0;
        } catch (const Exception&) {
        }
        keys.All.insert(std::to_string(rootKey) + Upper(path));
        if (keyDeletable) keys.Deletable.emplace_back(rootKey, path);
        CollectKeys(key, rootKey, path, keyDeletable, keys);
    }
}

TKeyNames KeysOf(const TXMLTag& root)
{
    TKeyNames keys;
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& tag = root.SubTag(i);
        if (tag.Name() != RegRootKeyElement) continue;
        try {
            CollectKeys(tag, tag.GetParamAsInt(HKeyParam), "", false, keys);
        } catch (const Exception&) {
        }
    }
    return keys;
}

// True when the new version names the key or a key below it.
bool IsStillUsed(const std::set<std::string>& newKeys, int32_t rootKey, const std::string& path)
{
    const std::string key = std::to_string(rootKey) + Upper(path);
    const auto at = newKeys.lower_bound(key);
    return at != newKeys.end() && (*at == key || at->rfind(key + "\\", 0) == 0);
}

}  // namespace

// The installed version counts only when its registered folder holds its uninstall script with
// this id: an entry without one has nothing to upgrade from.
void TInstaller::FindInstalledVersion(const TXMLTag& root)
{
    if (LowByte(root.GetParamAsInt(UninstallParam)) == 0 || root.GetParam(IdParam).empty()) return;
    const std::string location = RegisteredString("InstallLocation");
    if (location.empty()) return;
    const std::string folder = AddTrailingBackslash(location);
    auto script = std::make_unique<TXMLFile>(PackageFormat::ScriptRootName);
    try {
        script->LoadKeepingOnStream(ScriptInMemory(folder + UninstallScriptName), GroupElement);
    } catch (const Exception&) {
        return;
    }
    if (Upper(script->Root().GetParam(IdParam)) != Upper(root.GetParam(IdParam))) return;
    installed_ = std::move(script);
    installedFolder_ = folder;
}

bool TInstaller::IsUpgradeInPlace() const
{
    return installed_ && FolderKey(installedFolder_) == FolderKey(InstallFolder());
}

// After the new version's elements: the files the old version listed for deletion and the new
// one does not install, through the journal, so that a failure later in the run brings them
// back. The old version's programs and COM servers of the uninstall are not run: they belong to
// a removal.
void TInstaller::RemoveWhatTheOldVersionAlonehad(const TXMLTag& root)
{
    const std::set<std::string> newFiles = TargetFiles(root);
    const TXMLTag& old = installed_->Root();
    for (int i = 0; i < old.SubTagCount(); ++i) {
        const TXMLTag& group = old.SubTag(i);
        std::string folder;
        if (group.Name() != GroupElement || !GroupFolder(group, folder)) continue;
        if (LowByte(group.GetParamAsInt(FileDeletionParam)) != DeleteListedFiles) continue;
        group.ForEachSubTag([&](const TXMLTag& file) {
            const std::string path = AddTrailingBackslash(folder) + file.Text();
            if (file.Name() != FileElement || newFiles.count(FileKey(path)) != 0 || GetPathAttributes(path) == NoAttributes)
                return;
            Report(journal_.RemoveFile(path) ? SDeletingOldFile : SOldFileKept, {path});
        });
    }
}

// Once nothing can fail the run any more (the kept copies of the removed files are gone by then,
// and registry keys cannot be put back whole): the folders the old version removed when empty
// that no new group uses, deepest first, then the keys it marked deletable that the new one
// names nowhere.
void TInstaller::RemoveOldFoldersAndKeys(const TXMLTag& root)
{
    const std::set<std::string> newFolders = TargetFolders(root);
    const TXMLTag& old = installed_->Root();
    std::vector<std::string> oldFolders;
    for (int i = 0; i < old.SubTagCount(); ++i) {
        const TXMLTag& group = old.SubTag(i);
        std::string folder;
        if (group.Name() == GroupElement && GroupFolder(group, folder) && LowByte(group.GetParamAsInt(DirDeletionParam)) == RemoveEmptyFolder &&
            newFolders.count(FolderKey(folder)) == 0)
            oldFolders.push_back(RemoveTrailingBackslash(folder));
    }
    std::sort(oldFolders.begin(), oldFolders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : oldFolders)
        if (IsExistingFolder(folder) && IsFolderEmpty(folder) && RemoveFolder(folder))
            Report(SRemovingOldFolder, {folder});

    const TKeyNames newKeys = KeysOf(root);
    for (const auto& [rootKey, path] : KeysOf(installed_->Root()).Deletable) {
        if (IsStillUsed(newKeys.All, rootKey, path)) continue;
        TRegistry registry;
        registry.SetRootKey(rootKey);
        if (registry.OpenKey(path, false) != ERROR_SUCCESS) continue;
        registry.CloseKey();
        Report(SDeletingOldKey, {path});
        DeleteRegKeyUnlessShared(registry, path);
    }
}

// The new version stands in another folder: the old one goes through its own script, as its
// uninstaller would remove it, line by line. Its failure costs the new version nothing.
void TInstaller::UninstallOldVersion()
{
    const std::string folder = RemoveTrailingBackslash(installedFolder_);
    Report(SUninstallingOld, {folder});
    try {
        TInstaller old;
        old.OnMessage = OnMessage;
        const std::set<std::string> newKeys = KeysOf(script_.Root()).All;
        old.KeepKey = [&newKeys](int32_t rootKey, const std::string& path) {
            return IsStillUsed(newKeys, rootKey, path);
        };
        old.UninstallFromScript(installedFolder_ + UninstallScriptName);
        if (old.ResultCode() == ResultRestartRequired) resultCode_ = ResultRestartRequired;
    } catch (const Exception& error) {
        Report(SOldNotUninstalled, {folder, error.Message()});
        return;
    }
    // Its uninstaller would remove its program, its library and the folder once empty; here
    // nothing of it runs.
    for (const char* name : {UninstallerFileName, LibraryFileName}) {
        const std::string file = installedFolder_ + name;
        if (GetPathAttributes(file) != NoAttributes && RemoveFile(file)) Report(SDeleting, {file});
    }
    if (IsExistingFolder(folder) && IsFolderEmpty(folder) && RemoveFolder(folder)) Report(SRemovingEmptyFolder, {folder});
}
