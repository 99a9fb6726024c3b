#include "UInstaller.h"

#include "FileSystem.h"
#include "FileStream.h"
#include "Format.h"
#include "PackageFormat.h"
#include "Registry.h"
#include "UPathMacros.h"
#include "UXMLTag.h"

namespace {

const char* const UninstallKeyPath = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const int32_t HKeyLocalMachine = static_cast<int32_t>(0x80000002u);
const int32_t LowestVersion = PackageFormat::MinScriptVersion;
const int32_t HighestVersion = PackageFormat::MaxScriptVersion;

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
        throw EInstallError("Invalid install file version");
}

// An empty id names the Uninstall key itself: registering would write into it and
// unregistering would delete every product's entry.
void CheckRegistrationId(const TXMLTag& root)
{
    if (root.GetParam("id").empty())
        throw EInstallError("Error in install file: the project has no id, so no uninstaller can be registered");
}

}  // namespace

std::string QuoteIfSpaced(const std::string& text)
{
    if (text.find(' ') == std::string::npos)
        return text;
    return "\"" + text + "\"";
}

TInstaller::TInstaller() : script_(PackageFormat::ScriptRootName) {}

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
            SaveScript(InstallFolder() + "UnInstall.xml");
            // A missing copy leaves the uninstaller without its library, but the product is
            // installed; the run goes on as it always has.
            CopyFileReplacing(ProgramFolder() + "Varnel.dll", InstallFolder() + "Varnel.dll");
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
    Report("Project name: %s", {root.GetParam("name")});

    std::string path = installPath;
    switch (LowByte(root.GetParamAsInt("instpathedit"))) {
    case 0:
        if (!path.empty())
            throw EInstallError("You can't edit the path for this installation");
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
    Report("Installation path: %s", {path});
    DispatchInstall(root);
}

void TInstaller::UninstallProject(TXMLTag& root)
{
    CheckVersion(root);
    CheckRegistrationId(root);
    Report("Uninstalling Project: %s", {root.GetParam("name")});
    std::string path = PathMacros->ExpandMacros(root.GetParam("instpath"));
    PathMacros->SetInstallPath(path);
    Report("  from: %s", {path});
    DispatchUninstall(root);
}

void TInstaller::DispatchInstall(TXMLTag& root)
{
    for (int i = 0; i < root.SubTagCount(); ++i) {
        TXMLTag& tag = root.SubTag(i);
        const std::string& name = tag.Name();
        if (name == "group")
            InstallGroup(tag);
        else if (name == "regrootkey")
            InstallRegRootKey(tag);
        else if (name == "run")
            RunProgram(tag, false);
        else if (name == "comsvr")
            RegisterComServer(tag);
        else if (name == "license")
            ShowLicense(tag);
        else
            RaiseUnsupportedSubtag(tag, root);
    }
}

void TInstaller::DispatchUninstall(TXMLTag& root)
{
    for (int i = 0; i < root.SubTagCount(); ++i) {
        TXMLTag& tag = root.SubTag(i);
        const std::string& name = tag.Name();
        if (name == "group")
            UninstallGroup(tag);
        else if (name == "regrootkey")
            UninstallRegRootKey(tag);
        else if (name == "run")
            RunProgram(tag, true);
        else if (name == "comsvr")
            UnregisterComServer(tag);
        else if (name == "license")
            continue;  // the licence belongs to the install run alone
        else
            RaiseUnsupportedSubtag(tag, root);
    }
}

void TInstaller::RegisterUninstaller()
{
    TRegistry registry;
    registry.SetRootKey(HKeyLocalMachine);
    registry.OpenKey(RegistrationKey(), true);
    registry.WriteString("DisplayName", script_.Root().GetParam("name"));
    // Unquoted, a path with blanks lets Windows try C:\Program.exe first.
    registry.WriteString("UninstallString", QuoteIfSpaced(InstallFolder() + "UnInstall.exe"));
}

void TInstaller::UnregisterUninstaller()
{
    TRegistry registry;
    registry.SetRootKey(HKeyLocalMachine);
    registry.DeleteKey(RegistrationKey());
}

void RaiseUnsupportedSubtag(const TXMLTag& tag, const TXMLTag& parent)
{
    throw EInstallError(FormatText("Unsupported subtag <%s> found in <%s>", {tag.Name(), parent.Name()}));
}
