/*
 * Checks a project against the script schema and returns findings with their lines, without
 * packing anything. RunOn loads the markup into a tree and hands it to TChecker, which first
 * judges the elements, parameters and texts one by one and then how elements depend on each other:
 * files packed twice, files needed but not packed, files used before they arrive or after they are
 * deleted. The later checks read what the earlier ones store in the checker, so their order
 * matters. The checker's and the loader's findings are then merged by line.
 */
#include "ProjectCheck.h"

#include <algorithm>
#include <map>

#include "FileBytes.h"
#include "Format.h"
#include "MemoryStream.h"
#include "PackageFormat.h"
#include "Path.h"
#include "ProductVersion.h"
#include "ProjectLoader.h"
#include "ProjectText.h"
#include "ScriptSchema.h"
#include "TextCompare.h"
#include "ToolMessages.h"
#include "USharedRegistryKeys.h"
#include "UXMLFile.h"

namespace {

using namespace ScriptSchema;

// Names fold as the engine folds them: ASCII letters only, whatever the locale.
std::string Lower(std::string text) { return AsciiLowerCase(std::move(text)); }

// Edits (insertions, deletions, replacements) from one name to the other, case ignored.
size_t EditDistance(const std::string& from, const std::string& to)
{
    const std::string a = Lower(from), b = Lower(to);
    // One row of the distance table is enough: after round i, row[j] is the distance from the
    // first i letters of a to the first j letters of b. At the start it is j, the insertions that
    // make b from nothing. "pth" against "path" ends with 1.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, because the next column needs it
            // as its diagonal.
            const size_t above = row[j];
            // The cheapest of dropping a letter of a, inserting a letter of b, or replacing one by
            // the other; equal letters cost nothing on the diagonal.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean X?" naming the nearest known name, when one is near enough to be a typing
// mistake; else the list of the known names.
std::string Hint(const std::string& name, const std::vector<std::string>& known, const char* open, const char* close)
{
    // For an empty list min_element returns the end, which the code below would dereference.
    if (known.empty()) return SNoneKnown;
    const auto nearest = std::min_element(known.begin(), known.end(), [&](const std::string& a, const std::string& b) {
        return EditDistance(name, a) < EditDistance(name, b);
    });
    // Near enough means two edits, or a third of the known name's length when that is more: 2 for
    // a name of four letters, 4 for one of twelve. Among equally near names the first in the list
    // is offered.
    if (EditDistance(name, *nearest) <= std::max<size_t>(2, nearest->size() / 3))
        return FormatText(SDidYouMean, {open + *nearest + close});
    std::string list;
    for (const std::string& candidate : known) list += (list.empty() ? "" : ", ") + (open + candidate + close);
    return FormatText(SKnownHere, {list});
}

std::string Decimal(long long value) { return std::to_string(value); }

// "a, b and c": the items with commas, the last two joined by lastSeparator.
std::string Listed(const std::vector<std::string>& items, const char* lastSeparator)
{
    std::string text;
    // The first item is tested before the last, so a single item stands alone. The items 0, 1 and
    // 2 with " or " give "0, 1 or 2".
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? lastSeparator : ", ") + items[i];
    return text;
}

// "HKEY_CLASSES_ROOT (HKCR), ... or HKEY_CURRENT_CONFIG (HKCC)"
std::string RootKeyList()
{
    std::vector<std::string> keys;
    for (const TRootKey& key : RootKeys) keys.push_back(std::string(key.Name) + " (" + key.ShortName + ")");
    return Listed(keys, " or ");
}

// "1 (string), 2 (expandable string), 3 (integer) or 4 (binary)"
std::string ValueTypeList()
{
    std::vector<std::string> types;
    for (const TValueType& type : ValueTypes) types.push_back(Decimal(type.Code) + " (" + type.Name + ")");
    return Listed(types, " or ");
}

// "1 string, 2 expandable string, 3 integer, 4 binary"
std::string ValueTypeCodes()
{
    std::vector<std::string> types;
    for (const TValueType& type : ValueTypes) types.push_back(Decimal(type.Code) + " " + type.Name);
    return Listed(types, ", ");
}

bool IsValueType(int32_t code)
{
    for (const TValueType& type : ValueTypes)
        if (type.Code == code) return true;
    return false;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    // A text of blanks only has no first character to keep, and substr would throw for a start of
    // npos.
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A path as Windows would compare it: case and slashes folded, repeated separators and a
// trailing one dropped, and blanks at the ends dropped (Windows ignores trailing ones, and a
// text followed by subtags carries the line break after it as blanks).
std::string TargetKey(const std::string& path)
{
    // " C:/App//Bin/ " becomes "c:\app\bin". Two paths are the same target when their keys are
    // equal, so a path has to pass through here before it is compared with a key.
    std::string key;
    for (char c : Lower(Trimmed(path))) {
        if (c == '/') c = '\\';
        if (c == '\\' && !key.empty() && key.back() == '\\') continue;
        key += c;
    }
    while (!key.empty() && key.back() == '\\') key.pop_back();
    return key;
}

// The folder and the name with one separator between them, for messages.
std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
    return folder + "\\" + name;
}

std::string ParentKey(const std::string& key)
{
    // "c:\app\a.txt" gives "c:\app"; a key without a separator has no parent and gives an empty
    // text.
    const size_t separator = key.rfind('\\');
    return separator == std::string::npos ? std::string() : key.substr(0, separator);
}


bool TryInteger(const std::string& text, int32_t& value)
{
    // The value is assigned only when the conversion succeeds. Callers rely on this: they set a
    // default, mostly 0, and still have it after a failure.
    try {
        value = StrToInt(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

// The parameter's value as an integer; 0 when it is absent or no integer (reported elsewhere).
int32_t IntegerOrZero(const TXMLTag& tag, const char* name)
{
    int32_t value = 0;
    const std::string text = tag.GetParam(name);
    return !text.empty() && TryInteger(text, value) ? value : 0;
}

bool IsHexPairs(const std::string& text)
{
    // Pairs with one blank between them take 3n - 1 characters, so "01 ff" has 5, and 5 + 1
    // divides by 3. This also refuses a blank at the end and an empty text.
    if (text.empty() || (text.size() + 1) % 3 != 0) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // Positions 2, 5, 8 and so on must hold the blank, the others a hex digit; "01-ff" fails
        // at position 2.
        if (i % 3 == 2 ? c != ' ' : !hex) return false;
    }
    return true;
}

// A packaged file: where it goes and which element and group put it there.
struct TTarget {
    // Made by TargetKey, so that a plain comparison of texts finds the same file in any spelling.
    std::string Key;
    const TXMLTag* File;
    int GroupIndex;  // position of the group among the root's subtags
};

// A file an element needs, and in which run.
struct TNeed {
    std::string What;  // "COM plug-in", "server", ...
    std::string Path;  // as written
    // Decides which order CheckNeed tests: at install the file must have arrived already, at
    // uninstall it must not be gone yet.
    bool AtUninstall;
};

// Holds the state of one pass over one tree. Check moves the findings out but leaves targets_ and
// uninstallerWanted_ as they are, so a new tree needs a new checker. The targets point into the
// tree, which has to outlive them.
class TChecker {
public:
    TChecker(std::string fileName, std::filesystem::path baseFolder)
        : fileName_(std::move(fileName)), baseFolder_(std::move(baseFolder)) {}

    std::vector<TFinding> Check(const TXMLTag& root)
    {
        // The elements come first because CheckRoot may take back a warning that this walk has
        // reported.
        CheckElement(root, nullptr);
        CheckRoot(root);
        if (IsFlagOn(root.GetParam(ScriptSchema::PerUserParam))) CheckPerUser(root);
        // Needs uninstallerWanted_ from CheckRoot, and fills targets_ for CheckNeeds.
        CollectTargets(root);
        CheckNeeds(root);
        CheckSharedKeys(root);
        CheckFolderOrder(root);
        // The checks run one after another over the whole tree, so their findings are out of line
        // order. A stable sort keeps those of one line in the order they were reported.
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const TFinding& a, const TFinding& b) { return a.Line < b.Line; });
        return std::move(findings_);
    }

private:
    void Report(TSeverity severity, const TXMLTag& tag, const std::string& message)
    {
        findings_.push_back({severity, fileName_, tag.Line(), tag.Name(), message});
    }
    void Error(const TXMLTag& tag, const std::string& message) { Report(TSeverity::Error, tag, message); }
    void Warning(const TXMLTag& tag, const std::string& message) { Report(TSeverity::Warning, tag, message); }

    // --- Elements and parameters -------------------------------------------------------------

    void CheckElement(const TXMLTag& tag, const TElement* parent)
    {
        // The parent is null for the root, whose place is therefore not tested. For the levels
        // below, the parent's table entry is passed down with the recursion.
        const TElement* element = FindElement(tag.Name().c_str());
        if (parent != nullptr && !MayStandIn(tag.Name().c_str(), parent->Name)) {
            ReportStranger(tag, *parent, element);
            return;  // the engine stops here: what is inside does not matter any more
        }
        if (element == nullptr) return;
        for (int i = 0; i < tag.ParamCount(); ++i) CheckParam(tag, *element, tag.ParamName(i), tag.ParamValue(i));
        CheckElementContent(tag, *element);
        // One warning at the first subtag stands for all of them, and their contents are not
        // checked.
        if (!TakesSubtags(element->Name) && tag.SubTagCount() > 0) {
            Warning(tag.SubTag(0), FormatText(SSubtagsIgnored, {tag.Name()}));
            return;
        }
        for (int i = 0; i < tag.SubTagCount(); ++i) CheckElement(tag.SubTag(i), element);
    }

    // The first element that it may stand in.
    static std::string FirstParent(const TElement& element)
    {
        // Parents lists names separated by blanks. With a single name find gives npos, and substr
        // then takes the whole text.
        const std::string parents = element.Parents;
        return parents.substr(0, parents.find(' '));
    }

    void ReportStranger(const TXMLTag& tag, const TElement& parent, const TElement* element)
    {
        // A name the schema knows elsewhere is reported with a place where it belongs. An unknown
        // name, or an element that has no parent at all, gets a hint drawn from the elements this
        // parent takes.
        if (element != nullptr && *element->Parents != '\0') {
            Error(tag, FormatText(SMisplacedElement, {parent.Name, FirstParent(*element)}));
            return;
        }
        std::vector<std::string> known;
        for (const TElement& candidate : Elements)
            if (HasWord(candidate.Parents, parent.Name)) known.push_back(candidate.Name);
        Error(tag, FormatText(SUnknownElement, {parent.Name, Hint(tag.Name(), known, "<", ">")}));
    }

    void CheckParam(const TXMLTag& tag, const TElement& element, const std::string& name, const std::string& value)
    {
        // The name is folded before the lookup, so its case does not matter; the messages show it
        // as it was written.
        const TParam* param = FindParam(element, Lower(name).c_str());
        if (param == nullptr) {
            std::vector<std::string> known;
            for (const TParam& candidate : element.Params) known.push_back(candidate.Name);
            Error(tag, FormatText(SUnknownParam, {name, Hint(name, known, "\"", "\"")}));
            return;
        }
        // The kinds that hold text are dealt with inside the switch and return. Those that leave
        // it must be integers, which the code below tests before CheckNumber looks at the range.
        switch (param->Kind) {
        case TParamKind::String:
        case TParamKind::ProjectOnly: return;
        case TParamKind::DisplayVersion:
            if (!ProductVersion::IsValid(value)) Error(tag, FormatText(SDisplayVersionNotDotted, {value}));
            return;
        case TParamKind::Path: CheckMacro(tag, name, value); return;
        case TParamKind::BuilderFilled: Warning(tag, FormatText(SBuilderFills, {name})); return;
        case TParamKind::MacroFlag:
            // This kind takes either a word, in any case, or a number; the word ends the check and
            // anything else goes on to the number test.
            if (Lower(value) == ExpandAllMacros) return;
            break;
        default: break;
        }
        int32_t number = 0;
        if (!TryInteger(value, number)) {
            // The loader has already replaced the root key names it knows, so a text that is still
            // no number here is an unknown name, and the message lists the valid ones.
            if (param->Kind == TParamKind::RootKey) Error(tag, FormatText(SUnknownRootKey, {value, RootKeyList()}));
            else Error(tag, FormatText(param->Kind == TParamKind::MacroFlag ? SNotMacroChoice : SNotIntegerParam, {name, value}));
            return;
        }
        CheckNumber(tag, *param, name, number);
    }

    void CheckNumber(const TXMLTag& tag, const TParam& param, const std::string& name, int32_t number)
    {
        // Flags and choices are judged by the low byte: 257 is treated as 1 and gets a warning
        // that says so.
        const int lowBits = number & 0xFF;
        const int32_t valueType = number & ValueTypeMask;
        switch (param.Kind) {
        case TParamKind::Version:
            if (number < MinVersion || number > MaxVersion)
                Error(tag, FormatText(SVersionRange, {Decimal(number), Decimal(MinVersion), Decimal(MaxVersion)}));
            return;
        case TParamKind::RootKey:
            if (RootKeyName(number) == nullptr) Error(tag, FormatText(SUnknownRootKey, {Decimal(number), RootKeyList()}));
            return;
        case TParamKind::ValueType:
            // Three outcomes after masking: no type bits at all is an error, a type the table
            // lacks is an error too, and a known type with further bits set is only a warning that
            // names the type left over.
            if (valueType == 0) Error(tag, FormatText(SBadValueType, {Decimal(number), ValueTypeList()}));
            else if (!IsValueType(valueType))
                Error(tag, FormatText(SIgnoredValueType, {Decimal(number), ValueTypeList()}));
            else if (number != valueType)
                Warning(tag, FormatText(SLowSevenBitsOnly, {Decimal(number), Decimal(valueType)}));
            return;
        case TParamKind::Flag:
        case TParamKind::MacroFlag:
        case TParamKind::Choice:
            if (number != lowBits) Warning(tag, FormatText(SLowBitsOnly, {name, Decimal(number), Decimal(lowBits)}));
            if (param.Kind == TParamKind::Choice) CheckChoice(tag, param, name, lowBits);
            return;
        // The whole number is compared here, so 257 does not pass for 1 as it does for Choice.
        case TParamKind::WholeChoice: CheckChoice(tag, param, name, number); return;
        default: return;
        }
    }

    void CheckChoice(const TXMLTag& tag, const TParam& param, const std::string& name, int32_t value)
    {
        if (IsOneOf(param.Choices, value)) return;
        std::vector<std::string> choices;
        // The allowed values are found by trying 0 to 31, only for the text of the message. A
        // choice of 32 or more would be accepted above but not listed here.
        for (int32_t choice = 0; choice < 32; ++choice)
            if (IsOneOf(param.Choices, choice)) choices.push_back(Decimal(choice));
        // The schema decides how bad another value is: an error, or a warning that tells what the
        // value is taken to mean.
        if (param.OtherIsError) Error(tag, FormatText(SBadChoice, {name, Decimal(value), Listed(choices, " or ")}));
        else Warning(tag, FormatText(SIgnoredChoice, {name, Decimal(value), param.OtherMeans}));
    }

    void CheckMacro(const TXMLTag& tag, const std::string& what, const std::string& path)
    {
        // Runs before the early returns below, because a macro in the wrong place usually sits in
        // a value that does not begin with a bracket.
        CheckMacroPlace(tag, what, path);
        if (path.empty() || path[0] != '[') return;
        const size_t close = path.find(']');
        if (close == std::string::npos) return;  // no macro at all: the text is used as it is
        // The brackets belong to the name: "[windows]\fonts" is looked up as "[windows]".
        const std::string macro = path.substr(0, close + 1);
        for (const char* known : Macros)
            if (Lower(macro) == Lower(known)) return;
        Error(tag, FormatText(SUnknownMacro, {what, macro, Listed({std::begin(Macros), std::end(Macros)}, " and ")}));
    }

    // A known macro anywhere but at the start stays text, so the value names a folder that
    // exists nowhere.
    void CheckMacroPlace(const TXMLTag& tag, const std::string& what, const std::string& value)
    {
        const std::string lower = Lower(value);
        for (const char* known : Macros) {
            // The search starts at the second character, so a macro at the very start is not found
            // here. For an empty value the start lies past the end, and find simply gives npos.
            const size_t at = lower.find(Lower(known), 1);
            if (at != std::string::npos) {
                // Cut from the original value, so that the message shows the macro as written; the
                // position is valid there because folding ASCII letters keeps the length.
                const std::string macro = value.substr(at, std::char_traits<char>::length(known));
                Error(tag, FormatText(SMacroNotAtStart, {what == "text" ? STheText : "\"" + what + "\"", macro}));
                return;
            }
        }
    }

    void RequireParam(const TXMLTag& tag, const char* name, const std::string& why)
    {
        if (tag.GetParam(name).empty()) Error(tag, FormatText(SMissingParam, {name, why}));
    }

    void RequireText(const TXMLTag& tag, const char* what)
    {
        if (Trimmed(tag.Text()).empty()) Error(tag, FormatText(SMissingText, {what}));
    }

    // What each element needs beyond its parameters' kinds: its required parameters and text,
    // a macro in a path text, and what its element alone asks for.
    void CheckElementContent(const TXMLTag& tag, const TElement& element)
    {
        // MissingMeans is null for a parameter that may be left out; otherwise it tells what its
        // absence leads to, and the message quotes it.
        for (const TParam& param : element.Params)
            if (param.MissingMeans != nullptr) RequireParam(tag, param.Name, param.MissingMeans);
        if (element.MissingText != nullptr) RequireText(tag, element.MissingText);
        // The engine trims a list entry before it looks for a macro; the other texts stand as written.
        if (element.Text == TTextKind::Path)
            CheckMacro(tag, "text", SameName(element.Name, EnvListElement) ? Trimmed(tag.Text()) : tag.Text());
        if (SameName(element.Name, GroupElement)) {
            CheckFullPath(tag, SGroupFolderNamed, tag.GetParam(PathParam));
            CheckWideDeletion(tag);
            // A group with "source" has lost all three by now: what is left had no folder to act on.
            for (const char* pattern : {IncludeParam, ExcludeParam})
                if (!tag.GetParam(pattern).empty()) Warning(tag, FormatText(SPatternWithoutSource, {pattern}));
        } else if (SameName(element.Name, FileElement)) {
            CheckFileName(tag);
            CheckSource(tag);
        } else if (SameName(element.Name, RunElement)) {
            // The install refuses a program that is not a full path; the uninstall only warns
            // and goes on, and a program that runs in neither run is never looked at.
            const int32_t runs = IntegerOrZero(tag, UninstallParam) & 0xFF;
            // The folder and the name are judged together: a path "C:\App" with the text
            // "setup.exe" is tested as "C:\App\setup.exe", while the text alone would not be full.
            const std::string program = JoinPath(tag.GetParam(PathParam), Trimmed(tag.Text()));
            // Without a text the joined path would be the folder alone, which could pass as full;
            // the missing program is already reported.
            if (!Trimmed(tag.Text()).empty() && (runs == 0 || runs == 1))
                CheckFullPath(tag, SProgramNamed, program, runs == 0 ? TSeverity::Error : TSeverity::Warning);
        } else if (SameName(element.Name, ComSvrElement)) {
            CheckFullPath(tag, SComServerNamed, Trimmed(tag.Text()));
        } else if (SameName(element.Name, LicenseElement)) {
            CheckFullPath(tag, SLicencePlugInNamed, tag.GetParam(DllParam));
            CheckFullPath(tag, SLicenceTextNamed, Trimmed(tag.Text()));
        }
        if (SameName(element.Name, RegDataElement)) CheckValueData(tag);
    }

    // A path the engine expands: a macro at its start makes it full (the installation folder
    // is refused unless it is one); otherwise it must be full as written.
    void CheckFullPath(const TXMLTag& tag, const char* what, const std::string& path,
                       TSeverity severity = TSeverity::Error)
    {
        if (path.empty()) return;  // reported as missing
        // A path that is not full carries the variable as a hint in its own message, so one
        // mistake gives one finding. The separate warning below is for a path that is full and
        // still contains something like %NAME%.
        const std::string variable = EnvironmentVariable(path);
        if (!BeginsWithMacro(path) && !IsFullPath(path)) {
            Report(severity, tag, FormatText(severity == TSeverity::Error ? SPathNotFull : SPathNotFullSkipped, {what, path, variable.empty() ? "" : FormatText(SVariableHint, {variable})}));
            return;
        }
        if (!variable.empty()) Warning(tag, FormatText(SVariableInPath, {what, path, variable}));
    }

    static bool BeginsWithMacro(const std::string& path)
    {
        // Any closed bracket at the start counts, known macro or not; "[app" without its end does
        // not and has to be full as written.
        const size_t close = path.find(']');
        return !path.empty() && path[0] == '[' && close != std::string::npos;
    }

    // The first %NAME% in the text, empty when there is none.
    static std::string EnvironmentVariable(const std::string& text)
    {
        const size_t open = text.find('%');
        if (open == std::string::npos) return std::string();
        const size_t close = text.find('%', open + 1);
        // A lone percent sign, as in "100%", and an empty pair, "%%", are no variable.
        if (close == std::string::npos || close == open + 1) return std::string();
        return text.substr(open, close - open + 1);
    }

    void CheckFileName(const TXMLTag& file)
    {
        // The folder comes from the group, so the name must not lead to another one: "sub\a.txt"
        // is refused for its separator, and ".." for consisting of nothing but dots and blanks. A
        // name of blanks only is left to the check for missing text.
        const std::string& name = file.Text();
        if (name.find_first_of("\\/") != std::string::npos)
            Error(file, FormatText(SFolderInName, {name}));
        else if (name.find_first_not_of(". ") == std::string::npos && !Trimmed(name).empty())
            Error(file, FormatText(SNameLeavesFolder, {name}));
    }

    void CheckWideDeletion(const TXMLTag& group)
    {
        const std::string path = group.GetParam(PathParam);
        if (path.empty() || !IsRefusedForWideDeletion(path)) return;
        // The two modes are judged separately, an absent one as 0, so one group can get two
        // warnings.
        for (const char* mode : {FileDeletionParam, DirDeletionParam}) {
            int32_t value = 0;
            if (TryInteger(group.GetParam(mode).empty() ? "0" : group.GetParam(mode), value) && (value & 0xFF) == DeleteAllFiles)
                Warning(group, FormatText(SWideDeletion, {mode, path}));
        }
    }

    // What the engine will refuse, as far as the project tells: the folders the macros stand
    // for, roots, and the system's and the profiles' usual folders. The target machine's own
    // known folders are refused too, but only the engine sees them.
    static bool IsRefusedForWideDeletion(const std::string& path)
    {
        std::string key = TargetKey(path);
        // TargetKey has dropped a trailing separator, so a path that ends in "\." escapes the
        // search for "\.\" and needs the test of its last two characters.
        if (key.find("\\..") != std::string::npos || key.find("\\.\\") != std::string::npos ||
            (key.size() >= 2 && key.compare(key.size() - 2, 2, "\\.") == 0))
            return true;  // resolved by the system, not worth guessing
        for (const char* macro : {"[program files]", "[windows]", "[system]"}) {
            const std::string prefix = macro;
            if (key.rfind(prefix, 0) != 0) continue;
            // What follows the macro decides, and the answer is final for this path:
            // "[windows]\temp" is refused, "[windows]\myapp" is not, and "[system]" is refused
            // only by itself.
            const std::string rest = key.substr(prefix.size());
            return rest.empty() || (prefix == "[program files]" && rest == "\\common files") ||
                   (prefix == "[windows]" && (rest == "\\temp" || rest == "\\fonts" || rest == "\\system32"));
        }
        // "C:\" arrives here as "c:", since TargetKey drops the trailing separator.
        if (key.size() <= 3 && key.size() >= 2 && key[1] == ':') return true;  // a drive
        // The first three characters are the drive, the colon and the separator; the lists of
        // folders hold what comes after them, so any drive letter matches.
        if (key.size() > 3 && key[1] == ':') return IsUsualSystemFolder(key.substr(3));
        if (key.rfind("\\\\", 0) == 0) return std::count(key.begin() + 2, key.end(), '\\') <= 1;  // a share
        return false;
    }

    // Below a drive root, in lower case.
    static bool IsUsualSystemFolder(const std::string& rest)
    {
        static const char* const fixed[] = {"windows", "program files", "program files (x86)", "programdata",
                                             "users", "users\\public", "users\\default"};
        // The match is exact: "windows" is refused, while "windows\myapp" passes this list.
        for (const char* folder : fixed)
            if (rest == folder) return true;
        // A profile and its usual folders: users\<name>[\<folder>].
        if (rest.rfind("users\\", 0) != 0) return false;
        // Drops "users\": from "users\guest\documents" it leaves "guest\documents", which the
        // separator then splits into the profile and the folder below it.
        const std::string profile = rest.substr(6);
        const size_t separator = profile.find('\\');
        // Nothing after the profile's name means the whole profile, which is refused whatever it
        // is called.
        if (separator == std::string::npos) return true;
        static const char* const inProfile[] = {
            "appdata", "appdata\\roaming", "appdata\\local", "appdata\\locallow", "desktop", "documents",
            "downloads", "music", "pictures", "videos", "favorites", "links", "saved games", "contacts", "searches"};
        const std::string below = profile.substr(separator + 1);
        for (const char* folder : inProfile)
            if (below == folder) return true;
        return false;
    }

    void CheckSharedKeys(const TXMLTag& root)
    {
        for (int i = 0; i < root.SubTagCount(); ++i) {
            const TXMLTag& rootKey = root.SubTag(i);
            if (rootKey.Name() != RegRootKeyElement) continue;
            int32_t hkey = 0;
            // Without a number there is no root to look the keys up in, so this part of the tree
            // is passed over.
            if (!TryInteger(rootKey.GetParam(HKeyParam), hkey)) continue;
            for (int k = 0; k < rootKey.SubTagCount(); ++k) CheckSharedKey(rootKey.SubTag(k), hkey, "", false);
        }
    }

    void CheckSharedKey(const TXMLTag& key, int32_t hkey, const std::string& parentPath, bool inheritedDeletable)
    {
        if (key.Name() != RegKeyElement) return;
        // The path grows by one name with each level and begins with a separator, because the
        // first parent is empty: "Software" with "Classes" inside it gives "\Software\Classes".
        const std::string path = parentPath + "\\" + key.GetParam(NameParam);
        int32_t flag = 0;
        // Once a key is deletable, the keys inside it count as deletable too, whatever their own
        // flag says. A shared key below a deletable parent is therefore reported even when its own
        // flag is off.
        const bool deletable =
            inheritedDeletable || (TryInteger(key.GetParam(DeletableParam).empty() ? "0" : key.GetParam(DeletableParam), flag) &&
                                   (flag & 0xFF) != 0);
        if (deletable && IsSharedRegistryKey(path, hkey)) Warning(key, FormatText(SSharedKey, {path}));
        for (int i = 0; i < key.SubTagCount(); ++i) CheckSharedKey(key.SubTag(i), hkey, path, deletable);
    }

    // At uninstall the groups run in document order: a group whose folder lies inside the
    // folder of an earlier group that removes its folder only when empty leaves that folder
    // full when its turn comes.
    void CheckFolderOrder(const TXMLTag& root)
    {
        for (int g = 0; g < root.SubTagCount(); ++g) {
            const TXMLTag& parent = root.SubTag(g);
            if (parent.Name() != GroupElement || DeletionMode(parent, DirDeletionParam) != RemoveEmptyFolder) continue;
            const std::string folder = TargetKey(parent.GetParam(PathParam));
            // With an empty folder the prefix tested below would be a bare separator, which says
            // nothing about one folder lying inside another.
            if (folder.empty()) continue;
            // Only later groups are compared: those before the parent have had their turn when its
            // folder is tried.
            for (int h = g + 1; h < root.SubTagCount(); ++h) {
                const TXMLTag& child = root.SubTag(h);
                if (child.Name() != GroupElement) continue;
                const int fileMode = DeletionMode(child, FileDeletionParam), folderMode = DeletionMode(child, DirDeletionParam);
                // A child that deletes nothing at uninstall leaves its files in whatever order the
                // groups run, so moving it would not help and no warning is given.
                const bool deletes = fileMode == DeleteListedFiles || fileMode == DeleteAllFiles ||
                                     folderMode == RemoveEmptyFolder || folderMode == RemoveFolderTree;
                const std::string inner = TargetKey(child.GetParam(PathParam));
                // The separator after the folder keeps "c:\app2" from passing as a part of
                // "c:\app". A path with ".." in it may lead out of the folder again, so it is left
                // alone.
                if (deletes && inner.rfind(folder + "\\", 0) == 0 && inner.find("\\..") == std::string::npos)
                    Warning(child, FormatText(SStaysAtUninstall, {Decimal(parent.Line()), parent.GetParam(PathParam)}));
            }
        }
    }

    static int DeletionMode(const TXMLTag& group, const char* name)
    {
        int32_t value = 0;
        TryInteger(group.GetParam(name).empty() ? "0" : group.GetParam(name), value);
        return value & 0xFF;
    }

    void CheckValueData(const TXMLTag& tag)
    {
        const std::string type = tag.GetParam(TypeParam);
        int32_t kind = 0;
        // The type decides how the data is read, so without it the text cannot be judged and the
        // check ends here.
        if (type.empty()) {
            Error(tag, FormatText(SMissingParam, {TypeParam, FormatText(STypeMissingMeans, {ValueTypeCodes()})}));
            return;
        }
        if (!TryInteger(type, kind)) return;  // reported with the parameters
        // Macros are looked at only in the two string types, and only when the element asks for
        // their expansion; otherwise a bracket at the start is ordinary text.
        if (((kind & ValueTypeMask) == StringValue || (kind & ValueTypeMask) == ExpandStringValue) &&
            (IntegerOrZero(tag, ExpMacrosParam) & 0xFF) != 0)
            CheckMacro(tag, "text", tag.Text());
        // Integer data must convert as a whole and binary data must be hex pairs such as "01 ff";
        // a string may hold anything.
        int32_t number = 0;
        if ((kind & ValueTypeMask) == IntegerValue && !TryInteger(tag.Text(), number))
            Error(tag, FormatText(SBadIntegerData, {tag.Text()}));
        if ((kind & ValueTypeMask) == BinaryValue && !IsHexPairs(tag.Text())) Error(tag, SBadBinaryData);
    }

    void CheckSource(const TXMLTag& file)
    {
        // The source is chosen as the builder chooses it, with the parameter before the text, so
        // that the file tested here is the one that would be packed.
        std::string name = file.GetParam(ScriptSchema::SourceParam);
        if (name.empty()) name = file.Text();
        if (name.empty()) return;  // reported as a missing name
        const std::filesystem::path source = ResolveSource(baseFolder_, name);
        std::error_code error;
        // With the error code a missing or unreachable file does not throw; it gives a status for
        // which exists is false. Something that does exist but is a folder gets its own message.
        const std::filesystem::file_status status = std::filesystem::status(source, error);
        if (!std::filesystem::exists(status)) Error(file, FormatText(SSourceFileMissing, {source.string()}));
        else if (!std::filesystem::is_regular_file(status)) Error(file, FormatText(SSourceNotFile, {source.string()}));
    }

    // --- The root ----------------------------------------------------------------------------

    void CheckRoot(const TXMLTag& root)
    {
        if (root.GetParam(VersionParam).empty()) Warning(root, FormatText(SVersionMissing, {Decimal(MaxVersion)}));
        // The demands below concern the uninstall only, so a package whose flag has a low byte of
        // 0 needs neither an id nor an uninstaller.
        if ((IntegerOrZero(root, UninstallParam) & 0xFF) == 0) return;
        RequireParam(root, IdParam, SIdMeans);
        if (root.GetParam(IdParam).find('\\') != std::string::npos) Error(root, SIdBackslash);
        if ((IntegerOrZero(root, InstPathEditParam) & 0xFF) > 2) {
            // The error says more than the warning about the value's kind, which it replaces.
            findings_.erase(std::remove_if(findings_.begin(), findings_.end(), [&](const TFinding& finding) {
                // The warning is recognised by its line and by the start of its text, so a message
                // for this parameter that no longer begins with the quoted name would stay beside
                // the error.
                return finding.Severity == TSeverity::Warning && finding.Line == root.Line() &&
                       finding.Message.rfind("\"instpathedit\"", 0) == 0;
            }), findings_.end());
            Error(root, FormatText(SNoFolderChosen, {root.GetParam(InstPathEditParam)}));
        }
        RequireParam(root, NameParam, SNameMeans);
        // CollectTargets reads this once it has seen the packed files, and reports the uninstaller
        // if it is not among them.
        uninstallerWanted_ = true;
    }

    // --- Packages for one user ----------------------------------------------------------------

    static bool IsFlagOn(const std::string& value)
    {
        int32_t number = 0;
        // Absent, unreadable and 256 are all off; 1 and 257 are on, because only the low byte
        // counts.
        return !value.empty() && TryInteger(value, number) && (number & 0xFF) != 0;
    }

    // The root key as a number, also when the project names it (HKLM, HKEY_LOCAL_MACHINE).
    static int32_t RootKeyOf(const std::string& value)
    {
        int32_t number = 0;
        if (TryInteger(value, number)) return number;
        const std::string name = Lower(Trimmed(value));
        for (const TRootKey& key : RootKeys)
            if (name == Lower(key.Name) || name == Lower(key.ShortName)) return key.Handle;
        // 0 means that no root key was recognised.
        return 0;
    }

    // Folders that only administrators may write to.
    static bool IsMachineFolder(const std::string& path)
    {
        const std::string lower = Lower(Trimmed(path));
        // The macro has to stand at the start, where the engine expands it; what follows it does
        // not matter, since everything below these folders needs the same rights.
        for (const char* macro : {ProgramFilesMacro, WindowsMacro, SystemMacro, CommonProgramsMenuMacro})
            if (lower.rfind(Lower(macro), 0) == 0) return true;
        // Position 1 is right after the drive letter, so any drive matches. The test covers the
        // beginning only, and so takes in "C:\Program Files (x86)" and the folders below.
        return lower.find(":\\program files") == 1 || lower.find(":\\windows") == 1;
    }

    void RefuseMachineFolder(const TXMLTag& tag, const char* param, const std::string& path)
    {
        if (IsMachineFolder(path))
            Error(tag, FormatText(SPerUserNeedsAdmin, {"\"" + std::string(param) + "\" " + Trimmed(path)}));
    }

    // What a package without administrator rights cannot do.
    void CheckPerUser(const TXMLTag& root)
    {
        RefuseMachineFolder(root, InstPathParam, root.GetParam(InstPathParam));
        // Looks at the root's direct subtags, where the elements that need rights stand. A root
        // key is refused as a whole, so the keys inside it need no look.
        for (int i = 0; i < root.SubTagCount(); ++i) {
            const TXMLTag& element = root.SubTag(i);
            const std::string& name = element.Name();
            if (name == GroupElement) {
                RefuseMachineFolder(element, PathParam, element.GetParam(PathParam));
            } else if (name == ShortcutElement) {
                RefuseMachineFolder(element, PathParam, element.GetParam(PathParam));
            } else if (name == RegRootKeyElement) {
                const int32_t hkey = RootKeyOf(element.GetParam(HKeyParam));
                if (hkey == HKeyLocalMachine)
                    Error(element, FormatText(SPerUserNeedsAdmin, {SMachineRootKey}));
                else if (hkey == HKeyClassesRoot)
                    Error(element, FormatText(SPerUserNeedsAdmin, {SClassesRootKey}));
            } else if (name == ComSvrElement) {
                // Registering a COM server is refused whatever its parameters say; an environment
                // list below is refused only when its machine flag is on.
                Error(element, FormatText(SPerUserNeedsAdmin, {SMachineComServer}));
            } else if (name == EnvListElement && IsFlagOn(element.GetParam(MachineParam))) {
                Error(element, FormatText(SPerUserNeedsAdmin, {SSystemVariable}));
            }
        }
    }

    // --- Packaged files ----------------------------------------------------------------------

    void CollectTargets(const TXMLTag& root)
    {
        std::map<std::string, const TXMLTag*> seen;
        bool uninstallerPacked = false;
        for (int g = 0; g < root.SubTagCount(); ++g) {
            const TXMLTag& group = root.SubTag(g);
            if (group.Name() != GroupElement) continue;
            const std::string folder = TargetKey(group.GetParam(PathParam));
            for (int f = 0; f < group.SubTagCount(); ++f) {
                const TXMLTag& file = group.SubTag(f);
                if (file.Name() != FileElement || file.Text().empty()) continue;
                // The key is made from the joined path, so "Bin/" with "A.txt" and "bin" with
                // "a.txt" collide as "bin\a.txt", also when they stand in different groups.
                const std::string key = TargetKey(folder + "\\" + file.Text());
                const auto earlier = seen.find(key);
                if (earlier != seen.end())
                    Error(file, FormatText(SSameTarget, {JoinPath(group.GetParam(PathParam), file.Text()),
                                                          Decimal(earlier->second->Line())}));
                else
                    seen.emplace(key, &file);
                // A duplicate is recorded as well, but FindTarget returns the first match, so the
                // order checks go by the earlier element.
                targets_.push_back({key, &file, g});
                // Compared as keys, so the case and the slashes the project uses for the
                // installation folder and the uninstaller do not matter.
                if (key == TargetKey(std::string(InstallPathMacro) + "\\" + UninstallerFileName)) uninstallerPacked = true;
            }
        }
        if (uninstallerWanted_ && !uninstallerPacked) Error(root, SNoUninstaller);
    }

    const TTarget* FindTarget(const std::string& path) const
    {
        const std::string key = TargetKey(path);
        for (const TTarget& target : targets_)
            if (target.Key == key) return &target;
        return nullptr;
    }

    // --- What elements need, and when --------------------------------------------------------

    void CheckNeeds(const TXMLTag& root)
    {
        for (int i = 0; i < root.SubTagCount(); ++i) {
            const TXMLTag& element = root.SubTag(i);
            for (const TNeed& need : Needs(element)) CheckNeed(root, i, element, need);
        }
    }

    static std::vector<TNeed> Needs(const TXMLTag& element)
    {
        int32_t uninstall = 0;
        const std::string uninstallText = element.GetParam(UninstallParam);
        // A value that is no integer gives no needs, because it does not tell in which run the
        // element acts.
        if (!TryInteger(uninstallText.empty() ? "0" : uninstallText, uninstall)) return {};
        const std::string& name = element.Name();
        // The whole number is compared here, so 256 needs nothing, while for a program below the
        // low byte counts and 256 means the install run.
        if (name == ComSvrElement && (uninstall == 0 || uninstall == 1)) {
            const std::string plugIn = std::string(InstallPathMacro) + "\\" + ComPluginFileName;
            return {{SComPlugInNamed, plugIn, uninstall == 1}, {SComServerNamed, element.Text(), uninstall == 1}};
        }
        // The licence is shown by the install alone, so both of its files have to be in place by
        // then.
        if (name == LicenseElement)
            return {{SLicencePlugInNamed, element.GetParam(DllParam), false}, {SLicenceTextNamed, element.Text(), false}};
        if (name == RunElement && (uninstall & 0xFF) <= 1) {
            const std::string program = JoinPath(element.GetParam(PathParam), Trimmed(element.Text()));
            return {{SProgramNamed, program, (uninstall & 0xFF) == 1}};
        }
        return {};
    }

    void CheckNeed(const TXMLTag& root, int index, const TXMLTag& element, const TNeed& need)
    {
        if (Trimmed(need.Path).empty()) return;  // reported as missing
        const TTarget* target = FindTarget(need.Path);
        if (target == nullptr) {
            // A path that starts with the installation folder's macro has to come from the
            // package, so its absence is an error. Any other path may exist on the target already
            // and gets a warning, or nothing at all when it is a program.
            const bool mustBePacked = Lower(need.Path).rfind(Lower(InstallPathMacro), 0) == 0;
            if (need.What == SProgramNamed) {
                // A program outside the installation folder may be the system's own.
                if (mustBePacked)
                    Error(element, FormatText(SProgramNotPackaged,
                                              {need.Path, need.AtUninstall ? SUninstallSkipsIt : SInstallFails}));
                return;
            }
            Report(mustBePacked ? TSeverity::Error : TSeverity::Warning, element,
                   FormatText(SNotPackaged, {need.What, need.Path,
                                             mustBePacked ? "" : SMustExistOnTarget}));
            return;
        }
        if (!need.AtUninstall) {
            // Both numbers are positions among the root's subtags, which the install goes through
            // in order: an element at 3 that needs a file from the group at 5 would run before the
            // file is there.
            if (target->GroupIndex > index)
                Error(element, FormatText(SBeforeInstalled, {Decimal(root.SubTag(target->GroupIndex).Line()), need.Path}));
            return;
        }
        // The uninstall goes through the same order, so only groups before the element can have
        // removed the file by then. The first that does is reported and ends the search.
        for (int g = 0; g < index; ++g) {
            if (GroupDeletes(root.SubTag(g), *target)) {
                Error(element, FormatText(SAfterDeleted, {Decimal(root.SubTag(g).Line()), need.Path}));
                return;
            }
        }
    }

    // True when the uninstall run of the group removes the target.
    static bool GroupDeletes(const TXMLTag& group, const TTarget& target)
    {
        if (group.Name() != GroupElement) return false;
        const int fileDeletion = IntegerOrZero(group, FileDeletionParam) & 0xFF;
        const int dirDeletion = IntegerOrZero(group, DirDeletionParam) & 0xFF;
        const std::string folder = TargetKey(group.GetParam(PathParam));
        // This mode removes what the group lists, so a group can delete a file that another one
        // packed, provided both lead to the same key.
        if (fileDeletion == DeleteListedFiles) {
            for (int f = 0; f < group.SubTagCount(); ++f)
                if (group.SubTag(f).Name() == FileElement &&
                    TargetKey(folder + "\\" + group.SubTag(f).Text()) == target.Key)
                    return true;
        }
        // Covers the files directly in the folder: "c:\app\a.txt" goes with "c:\app",
        // "c:\app\sub\a.txt" does not. The removal of a whole tree, tested next, reaches any
        // depth.
        if (fileDeletion == DeleteAllFiles && ParentKey(target.Key) == folder) return true;
        return dirDeletion == RemoveFolderTree && target.Key.rfind(folder + "\\", 0) == 0;
    }

    std::string fileName_;
    std::filesystem::path baseFolder_;
    std::vector<TFinding> findings_;
    std::vector<TTarget> targets_;
    bool uninstallerWanted_ = false;
};

}  // namespace

std::string FormatFinding(const TFinding& finding)
{
    // A line of 0 means the finding concerns the file as a whole, and the number is left out:
    // "app.xml:12: " with a line, "app.xml: " without.
    std::string text = finding.File + ":" + (finding.Line > 0 ? Decimal(finding.Line) + ":" : "") + " ";
    text += finding.Severity == TSeverity::Error ? SErrorFinding : SWarningFinding;
    if (!finding.Element.empty()) text += "<" + finding.Element + ">: ";
    return text + finding.Message;
}

TProjectCheck::TProjectCheck(const std::filesystem::path& projectFile, const std::filesystem::path& baseFolder)
    : projectFile_(projectFile), baseFolder_(baseFolder.empty() ? projectFile.parent_path() : baseFolder)
{
}

std::vector<TFinding> TProjectCheck::Run()
{
    std::string text;
    try {
        text = ReadFileText(projectFile_);
    } catch (const Exception& error) {
        return {{TSeverity::Error, projectFile_.string(), 0, "", error.Message()}};
    }
    return RunOn(text);
}

std::vector<TFinding> TProjectCheck::RunOn(const std::string& markup)
{
    TXMLFile script(PackageFormat::ScriptRootName);
    TProjectLoader loader(projectFile_.string(), baseFolder_);
    // When loading fails there is no complete tree to check, and the loader's findings are the
    // whole result.
    if (!loader.Load(markup, script)) return loader.Findings();
    std::vector<TFinding> findings = TChecker(projectFile_.string(), baseFolder_).Check(script.Root());
    // The loader's findings go behind the checker's, and the stable sort keeps that order among
    // findings of the same line.
    findings.insert(findings.end(), loader.Findings().begin(), loader.Findings().end());
    std::stable_sort(findings.begin(), findings.end(), [](const TFinding& a, const TFinding& b) { return a.Line < b.Line; });
    return findings;
}

int TProjectCheck::CountErrors(const std::vector<TFinding>& findings)
{
    return int(std::count_if(findings.begin(), findings.end(),
                             [](const TFinding& finding) { return finding.Severity == TSeverity::Error; }));
}
