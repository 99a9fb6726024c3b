// The vocabulary of the installation script in one place: its elements, where each may stand,
// each element's parameters with their kinds and what an absent one reads as, the path macros,
// the registry root keys and value types, the kit's own file names and the versions a run
// accepts. The engine's dispatch, `pkgbuild check`, the builder and the package reader read
// their names from here, and tests hold the engine's handlers and docs/GUIDE.md against it.
//
// To add an element: a row in Elements (its parents, its parameters, its text), a handler in
// the engine (lib/UInstaller.cpp's ElementKinds when it stands in the root), a section in the
// guide. To add a parameter: a row in its element's parameter table, then the code that reads
// it through the name constant. The tests say what is still missing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ScriptSchema {

// A constant array seen as a range, so that a table can point to another of any length.
template <typename T>
class TList {
public:
    constexpr TList() = default;
    template <size_t N>
    constexpr TList(const T (&items)[N]) : items_(items), count_(N) {}
    constexpr const T* begin() const { return items_; }
    constexpr const T* end() const { return items_ + count_; }
    constexpr size_t size() const { return count_; }
    constexpr bool empty() const { return count_ == 0; }
    constexpr const T& operator[](size_t i) const { return items_[i]; }

private:
    const T* items_ = nullptr;
    size_t count_ = 0;
};

constexpr bool SameName(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// True when words, names separated by single blanks, holds name.
constexpr bool HasWord(const char* words, const char* name)
{
    while (*words != '\0') {
        const char* n = name;
        while (*n != '\0' && *words == *n) {
            ++words;
            ++n;
        }
        if (*n == '\0' && (*words == ' ' || *words == '\0'))
            return true;
        while (*words != ' ' && *words != '\0')
            ++words;
        while (*words == ' ')
            ++words;
    }
    return false;
}

// ---- Versions and the kit's files -------------------------------------------------------------

// The root's `version` a run accepts; the builder writes the newest when the project gives none.
constexpr int MinVersion = 200;
constexpr int MaxVersion = 205;

constexpr const char* RootName = "qiv";
constexpr const char* LibraryFileName = "Varnel.dll";           // the library, beside Install.exe and the uninstaller
constexpr const char* BlobFileName = "Install.xml";             // the data blob Install.exe writes out
constexpr const char* UninstallScriptName = "UnInstall.xml";    // the script, beside Install.exe and in the folder
constexpr const char* UninstallerFileName = "UnInstall.exe";    // packaged; the registration points at it
constexpr const char* ComPluginFileName = "Halvern.dll";        // what a `comsvr` element loads from the folder
// A package too large for one program file keeps its blob beside it, in a file named as the
// package with this extension (Setup.exe and Setup.vnd).
constexpr const char* DataFileExtension = ".vnd";

// ---- Path macros ------------------------------------------------------------------------------

// The bracketed names a path may begin with, matched ignoring the case of ASCII letters.
constexpr const char* InstallPathMacro = "[Install Path]";
constexpr const char* ProgramFilesMacro = "[Program Files]";
constexpr const char* WindowsMacro = "[Windows]";
constexpr const char* SystemMacro = "[System]";
constexpr const char* CommonProgramsMenuMacro = "[Common Programs Menu]";
constexpr const char* UserProgramsMacro = "[User Programs]";  // a package for one user proposes a folder in it
constexpr const char* Macros[] = {InstallPathMacro,  ProgramFilesMacro, WindowsMacro,    SystemMacro,
                                  "[Programs Menu]", CommonProgramsMenuMacro, "[Desktop]", "[AppData]",
                                  "[Local AppData]", "[ProgramData]",   UserProgramsMacro};

// ---- Registry ---------------------------------------------------------------------------------

struct TRootKey {
    int32_t Handle;  // the `hkey` value in the script
    const char* Name;
    const char* ShortName;  // the project file may name the key either way
};
constexpr int32_t HKeyClassesRoot = int32_t(0x80000000u);
constexpr int32_t HKeyCurrentUser = int32_t(0x80000001u);
constexpr int32_t HKeyLocalMachine = int32_t(0x80000002u);  // where the uninstall registration goes
constexpr int32_t HKeyUsers = int32_t(0x80000003u);
constexpr int32_t HKeyCurrentConfig = int32_t(0x80000005u);
constexpr TRootKey RootKeys[] = {
    {HKeyClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {HKeyCurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {HKeyLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
    {HKeyUsers, "HKEY_USERS", "HKU"},
    {HKeyCurrentConfig, "HKEY_CURRENT_CONFIG", "HKCC"},
};

constexpr const char* RootKeyName(int32_t handle)
{
    for (const TRootKey& key : RootKeys)
        if (key.Handle == handle)
            return key.Name;
    return nullptr;
}

// The `type` of a `regdata`, of which the low 7 bits count: 0 fails the run, a code not listed
// writes nothing.
constexpr int32_t ValueTypeMask = 0x7F;
constexpr int32_t StringValue = 1;
constexpr int32_t ExpandStringValue = 2;
constexpr int32_t IntegerValue = 3;  // the text is an integer
constexpr int32_t BinaryValue = 4;   // the text is two-digit hexadecimal numbers separated by blanks
struct TValueType {
    int32_t Code;
    const char* Name;
};
constexpr TValueType ValueTypes[] = {
    {StringValue, "string"}, {ExpandStringValue, "expandable string"}, {IntegerValue, "integer"}, {BinaryValue, "binary"}};

// ---- What a group removes at uninstall ----------------------------------------------------------

// `filedeletion`, low 8 bits; any other value deletes no file.
constexpr int DeleteListedFiles = 1;  // each file the group lists
constexpr int DeleteAllFiles = 2;     // every file directly in the folder
// `dirdeletion`, low 8 bits; any other value keeps the folder.
constexpr int RemoveEmptyFolder = 1;
constexpr int RemoveFolderTree = 2;  // the folder with everything in it

// ---- Parameters -------------------------------------------------------------------------------

// What a parameter holds, and so how the engine reads it and the check tests it.
enum class TParamKind {
    String,         // taken as written
    Path,           // a string that may begin with a macro
    Integer,        // any 32-bit integer
    Flag,           // an integer whose low 8 bits say off (0) or on
    MacroFlag,      // a Flag, or "all": every macro in the text, wherever it stands
    Choice,         // an integer whose low 8 bits pick one of Choices
    WholeChoice,    // an integer that must be one of Choices as a whole
    Version,        // MinVersion to MaxVersion
    DisplayVersion, // dotted numbers such as 2.4.1
    RootKey,        // one of RootKeys
    ValueType,      // one of ValueTypes, by its low 7 bits
    BuilderFilled,  // an integer the builder writes; a value in the project is replaced
    ProjectOnly,    // the project file's own, read and removed by the builder: no script holds it
};

// The choices of a Choice or WholeChoice parameter, as a set of small values: OneOf(0, 1, 2).
template <typename... T>
constexpr uint32_t OneOf(T... values)
{
    return ((uint32_t(1) << values) | ...);
}
constexpr bool IsOneOf(uint32_t choices, int32_t value)
{
    return value >= 0 && value < 32 && (choices & (uint32_t(1) << value)) != 0;
}

struct TParam {
    const char* Name;  // lower case; matched ignoring the case of ASCII letters
    TParamKind Kind;
    // What an absent (or empty) parameter reads as: "empty", "0", or "refused" when the run fails
    // without it, "required" when the check demands it.
    const char* Absent;
    uint32_t Choices = 0;       // Choice, WholeChoice
    bool OtherIsError = false;  // Choice, WholeChoice: a value not among Choices fails the run...
    const char* OtherMeans = "";  // ...or else does what this says
    const char* MissingMeans = nullptr;  // "required": what it is, for the check's message
};

// Element names. The root is RootName.
constexpr const char* GroupElement = "group";
constexpr const char* FileElement = "file";
constexpr const char* RegRootKeyElement = "regrootkey";
constexpr const char* RegKeyElement = "regkey";
constexpr const char* RegDataElement = "regdata";
constexpr const char* RunElement = "run";
constexpr const char* CmdElement = "cmd";
constexpr const char* ComSvrElement = "comsvr";
constexpr const char* LicenseElement = "license";
constexpr const char* ShortcutElement = "shortcut";
constexpr const char* EnvListElement = "envlist";

// Parameter names the code reads. Several elements share a name.
constexpr const char* VersionParam = "version";
constexpr const char* IdParam = "id";
constexpr const char* NameParam = "name";
constexpr const char* InstPathParam = "instpath";
constexpr const char* InstPathEditParam = "instpathedit";
constexpr const char* UninstallParam = "uninstall";
constexpr const char* DisplayVersionParam = "displayversion";
constexpr const char* PublisherParam = "publisher";
constexpr const char* DisplayIconParam = "displayicon";
constexpr const char* UrlParam = "url";
constexpr const char* PerUserParam = "peruser";
constexpr const char* PathParam = "path";
constexpr const char* FileDeletionParam = "filedeletion";
constexpr const char* DirDeletionParam = "dirdeletion";
constexpr const char* SourceParam = "source";  // the project's own: the builder removes it

// The project file's own parameters, which the builder reads and removes: the engine never sees
// them. `source` on a `group` packs a folder, `include` and `exclude` pick its files; the root's
// `codepage` names the project's code page and `sourceattr` takes attributes from the sources.
constexpr const char* IncludeParam = "include";
constexpr const char* ExcludeParam = "exclude";
constexpr const char* CodePageParam = "codepage";
constexpr const char* SourceAttrParam = "sourceattr";
constexpr const char* PosParam = "pos";
constexpr const char* SizeParam = "size";
constexpr const char* CompressedParam = "compressed";
constexpr const char* DateParam = "date";
constexpr const char* AttrParam = "attr";
constexpr const char* OverwriteParam = "overwrite";
constexpr const char* HKeyParam = "hkey";
constexpr const char* DeletableParam = "deletable";
constexpr const char* TypeParam = "type";
constexpr const char* ExpMacrosParam = "expmacros";
constexpr const char* KeepExistingParam = "keepexisting";
constexpr const char* DeleteParam = "delete";
constexpr const char* DllParam = "dll";
constexpr const char* KeepFileParam = "keepfile";
constexpr const char* AcceptParam = "accept";
constexpr const char* WidthParam = "width";
constexpr const char* HeightParam = "height";
constexpr const char* TargetParam = "target";
constexpr const char* WorkDirParam = "workdir";
constexpr const char* IconParam = "icon";
constexpr const char* IconIndexParam = "iconindex";
constexpr const char* DescriptionParam = "description";
constexpr const char* MachineParam = "machine";

// expmacros="all" expands every macro in a value's text, wherever it stands.
constexpr const char* ExpandAllMacros = "all";

constexpr TParam RootParams[] = {
    {VersionParam, TParamKind::Version, "refused"},
    {IdParam, TParamKind::String, "empty"},
    {NameParam, TParamKind::String, "empty"},
    {InstPathParam, TParamKind::Path, "empty"},
    {InstPathEditParam, TParamKind::Choice, "0", OneOf(0, 1, 2), false,
     "takes the caller's folder unchanged and an empty one when none is given"},
    {UninstallParam, TParamKind::Flag, "0"},
    {PerUserParam, TParamKind::Flag, "0"},
    {DisplayVersionParam, TParamKind::DisplayVersion, "empty"},
    {PublisherParam, TParamKind::String, "empty"},
    {DisplayIconParam, TParamKind::Path, "empty"},
    {UrlParam, TParamKind::String, "empty"},
    {CodePageParam, TParamKind::ProjectOnly, "empty"},
    {SourceAttrParam, TParamKind::ProjectOnly, "empty"},
};
constexpr TParam GroupParams[] = {
    {NameParam, TParamKind::String, "empty"},
    {PathParam, TParamKind::Path, "required", 0, false, "", ": the folder of the group's files"},
    {FileDeletionParam, TParamKind::Choice, "0", OneOf(0, 1, 2), false, "deletes no file at uninstall"},
    {DirDeletionParam, TParamKind::Choice, "0", OneOf(0, 1, 2), false, "leaves the folder at uninstall"},
    {SourceParam, TParamKind::ProjectOnly, "empty"},
    {IncludeParam, TParamKind::ProjectOnly, "empty"},
    {ExcludeParam, TParamKind::ProjectOnly, "empty"},
};
constexpr TParam FileParams[] = {
    {SourceParam, TParamKind::ProjectOnly, "empty"},
    {PosParam, TParamKind::BuilderFilled, "0"},
    {SizeParam, TParamKind::BuilderFilled, "0"},
    {CompressedParam, TParamKind::BuilderFilled, "0"},
    {DateParam, TParamKind::BuilderFilled, "0"},
    {AttrParam, TParamKind::Integer, "0"},
    {OverwriteParam, TParamKind::Choice, "0", OneOf(0, 1, 2), true},
};
constexpr TParam RegRootKeyParams[] = {
    {HKeyParam, TParamKind::RootKey, "required", 0, false, "",
     ": the install fails with \"Can't create registry key\""},
};
constexpr TParam RegKeyParams[] = {
    {NameParam, TParamKind::String, "required", 0, false, "", ": the key's name below the enclosing key"},
    {DeletableParam, TParamKind::Flag, "0"},
};
constexpr TParam RegDataParams[] = {
    {NameParam, TParamKind::String, "empty"},
    {TypeParam, TParamKind::ValueType, "refused"},
    {ExpMacrosParam, TParamKind::MacroFlag, "0"},
    {KeepExistingParam, TParamKind::Flag, "0"},
};
constexpr TParam RunParams[] = {
    {UninstallParam, TParamKind::Choice, "0", OneOf(0, 1), false, "runs the program in neither run"},
    {PathParam, TParamKind::Path, "empty"},
    {DeleteParam, TParamKind::Flag, "0"},
};
constexpr TParam ComSvrParams[] = {
    {UninstallParam, TParamKind::WholeChoice, "0", OneOf(0, 1), false, "registers the server in neither run"},
};
constexpr TParam LicenseParams[] = {
    {DllParam, TParamKind::Path, "required", 0, false, "",
     ": the licence dialog plug-in, such as [Install Path]\\Palomet.dll"},
    {KeepFileParam, TParamKind::Flag, "0"},
    {AcceptParam, TParamKind::Flag, "0"},
    {WidthParam, TParamKind::Integer, "0"},
    {HeightParam, TParamKind::Integer, "0"},
};
constexpr TParam ShortcutParams[] = {
    {PathParam, TParamKind::Path, "refused", 0, false, "", ": the folder of the shortcut, such as [Programs Menu]\\Product"},
    {TargetParam, TParamKind::Path, "refused", 0, false, "", ": the program the shortcut starts"},
    {WorkDirParam, TParamKind::Path, "empty"},
    {IconParam, TParamKind::Path, "the target's"},
    {IconIndexParam, TParamKind::Integer, "0"},
    {DescriptionParam, TParamKind::String, "empty"},
};
constexpr TParam EnvListParams[] = {
    {NameParam, TParamKind::String, "refused", 0, false, "", ": the variable, such as PATH"},
    {MachineParam, TParamKind::Flag, "0"},
};

// ---- Elements ---------------------------------------------------------------------------------

// What an element's text holds.
enum class TTextKind {
    None,  // no text; any is ignored
    Text,  // taken as written (a file's or a program's name)
    Path,  // may begin with a macro
    Data,  // a registry value's data, read by its `type`
};

struct TElement {
    const char* Name;     // compared exactly, case included
    const char* Parents;  // the elements it may stand in, separated by blanks; "" for the root
    TList<TParam> Params;
    TTextKind Text;
    const char* MissingText;  // a required text: what it is, for the check's message; else nullptr
};

constexpr TElement Elements[] = {
    {RootName, "", RootParams, TTextKind::None, nullptr},
    {GroupElement, RootName, GroupParams, TTextKind::None, nullptr},
    {FileElement, GroupElement, FileParams, TTextKind::Text, "the file's name (the element's text)"},
    {RegRootKeyElement, RootName, RegRootKeyParams, TTextKind::None, nullptr},
    {RegKeyElement, "regrootkey regkey", RegKeyParams, TTextKind::None, nullptr},
    {RegDataElement, RegKeyElement, RegDataParams, TTextKind::Data, nullptr},
    {RunElement, RootName, RunParams, TTextKind::Text, "the program's name (the element's text)"},
    {CmdElement, "run shortcut", {}, TTextKind::Path, nullptr},
    {ComSvrElement, RootName, ComSvrParams, TTextKind::Path, "the server's path (the element's text)"},
    {LicenseElement, RootName, LicenseParams, TTextKind::Path, "the licence text file's path (the element's text)"},
    {ShortcutElement, RootName, ShortcutParams, TTextKind::Text, "the shortcut's name (the element's text)"},
    {EnvListElement, RootName, EnvListParams, TTextKind::Path, "the entry (the element's text)"},
};

constexpr const TElement* FindElement(const char* name)
{
    for (const TElement& element : Elements)
        if (SameName(element.Name, name))
            return &element;
    return nullptr;
}

// True when an element of that name may stand in an element named parent.
constexpr bool MayStandIn(const char* name, const char* parent)
{
    const TElement* element = FindElement(name);
    return element != nullptr && HasWord(element->Parents, parent);
}

// True when the element has subtags of its own, that is some element may stand in it.
constexpr bool TakesSubtags(const char* name)
{
    for (const TElement& element : Elements)
        if (HasWord(element.Parents, name))
            return true;
    return false;
}

// The parameter of that (lower-case) name, or nullptr.
constexpr const TParam* FindParam(const TElement& element, const char* name)
{
    for (const TParam& param : element.Params)
        if (SameName(param.Name, name))
            return &param;
    return nullptr;
}

static_assert(FindElement(RootName) == &Elements[0], "the root comes first");
static_assert(MayStandIn(RegKeyElement, RegKeyElement) && !MayStandIn(FileElement, RootName), "parents");
static_assert(IsOneOf(OneOf(0, 1, 2), 2) && !IsOneOf(OneOf(0, 1, 2), 3), "choices");

}  // namespace ScriptSchema
