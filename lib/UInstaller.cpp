#include "UInstaller.h"

#include <algorithm>
#include <iterator>

#include "FileSystem.h"
#include "FileStream.h"
#include "Format.h"
#include "Registry.h"
#include "UFileProcs.h"
#include "UPathMacros.h"
#include "UXMLTag.h"

namespace {

const char* const SInvalidVersion = "Invalid install file version";
const char* const SNoRegistrationId =
    "Error in install file: the project has no id, so no uninstaller can be registered";
const char* const SCantEditPath = "You can't edit the path for this installation";
const char* const SUnsupportedSubtag = "Unsupported subtag <%s> found in <%s>";
const char* const SProjectName = "Project name: %s";
const char* const SInstallationPath = "Installation path: %s";
const char* const SUninstallingProject = "Uninstalling Project: %s";
const char* const SUninstallingFrom = "  from: %s";

const char* const UninstallScriptName = "UnInstall.xml";
const char* const LibraryFileName = "Varnel.dll";
const char* const UninstallerFileName = "UnInstall.exe";
const char* const UninstallKeyPath = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const int32_t HKeyLocalMachine = static_cast<int32_t>(0x80000002u);
const int32_t LowestVersion = 200;
const int32_t HighestVersion = 205;

std::string WithTrailingBackslash(const std::string& folder)
{
    if (folder.empty() || folder.back() == '\\')
        return folder;
    return folder + "\\";
}

void CheckVersion(const TXMLTag& root)
{
    int32_t version = root.GetParamAsInt("version");
    if (version < LowestVersion || version > HighestVersion)
        throw EInstallError(SInvalidVersion);
}

// An empty id names the Uninstall key itself: registering would write into it and
// unregistering would delete every product's entry.
void CheckRegistrationId(const TXMLTag& root)
{
    if (root.GetParam("id").empty())
        throw EInstallError(SNoRegistrationId);
}

// The packaged files' total, in KB rounded up, as the list of installed programs expects it:
// every file of every group counts, whether this run wrote it or kept an existing one.
uint32_t PackagedSizeInKB(const TXMLTag& root)
{
    uint64_t bytes = 0;
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& group = root.SubTag(i);
        if (group.Name() != "group")
            continue;
        for (int j = 0; j < group.SubTagCount(); ++j)
            bytes += static_cast<uint64_t>(std::max<int32_t>(0, group.SubTag(j).GetParamAsInt("size")));
    }
    return static_cast<uint32_t>(std::min<uint64_t>((bytes + 1023) / 1024, UINT32_MAX));
}

}  // namespace

std::string QuoteIfSpaced(const std::string& text)
{
    if (text.find(' ') == std::string::npos)
        return text;
    return "\"" + text + "\"";
}

TInstaller::TInstaller() : script_("qiv") {}

TInstaller::~TInstaller() = default;

void TInstaller::Report(const std::string& format, std::initializer_list<std::string> args)
{
    if (!OnMessage)
        return;
    OnMessage(FormatText(format, args));
}

void TInstaller::LoadScript(const std::string& scriptFile)
{
    TFileStream stream(scriptFile, TFileStream::Mode::OpenRead);
    script_.LoadFromStream(stream);
}

void TInstaller::SaveScript(const std::string& scriptFile)
{
    TFileStream stream(scriptFile, TFileStream::Mode::Create);
    script_.SaveToStream(stream);
}

// The chosen installation folder in real form, with a trailing backslash unless empty.
std::string TInstaller::InstallFolder() const
{
    return WithTrailingBackslash(PathMacros->ExpandMacros(PathMacros->InstallPathMacro()));
}

std::string TInstaller::RegistrationKey()
{
    return UninstallKeyPath + script_.Root().GetParam("id");
}

void TInstaller::InstallFromScript(const std::string& scriptFile, const std::string& dataFile,
                                   const std::string& installPath)
{
    LoadScript(scriptFile);
    DataStream = std::make_unique<TFileStream>(dataFile, TFileStream::Mode::OpenRead);
    try {
        TXMLTag& root = script_.Root();
        InstallProject(root, installPath);
        if (LowByte(root.GetParamAsInt("uninstall")) != 0) {
            SaveScript(InstallFolder() + UninstallScriptName);
            // A missing copy leaves the uninstaller without its library, but the product is
            // installed; the run goes on as it always has.
            CopyFileReplacing(ProgramFolder() + LibraryFileName, InstallFolder() + LibraryFileName);
            RegisterUninstaller();
        }
    } catch (...) {
        DataStream.reset();
        throw;
    }
    DataStream.reset();
}

void TInstaller::UninstallFromScript(const std::string& scriptFile)
{
    LoadScript(scriptFile);
    UninstallProject(script_.Root());
    UnregisterUninstaller();
    RemoveFile(scriptFile);
}

void TInstaller::InstallProject(TXMLTag& root, const std::string& installPath)
{
    CheckVersion(root);
    if (LowByte(root.GetParamAsInt("uninstall")) != 0)
        CheckRegistrationId(root);
    Report(SProjectName, {root.GetParam("name")});

    std::string path = installPath;
    switch (LowByte(root.GetParamAsInt("instpathedit"))) {
    case 0:
        if (!path.empty())
            throw EInstallError(SCantEditPath);
        path = PathMacros->ExpandMacros(root.GetParam("instpath"));
        break;
    case 1:
        if (path.empty())
            path = PathMacros->ExpandMacros(root.GetParam("instpath"));
        break;
    case 2:
        if (path.empty()) {
            path = PathMacros->ExpandMacros(root.GetParam("instpath"));
            if (OnQueryPath)
                OnQueryPath(path);
        }
        break;
    default:
        break;  // the supplied folder stands, even an empty one
    }

    root.SetParam("instpath", path);
    PathMacros->SetInstallPath(path);
    RequireFullInstallFolder(root, path, false, LowByte(root.GetParamAsInt("uninstall")) != 0);
    Report(SInstallationPath, {path});
    DispatchSubtags(root, &TElementKind::Install);
}

void TInstaller::UninstallProject(TXMLTag& root)
{
    CheckVersion(root);
    CheckRegistrationId(root);
    Report(SUninstallingProject, {root.GetParam("name")});
    std::string path = PathMacros->ExpandMacros(root.GetParam("instpath"));
    PathMacros->SetInstallPath(path);
    RequireFullInstallFolder(root, path, true, false);
    Report(SUninstallingFrom, {path});
    DispatchSubtags(root, &TElementKind::Uninstall);
}

// Element names are compared exactly, case included.
const TInstaller::TElementKind TInstaller::ElementKinds[] = {
    {"group", &TInstaller::InstallGroup, &TInstaller::UninstallGroup},
    {"regrootkey", &TInstaller::InstallRegRootKey, &TInstaller::UninstallRegRootKey},
    {"run", &TInstaller::RunAtInstall, &TInstaller::RunAtUninstall},
    {"comsvr", &TInstaller::RegisterComServer, &TInstaller::UnregisterComServer},
    {"license", &TInstaller::ShowLicense, nullptr},  // the licence belongs to the install run alone
};

void TInstaller::DispatchSubtags(TXMLTag& root, TElementHandler TElementKind::*run)
{
    for (int i = 0; i < root.SubTagCount(); ++i) {
        TXMLTag& tag = root.SubTag(i);
        const auto kind = std::find_if(std::begin(ElementKinds), std::end(ElementKinds),
                                       [&](const TElementKind& k) { return tag.Name() == k.Name; });
        if (kind == std::end(ElementKinds))
            RaiseUnsupportedSubtag(tag, root);
        if (const TElementHandler handler = (*kind).*run)
            (this->*handler)(tag);
    }
}

void TInstaller::RegisterUninstaller()
{
    TRegistry registry;
    registry.SetRootKey(HKeyLocalMachine);
    registry.OpenKey(RegistrationKey(), true);
    registry.WriteString("DisplayName", script_.Root().GetParam("name"));
    // Unquoted, a path with blanks lets Windows try C:\Program.exe first.
    const std::string command = QuoteIfSpaced(InstallFolder() + UninstallerFileName);
    registry.WriteString("UninstallString", command);
    // What the system's list of installed programs shows besides the name. The uninstaller asks
    // no question, so its quiet form is the same command; the kit offers no change or repair.
    registry.WriteString("InstallLocation", RemoveTrailingBackslash(InstallFolder()));
    registry.WriteInteger("EstimatedSize", static_cast<int32_t>(PackagedSizeInKB(script_.Root())));
    registry.WriteInteger("NoModify", 1);
    registry.WriteInteger("NoRepair", 1);
    registry.WriteString("QuietUninstallString", command);
}

void TInstaller::UnregisterUninstaller()
{
    TRegistry registry;
    registry.SetRootKey(HKeyLocalMachine);
    registry.DeleteKey(RegistrationKey());
}

void RaiseUnsupportedSubtag(const TXMLTag& tag, const TXMLTag& parent)
{
    throw EInstallError(FormatText(SUnsupportedSubtag, {tag.Name(), parent.Name()}));
}
