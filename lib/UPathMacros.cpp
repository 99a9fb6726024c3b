#include "UPathMacros.h"

#include <algorithm>

#include "Format.h"
#include "KnownFolders.h"
#include "SystemFolders.h"
#include "UMessages.h"

const char* const TPathMacros::MacroNames[MacroCount] = {
    "[Install Path]", "[Program Files]", "[Windows]", "[System]",
    "[Programs Menu]", "[Common Programs Menu]", "[Desktop]", "[AppData]", "[Local AppData]",
    "[ProgramData]", "[User Programs]"};

TPathMacros* PathMacros = nullptr;

namespace {
enum { InstallPathIndex = 0, ProgramFilesIndex = 1, WindowsIndex = 2, SystemIndex = 3 };

// Macro names and folders are compared folding only the ASCII letters a-z, whatever the locale.
std::string AsciiUpper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

size_t FindIgnoringCase(const std::string& text, const std::string& part)
{
    return AsciiUpper(text).find(AsciiUpper(part));
}

// Text with the first occurrence of part, found ignoring ASCII case, replaced by replacement.
std::string ReplaceFirstIgnoringCase(const std::string& text, const std::string& part,
                                     const std::string& replacement)
{
    const size_t found = FindIgnoringCase(text, part);
    if (found == std::string::npos) return text;
    return text.substr(0, found) + replacement + text.substr(found + part.size());
}
}

TPathMacros::TPathMacros()
{
    MacroValues[WindowsIndex] = WindowsFolder();
    MacroValues[SystemIndex] = SystemFolder();
    // Without a Windows folder there is no drive to put Program Files on; the value stays empty.
    if (!MacroValues[WindowsIndex].empty())
        MacroValues[ProgramFilesIndex] = MacroValues[WindowsIndex].substr(0, 1) + ":\\Program Files";
}

// In table order from FirstKnownFolder.
const TKnownFolder KnownFolders[TPathMacros::MacroCount - TPathMacros::FirstKnownFolder] = {
    TKnownFolder::Programs, TKnownFolder::CommonPrograms, TKnownFolder::Desktop, TKnownFolder::RoamingAppData,
    TKnownFolder::LocalAppData, TKnownFolder::ProgramData, TKnownFolder::UserProgramFiles};

void TPathMacros::ReadKnownFolders()
{
    for (int index = FirstKnownFolder; index < MacroCount; ++index)
        MacroValues[index] = KnownFolder(KnownFolders[index - FirstKnownFolder]);
}

std::string TPathMacros::ExpandMacros(const std::string& path) const
{
    std::string result = path;
    bool expanded[MacroCount] = {};
    for (std::string leading = LeadingMacro(result); !leading.empty(); leading = LeadingMacro(result)) {
        const int index = MacroIndex(leading);
        if (index < 0) throw EPathMacros(FormatText(SInvalidMacro, {leading}));
        // A macro met a second time came out of its own value, directly or through another
        // macro's, and would be met again after every round: the expansion would never end.
        if (expanded[index]) throw EPathMacros(FormatText(SMacroLoopsBack, {MacroNames[index]}));
        expanded[index] = true;
        // An empty value would make the path relative to the current folder.
        if (index >= FirstKnownFolder && MacroValues[index].empty())
            throw EPathMacros(FormatText(SMacroNoFolder, {MacroNames[index]}));
        result = ReplaceFirstIgnoringCase(result, MacroNames[index], MacroValues[index]);
    }
    return result;
}

std::string TPathMacros::ExpandMacrosInText(const std::string& text) const
{
    std::string result;
    size_t position = 0;
    while (position < text.size()) {
        const size_t open = text.find('[', position);
        if (open == std::string::npos) break;
        const size_t close = text.find(']', open);
        if (close == std::string::npos) break;
        const std::string candidate = text.substr(open, close - open + 1);
        result += text.substr(position, open - position);
        if (MacroIndex(candidate) >= 0) {
            result += ExpandMacros(candidate);
            position = close + 1;
        } else {
            // The "[" alone is passed over: a macro may still begin after it, as in "[[Windows]".
            result += '[';
            position = open + 1;
        }
    }
    return result + text.substr(std::min(position, text.size()));
}

void TPathMacros::SetInstallPath(const std::string& path)
{
    MacroValues[InstallPathIndex].clear();
    MacroValues[InstallPathIndex] = CompactPath(path);
}

std::string TPathMacros::CompactPath(const std::string& path) const
{
    size_t best = 0;
    int bestIndex = 0;
    for (int index = 0; index < MacroCount; ++index) {
        const std::string& value = MacroValues[index];
        if (!value.empty() && value.size() > best && FindIgnoringCase(path, value) != std::string::npos) {
            best = value.size();
            bestIndex = index;
        }
    }
    if (best == 0) return path;
    return ReplaceFirstIgnoringCase(path, MacroValues[bestIndex], MacroNames[bestIndex]);
}

bool TPathMacros::BeginsWithInstallPath(const std::string& path)
{
    return MacroIndex(LeadingMacro(path)) == InstallPathIndex;
}

std::string TPathMacros::LeadingMacro(const std::string& path)
{
    if (path.empty() || path[0] != '[') return std::string();
    const size_t close = path.find(']');
    return close == std::string::npos ? std::string() : path.substr(0, close + 1);
}

int TPathMacros::MacroIndex(const std::string& name)
{
    const std::string upper = AsciiUpper(name);
    for (int index = 0; index < MacroCount; ++index)
        if (upper == AsciiUpper(MacroNames[index])) return index;
    return -1;
}

void CreatePathMacros()
{
    if (!PathMacros) PathMacros = new TPathMacros;
}

void FreePathMacros()
{
    delete PathMacros;
    PathMacros = nullptr;
}
