#include "UInstaller.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "DynamicLibrary.h"
#include "FileSystem.h"
#include "PathNames.h"
#include "FileStream.h"
#include "Format.h"
#include "MemoryStream.h"
#include "PackageFormat.h"
#include "ProductVersion.h"
#include "Registry.h"
#include "ShellNotify.h"
#include "UFileProcs.h"
#include "UMemberReader.h"
#include "UPathMacros.h"
#include "UXMLTag.h"
#include "VarnelApi.h"
#include "ScriptSchema.h"
#include "UMessages.h"

using namespace ScriptSchema;

namespace {

const char* const UninstallKeyPath = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
const char* const UserProgramsMacro = "[User Programs]\\";

void CheckVersion(const TXMLTag& root)
{
    int32_t version = root.GetParamAsInt(VersionParam);
    if (version < MinVersion || version > MaxVersion)
        throw EInstallError(SInvalidVersion);
}

// An empty id names the Uninstall key itself: registering would write into it and
// unregistering would delete every product's entry.
void CheckRegistrationId(const TXMLTag& root)
{
    if (root.GetParam(IdParam).empty())
        throw EInstallError(SNoRegistrationId);
}

bool IsPerUser(const TXMLTag& root)
{
    return LowByte(root.GetParamAsInt(PerUserParam)) != 0;
}

// A package for one user registers its uninstaller in that user's list of installed programs,
// which needs no administrator rights; the uninstall finds it in the same place.
int32_t RegistrationRoot(const TXMLTag& root)
{
    return IsPerUser(root) ? HKeyCurrentUser : HKeyLocalMachine;
}

// The folder proposed when the script names none: a package for one user goes to that user's
// programs folder, in a folder named after the product.
std::string ProposedFolder(const TXMLTag& root)
{
    std::string folder = root.GetParam(InstPathParam);
    if (folder.empty() && IsPerUser(root)) {
        const std::string product = root.GetParam(IdParam).empty() ? root.GetParam(NameParam) : root.GetParam(IdParam);
        if (!product.empty())
            folder = UserProgramsMacro + product;
    }
    return folder;
}

// The version shown in the list of installed programs is compared with the installed one's, so
// a malformed one is refused before anything changes.
void CheckDisplayVersion(const TXMLTag& root)
{
    const std::string version = root.GetParam(DisplayVersionParam);
    if (!version.empty() && !ProductVersion::IsValid(version))
        throw EInstallError(FormatText(SBadDisplayVersion, {version}));
}

// The packaged files' total, in KB rounded up, as the list of installed programs expects it.
uint32_t SizeInKB(uint64_t bytes)
{
    return static_cast<uint32_t>(std::min<uint64_t>((bytes + 1023) / 1024, UINT32_MAX));
}

// The library's own file: the front end may have loaded it from anywhere.
std::string LibraryFile()
{
    return OwnModuleFileName();
}

// Names of files, folders and registry entries: Windows ignores the case of their letters.
bool SameName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    const std::string fullA = FullPathName(a);
    return !fullA.empty() && SameName(fullA, FullPathName(b));
}

bool IsSameFolder(const std::string& a, const std::string& b)
{
    return IsSameFile(RemoveTrailingBackslash(a), RemoveTrailingBackslash(b));
}

}  // namespace

// An uninstall script read whole and closed again at once: the uninstall deletes in its folder,
// and an upgrade may replace it. Its bytes cost a third of the tree its files would make.
std::unique_ptr<TStream> ScriptInMemory(const std::string& scriptFile)
{
    TFileStream file(scriptFile, TFileStream::Mode::OpenRead);
    const int64_t size = file.Size();
    std::vector<char> bytes(static_cast<size_t>(size));
    if (size > 0)
        file.ReadBuffer(bytes.data(), static_cast<int32_t>(size));
    return std::make_unique<TMemoryStream>(std::move(bytes));
}

std::unique_ptr<TFileStream> CreateFileFor(const std::string& temporary, const std::string& target)
{
    try {
        return std::make_unique<TFileStream>(temporary, TFileStream::Mode::Create);
    } catch (const EFCreateError& error) {
        throw EFCreateError(FormatText(SFCreateError, {target}), error.ErrorCode());
    }
}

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

// A group's files are read from the script whenever a step walks them, not kept: memory does
// not grow with the number of files. The script stays open, unshared, for the run.
void TInstaller::LoadScript(const std::string& scriptFile)
{
    script_.LoadKeepingOnStream(std::make_unique<TFileStream>(scriptFile, TFileStream::Mode::OpenRead), GroupElement);
}

void TInstaller::ReportText(const std::string& text)
{
    Report("%s", {text});
}

// Written to a temporary file first: a full disk must not leave a cut uninstall script behind,
// nor cost the one a previous install left. The groups' files are copied from the script the
// run reads, which is closed before the new one takes its place: it may be the file replaced.
void TInstaller::SaveScript(const std::string& scriptFile)
{
    TTemporaryFile partial(TemporaryFileFor(scriptFile));
    {
        std::unique_ptr<TFileStream> stream = CreateFileFor(partial.Path(), scriptFile);
        script_.SaveToStream(*stream);
    }
    script_.CloseStream();
    if (!journal_.PlaceFile(partial.Path(), scriptFile, GetPathAttributes(scriptFile)))
        throw EFCreateError(FormatText(SFCreateError, {scriptFile}));
    partial.Release();
}

// An uninstaller whose library is missing or cut cannot start, so a failed copy fails the run.
// Installing into the folder the library runs from leaves nothing to copy.
void TInstaller::CopyLibrary()
{
    const std::string source = LibraryFile();
    const std::string target = InstallFolder() + LibraryFileName;
    if (IsSameFile(source, target))
        return;
    TTemporaryFile partial(TemporaryFileFor(target));
    if (source.empty() || !CopyFileReplacing(source, partial.Path()) ||
        !journal_.PlaceFile(partial.Path(), target, GetPathAttributes(target)))
        throw EFCreateError(FormatText(SFCreateError, {target}));
    partial.Release();
}

// The chosen installation folder in real form, with a trailing backslash unless empty.
std::string TInstaller::InstallFolder() const
{
    return AddTrailingBackslash(PathMacros->ExpandMacros(PathMacros->InstallPathMacro()));
}

std::string TInstaller::RegistrationKey()
{
    return UninstallKeyPath + script_.Root().GetParam(IdParam);
}

void TInstaller::InstallFromScript(const std::string& scriptFile, const std::string& dataFile,
                                   const std::string& installPath)
{
    LoadScript(scriptFile);
    PathMacros->ReadKnownFolders();
    // Shared with readers: Install.exe holds a data file beside the package open while the run
    // reads it, so that it cannot change after its digest was checked.
    DataStream = std::make_unique<TFileStream>(dataFile, TFileStream::Mode::OpenReadDenyWrite);
    // Whatever fails the run, the changes made so far are undone before the error goes on to
    // the caller unchanged.
    try {
        TXMLTag& root = script_.Root();
        InstallProject(root, installPath);
        if (LowByte(root.GetParamAsInt(UninstallParam)) != 0) {
            if (IsUpgradeInPlace())
                RemoveWhatTheOldVersionAlonehad(root);
            // The installed version's script is replaced or uninstalled from here on.
            if (installed_)
                installed_->CloseStream();
            SaveScript(InstallFolder() + UninstallScriptName);
            CopyLibrary();
            RegisterUninstaller();
        }
    } catch (...) {
        CloseDataStream();
        journal_.RollBack([this](const std::string& text) { ReportText(text); });
        NotifyShell();
        throw;
    }
    CloseDataStream();
    journal_.Commit([this](const std::string& text) { ReportText(text); });
    if (installed_ && IsUpgradeInPlace())
        RemoveOldFoldersAndKeys(script_.Root());
    else if (installed_)
        UninstallOldVersion();
    NotifyShell();
}

void TInstaller::NotifyShell()
{
    if (environmentChanged_)
        BroadcastEnvironmentChange();
    if (associationsChanged_)
        NotifyAssociationsChanged();
    environmentChanged_ = associationsChanged_ = false;
}

// A run killed in this folder is undone first: its uninstall script may be the one it replaced.
void TInstaller::UninstallFromScript(const std::string& scriptFile)
{
    TChangeJournal::RecoverKilledRun(FolderOfFile(scriptFile), [this](const std::string& text) { ReportText(text); },
                                     TChangeJournal::TRecovery::BeforeUninstall);
    script_.LoadKeepingOnStream(ScriptInMemory(scriptFile), GroupElement);
    uninstallerFolder_ = FolderOfFile(scriptFile);
    PathMacros->ReadKnownFolders();
    RemoveStaleTemporaryFiles(uninstallerFolder_);
    try {
        UninstallProject(script_.Root());
    } catch (...) {
        NotifyShell();
        throw;
    }
    NotifyShell();
    UnregisterUninstaller();
    RemoveFile(scriptFile);
}

void TInstaller::StopIfRequested() const
{
    if (StopRequested && StopRequested())
        throw EInstallStopped(VarnelStoppedText);
}

void TInstaller::InstallProject(TXMLTag& root, const std::string& installPath)
{
    StopIfRequested();
    CheckVersion(root);
    if (LowByte(root.GetParamAsInt(UninstallParam)) != 0)
        CheckRegistrationId(root);
    CheckDisplayVersion(root);
    Report(SProjectName, {root.GetParam(NameParam)});
    FindInstalledVersion(root);
    // An installed version proposes its own folder; a folder the caller supplies still wins.
    const std::string proposal =
        installed_ ? RemoveTrailingBackslash(installedFolder_) : PathMacros->ExpandMacros(ProposedFolder(root));

    std::string path = installPath;
    switch (LowByte(root.GetParamAsInt(InstPathEditParam))) {
    case 0:
        if (!path.empty())
            throw EInstallError(SCantEditPath);
        path = PathMacros->ExpandMacros(ProposedFolder(root));
        break;
    case 1:
        if (path.empty())
            path = proposal;
        break;
    case 2:
        if (path.empty()) {
            path = proposal;
            if (OnQueryPath)
                OnQueryPath(path);
            StopIfRequested();  // the user may have stopped the install at the prompt
        }
        break;
    default:
        break;  // the supplied folder stands, even an empty one
    }

    root.SetParam(InstPathParam, path);
    PathMacros->SetInstallPath(path);
    RequireFullInstallFolder(root, path, false, LowByte(root.GetParamAsInt(UninstallParam)) != 0);
    CheckInstalledProducts(root);
    Report(SInstallationPath, {path});
    CheckBeforeInstall(root);
    if (IsUpgradeInPlace())
        Report(SUpgrading, {RemoveTrailingBackslash(installedFolder_)});
    const TChangeJournal::TReportText report = [this](const std::string& text) { ReportText(text); };
    TChangeJournal::RecoverKilledRun(InstallFolder(), report, TChangeJournal::TRecovery::BeforeInstall);
    RestoreKeptCopies(root);
    journal_.Begin(InstallFolder());
    DispatchSubtags(root, &TElementKind::Install);
}

void TInstaller::UninstallProject(TXMLTag& root)
{
    CheckVersion(root);
    CheckRegistrationId(root);
    Report(SUninstallingProject, {root.GetParam(NameParam)});
    std::string path = PathMacros->ExpandMacros(root.GetParam(InstPathParam));
    PathMacros->SetInstallPath(path);
    RequireFullInstallFolder(root, path, true, false);
    Report(SUninstallingFrom, {path});
    CheckBeforeUninstall(root);
    DispatchSubtags(root, &TElementKind::Uninstall);
}

// The handlers of the elements that the script's vocabulary lets stand in the root; element
// names are compared exactly, case included.
const TInstaller::TElementKind TInstaller::ElementKinds[] = {
    {GroupElement, &TInstaller::InstallGroup, &TInstaller::UninstallGroup},
    {RegRootKeyElement, &TInstaller::InstallRegRootKey, &TInstaller::UninstallRegRootKey},
    {RunElement, &TInstaller::RunAtInstall, &TInstaller::RunAtUninstall},
    {ComSvrElement, &TInstaller::RegisterComServer, &TInstaller::UnregisterComServer},
    {LicenseElement, &TInstaller::ShowLicense, nullptr},  // the licence belongs to the install run alone
    {ShortcutElement, &TInstaller::InstallShortcut, &TInstaller::UninstallShortcut},
    {EnvListElement, &TInstaller::InstallListEntry, &TInstaller::UninstallListEntry},
};

// Where an element may stand is the vocabulary's to say; an element it allows in the root
// without a handler here is a programming error.
void TInstaller::DispatchSubtags(TXMLTag& root, TElementHandler TElementKind::*run)
{
    for (int i = 0; i < root.SubTagCount(); ++i) {
        TXMLTag& tag = root.SubTag(i);
        if (!MayStandIn(tag.Name().c_str(), RootName))
            RaiseUnsupportedSubtag(tag, root);
        const auto kind = std::find_if(std::begin(ElementKinds), std::end(ElementKinds),
                                       [&](const TElementKind& k) { return tag.Name() == k.Name; });
        VARNEL_ASSERT(kind != std::end(ElementKinds));
        // Only the install run can be undone; an uninstall that stopped half way would leave a
        // product that neither works nor can be removed again.
        if (run == &TElementKind::Install)
            StopIfRequested();
        if (const TElementHandler handler = (*kind).*run)
            (this->*handler)(tag);
    }
}

void TInstaller::RegisterUninstaller()
{
    TRegistry registry;
    registry.SetWatcher(&journal_);
    registry.SetRootKey(RegistrationRoot(script_.Root()));
    // A key that cannot be opened shows as the first value that cannot be written, with the
    // open's status as its code.
    const LONG opened = registry.OpenKey(RegistrationKey(), true);
    const auto writeString = [&registry, opened](const char* name, const std::string& value) {
        CheckValueWritten(opened != ERROR_SUCCESS ? opened : registry.WriteString(name, value), name);
    };
    const auto writeInteger = [&registry, opened](const char* name, int32_t value) {
        CheckValueWritten(opened != ERROR_SUCCESS ? opened : registry.WriteInteger(name, value), name);
    };
    writeString("DisplayName", script_.Root().GetParam(NameParam));
    // Unquoted, a path with blanks lets Windows try C:\Program.exe first.
    const std::string command = QuoteIfSpaced(InstallFolder() + UninstallerFileName);
    writeString("UninstallString", command);
    // What the system's list of installed programs shows besides the name. The quiet form is
    // the silent switch, which deployment tools read from here; the kit offers no change or
    // repair.
    writeString("InstallLocation", RemoveTrailingBackslash(InstallFolder()));
    writeInteger("EstimatedSize", static_cast<int32_t>(SizeInKB(packagedBytes_)));
    writeInteger("NoModify", 1);
    writeInteger("NoRepair", 1);
    writeString("QuietUninstallString", command + " " + VarnelSilentSwitch);
    WriteIdentity(registry);
}

// The product's identity, for the list of installed programs and deployment tools: each value
// only when the script gives it, all as plain strings.
void TInstaller::WriteIdentity(TRegistry& registry)
{
    const TXMLTag& root = script_.Root();
    const struct {
        const char* Param;
        const char* Value;
        bool IsPath;
    } identity[] = {
        {DisplayVersionParam, "DisplayVersion", false},
        {PublisherParam, "Publisher", false},
        {DisplayIconParam, "DisplayIcon", true},
        {UrlParam, "URLInfoAbout", false},
    };
    for (const auto& item : identity) {
        const std::string text = root.GetParam(item.Param);
        if (!text.empty()) {
            CheckValueWritten(registry.WriteString(item.Value, item.IsPath ? PathMacros->ExpandMacros(text) : text),
                              item.Value);
        } else {
            // An earlier version's value would describe this one wrongly.
            journal_.ValueWriting(registry, item.Value);
            registry.DeleteValue(item.Value);
        }
    }
}

// An entry that another installation of the same id registered since (a later version in
// another folder) is that installation's: removing it would orphan it.
void TInstaller::UnregisterUninstaller()
{
    const std::string location = RegisteredString("InstallLocation");
    const std::string folder = InstallFolder();
    if (!location.empty() && !IsSameFolder(location, folder)) {
        Report(SEntryNotOurs, {script_.Root().GetParam(IdParam), location});
        return;
    }
    TRegistry registry;
    registry.SetRootKey(RegistrationRoot(script_.Root()));
    registry.DeleteKey(RegistrationKey());
}

// A string value of this id's entry in the list of installed programs; empty when absent.
std::string TInstaller::RegisteredString(const std::string& name)
{
    TRegistry registry;
    registry.SetRootKey(RegistrationRoot(script_.Root()));
    uint32_t type = 0;
    std::vector<uint8_t> data;
    if (registry.OpenKey(RegistrationKey(), false) != ERROR_SUCCESS || !registry.ReadValue(name, type, data) ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    const std::string text(data.begin(), data.end());
    return text.substr(0, text.find('\0'));
}

// Before anything changes: a folder that holds another product's uninstaller is refused (its
// script would be replaced and the other product orphaned), and so is an older version over a
// newer one unless the caller allows it. Called before the folder is reported, so a warning
// stands right after the project's name.
void TInstaller::CheckInstalledProducts(const TXMLTag& root)
{
    const std::string folder = InstallFolder();
    const std::string otherScript = folder + UninstallScriptName;
    if (!folder.empty() && GetPathAttributes(otherScript) != NoAttributes) {
        TXMLFile other(PackageFormat::ScriptRootName);
        try {
            other.LoadKeepingOnStream(std::make_unique<TFileStream>(otherScript, TFileStream::Mode::OpenRead), GroupElement);
            const std::string otherId = other.Root().GetParam(IdParam);
            if (!SameName(otherId, root.GetParam(IdParam)))
                throw EInstallError(
                    FormatText(SOtherProduct, {RemoveTrailingBackslash(folder), other.Root().GetParam(NameParam), otherId}));
        } catch (const EInstallError&) {
            throw;
        } catch (const Exception& error) {
            // A damaged script removes nothing and names no product: replacing it repairs it.
            Report(SUnreadableUninstallScript, {RemoveTrailingBackslash(folder), error.Message()});
        }
    }
    if (LowByte(root.GetParamAsInt(UninstallParam)) == 0 || AllowDowngrade)
        return;
    const std::string installed = RegisteredString("DisplayVersion");
    const std::string version = root.GetParam(DisplayVersionParam);
    if (!version.empty() && ProductVersion::IsValid(installed) && ProductVersion::Compare(version, installed) < 0) {
        resultCode_ = ResultOtherVersionInstalled;
        throw EInstallError(FormatText(SDowngrade, {installed, root.GetParam(NameParam), version}));
    }
}

bool TInstaller::IsUninstallerFile(const std::string& file) const
{
    if (uninstallerFolder_.empty()) return false;
    const std::string folder = FolderOfFile(file);
    const std::string name = file.substr(folder.size());
    return IsSameFolder(folder, uninstallerFolder_) && (SameName(name, UninstallerFileName) || SameName(name, LibraryFileName));
}

void RaiseUnsupportedSubtag(const TXMLTag& tag, const TXMLTag& parent)
{
    throw EInstallError(FormatText(SUnsupportedSubtag, {tag.Name(), parent.Name()}));
}
