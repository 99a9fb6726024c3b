#include "UPathMacros.h"

#include "Format.h"
#include "SystemFolders.h"

const char* const SInvalidMacro = "\"%s\" is not a valid macro";
const char* const SMacroLoopsBack = "\"%s\" leads back to itself";

const char* const TPathMacros::MacroNames[MacroCount] = {
    "[Install Path]", "[Program Files]", "[Windows]", "[System]"};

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
        result = ReplaceFirstIgnoringCase(result, MacroNames[index], MacroValues[index]);
    }
    return result;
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
