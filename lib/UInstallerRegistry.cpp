// Registry entries: the install run creates the keys of each <regrootkey> and writes their
// values; the uninstall run deletes the keys marked deletable, silently.
#include "UInstaller.h"

#include <cctype>
#include <cstdint>
#include <vector>

#include "Format.h"
#include "Registry.h"
#include "UPathMacros.h"
#include "UStringProcs.h"
#include "UXMLTag.h"
#include "ScriptSchema.h"
#include "UMessages.h"

using namespace ScriptSchema;

namespace {

// The value kinds of <regdata>, chosen by the low 7 bits of its type; 5 to 127 write nothing.
enum RegDataKind : int32_t {
    KindUnknown = 0,
    KindString = StringValue,
    KindExpandString = ExpandStringValue,
    KindInteger = IntegerValue,
    KindBinary = BinaryValue,
};
const int32_t KindMask = ValueTypeMask;

bool FlagIsOn(int32_t value) { return LowByte(value) != 0; }

// expmacros="all" expands every macro in the text, wherever it stands. No integer means it, so
// a stored script, whose expmacros is always a number, keeps the meaning it had: a leading macro.

bool IsExpandAll(const std::string& value)
{
    if (value.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (std::tolower(static_cast<unsigned char>(value[i])) != ExpandAllMacros[i]) return false;
    return true;
}

// True for a key of the file associations and classes: the shell reads them again only when told.
bool IsClassesKey(int32_t rootKey, const std::string& path)
{
    if (rootKey == HKeyClassesRoot) return true;
    if (rootKey != HKeyCurrentUser && rootKey != HKeyLocalMachine) return false;
    const std::string prefix = "\\software\\classes";
    if (path.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(path[i])) != prefix[i]) return false;
    return path.size() == prefix.size() || path[prefix.size()] == '\\';
}

std::string KeyPath(const std::string& parentPath, const TXMLTag& regKey)
{
    return parentPath + "\\" + regKey.GetParam(NameParam);
}

// A <regkey> without a name stands for its parent key: its values would land in the parent,
// and deleting it would delete the parent's whole subtree (for a top-level element, every key
// of the root key). A name of backslashes alone names the parent the same way.
void CheckRegKeyName(const TXMLTag& regKey, const std::string& parentPath)
{
    if (regKey.GetParam(NameParam).find_first_not_of('\\') == std::string::npos)
        throw EInstallError(FormatText(SRegKeyWithoutName, {parentPath.empty() ? "the root key" : parentPath}));
}

// Checks every <regkey> below tag before the uninstall deletes anything, so that a nameless
// key late in the tree cannot follow deletions that have already happened.
void CheckRegKeyNames(const TXMLTag& tag, const std::string& path)
{
    for (int i = 0; i < tag.SubTagCount(); ++i) {
        const TXMLTag& subTag = tag.SubTag(i);
        if (subTag.Name() != RegKeyElement)
            continue;  // an unsupported element is reported when the run reaches it
        CheckRegKeyName(subTag, path);
        CheckRegKeyNames(subTag, KeyPath(path, subTag));
    }
}

// Closes the registry object's open key when a handler leaves, on every path.
class OpenKeyCloser {
public:
    explicit OpenKeyCloser(TRegistry& registry) : registry_(registry) {}
    ~OpenKeyCloser() { registry_.CloseKey(); }
    OpenKeyCloser(const OpenKeyCloser&) = delete;
    OpenKeyCloser& operator=(const OpenKeyCloser&) = delete;

private:
    TRegistry& registry_;
};

// KeyPath begins with the backslash that starts it at the root key; the open key's path does not.
bool IsOpenKey(const TRegistry& registry, const std::string& keyPath)
{
    return registry.HasOpenKey() && keyPath.size() > 1 && registry.CurrentPath() == keyPath.substr(1);
}

bool HasValue(const TRegistry& registry, const std::string& name)
{
    uint32_t type = 0;
    std::vector<uint8_t> data;
    return registry.ReadValue(name, type, data);
}

}  // namespace

void TInstaller::InstallRegRootKey(TXMLTag& tag)
{
    const int32_t rootKey = tag.GetParamAsInt(HKeyParam);
    TRegistry registry;
    registry.SetWatcher(&journal_);
    registry.SetRootKey(rootKey);
    for (int i = 0; i < tag.SubTagCount(); ++i) {
        TXMLTag& subTag = tag.SubTag(i);
        if (subTag.Name() == RegKeyElement)
            InstallRegKey(subTag, registry, "");
        else
            RaiseUnsupportedSubtag(subTag, tag);
    }
}

void TInstaller::InstallRegKey(TXMLTag& tag, TRegistry& registry, const std::string& parentPath)
{
    CheckRegKeyName(tag, parentPath);
    const std::string path = KeyPath(parentPath, tag);
    // Reported before the key is opened, so that a failed run names the key it failed on.
    Report("  Reg key: %s", {path});
    if (IsClassesKey(registry.RootKey(), path))
        associationsChanged_ = true;
    const LONG opened = registry.OpenKey(path, true);
    if (opened != ERROR_SUCCESS)
        throw EInstallError(FormatText(SCantCreateRegKey, {path}), static_cast<uint32_t>(opened));
    OpenKeyCloser closer(registry);
    for (int i = 0; i < tag.SubTagCount(); ++i) {
        TXMLTag& subTag = tag.SubTag(i);
        if (subTag.Name() == RegKeyElement)
            InstallRegKey(subTag, registry, path);
        else if (subTag.Name() == RegDataElement)
            InstallRegData(subTag, registry, path);
        else
            RaiseUnsupportedSubtag(subTag, tag);
    }
}

// A nested <regkey> before the value has closed the open key, and the key is opened again;
// while the values follow one another, their key stays open.
void TInstaller::InstallRegData(TXMLTag& tag, TRegistry& registry, const std::string& keyPath)
{
    if (!IsOpenKey(registry, keyPath)) {
        const LONG opened = registry.OpenKey(keyPath, true);
        if (opened != ERROR_SUCCESS)
            throw EInstallError(FormatText(SCantOpenRegKey, {keyPath}), static_cast<uint32_t>(opened));
    }
    const int32_t kind = tag.GetParamAsInt(TypeParam) & KindMask;
    const std::string valueName = tag.GetParam(NameParam);
    // A default that the user may have changed since: an existing value is the user's and stays.
    if (kind != KindUnknown && FlagIsOn(tag.GetParamAsInt(KeepExistingParam)) && HasValue(registry, valueName)) {
        Report(SKeepingValue, {valueName.empty() ? "(default)" : valueName});
        return;
    }
    switch (kind) {
    case KindUnknown:
        throw EInstallError(SUnknownRegDataType);
    case KindString:
    case KindExpandString: {
        std::string data = tag.Text();
        if (IsExpandAll(tag.GetParam(ExpMacrosParam)))
            data = PathMacros->ExpandMacrosInText(data);
        else if (FlagIsOn(tag.GetParamAsInt(ExpMacrosParam)))
            data = PathMacros->ExpandMacros(data);
        CheckValueWritten(kind == KindString ? registry.WriteString(valueName, data)
                                             : registry.WriteExpandString(valueName, data),
                          valueName);
        break;
    }
    case KindInteger:
        CheckValueWritten(registry.WriteInteger(valueName, StrToInt(tag.Text())), valueName);
        break;
    case KindBinary:
        WriteBinaryRegData(registry, valueName, tag.Text());
        break;
    default:
        break;  // kinds the engine does not know are passed over without a word
    }
}

// The text holds two-digit hexadecimal numbers separated by single blanks. Its length fixes
// the byte count; reading stops at the first empty token or once that many bytes are read.
void TInstaller::WriteBinaryRegData(TRegistry& registry, const std::string& valueName,
                                    const std::string& hexText)
{
    if (hexText.empty())
        throw EInstallError(SNoBinaryData);
    const size_t byteCount = (hexText.size() + 1) / 3;
    std::vector<uint8_t> bytes(byteCount);
    int position = 1;
    std::string token;
    ExtractToken(hexText, position, token, ' ');
    size_t count = 0;
    while (!token.empty() && count < byteCount) {
        if (token.size() != 2)
            throw EInstallError(SInvalidBinaryData);
        bytes[count] = static_cast<uint8_t>(StrToInt("$" + token));
        ++count;
        ExtractToken(hexText, position, token, ' ');
    }
    if (count != byteCount)
        throw EInstallError(SBinaryDataLength);
    CheckValueWritten(registry.WriteBinaryData(valueName, bytes.data(), static_cast<uint32_t>(byteCount)), valueName);
}

void TInstaller::UninstallRegRootKey(TXMLTag& tag)
{
    const int32_t rootKey = tag.GetParamAsInt(HKeyParam);
    CheckRegKeyNames(tag, "");
    TRegistry registry;
    registry.SetRootKey(rootKey);
    for (int i = 0; i < tag.SubTagCount(); ++i) {
        TXMLTag& subTag = tag.SubTag(i);
        if (subTag.Name() == RegKeyElement)
            UninstallRegKey(subTag, registry, false, "");
        else
            RaiseUnsupportedSubtag(subTag, tag);
    }
}

// Children go before their parent, siblings in document order; a key that is missing or
// cannot be deleted is passed over.
void TInstaller::UninstallRegKey(TXMLTag& tag, TRegistry& registry, bool inheritedDeletable,
                                 const std::string& parentPath)
{
    CheckRegKeyName(tag, parentPath);
    const std::string path = KeyPath(parentPath, tag);
    const bool deletable = inheritedDeletable || FlagIsOn(tag.GetParamAsInt(DeletableParam));
    OpenKeyCloser closer(registry);
    for (int i = 0; i < tag.SubTagCount(); ++i) {
        TXMLTag& subTag = tag.SubTag(i);
        if (subTag.Name() == RegKeyElement)
            UninstallRegKey(subTag, registry, deletable, path);
        else if (subTag.Name() != RegDataElement)  // values go with their key
            RaiseUnsupportedSubtag(subTag, tag);
    }
    if (deletable && KeepKey && KeepKey(registry.RootKey(), path)) {
        Report("Keeping registry key %s: the installed version uses it", {path});
    } else if (deletable) {
        if (IsClassesKey(registry.RootKey(), path))
            associationsChanged_ = true;
        DeleteRegKeyUnlessShared(registry, path);
    }
}
