/*
 * Checks the path macro table in both directions: expanding a name such as [Windows] to a folder,
 * and compacting a folder back to its macro. The expected folders are asked of Windows itself when
 * the program starts, so the cases hold on whatever drive Windows is installed. Most tests build
 * their own TPathMacros, because the values are public and several tests overwrite them. The
 * install path is the one value that is set through a method, which stores it compacted, so
 * expanding it can pass through other macros. The last test covers the global table, which has to
 * be created before use and freed afterwards.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "UPathMacros.h"

namespace {
// Both queries return the number of characters copied without the terminating null, and that count
// becomes the length of the string. A failing query returns 0 and so gives an empty string.
std::string SystemReported(UINT (WINAPI* query)(LPSTR, UINT))
{
    char buffer[MAX_PATH + 1] = {};
    return std::string(buffer, query(buffer, MAX_PATH));
}

// These constants are initialised in the order they stand here, and ProgramFiles is built from
// Windows, so it has to stay below it. With "C:\\Windows" the first letter gives "C:\\Program
// Files".
const std::string Windows = SystemReported(GetWindowsDirectoryA);
const std::string System = SystemReported(GetSystemDirectoryA);
const std::string ProgramFiles = Windows.substr(0, 1) + ":\\Program Files";

// Gives the text of the EPathMacros that the expansion raises, or NoError when it raises none, so
// one comparison covers both outcomes.
std::string ExpandError(const TPathMacros& macros, const std::string& path)
{
    return ErrorMessageOf<EPathMacros>([&] { macros.ExpandMacros(path); });
}
}

TEST(PathMacros, ValuesComeFromTheWindowsAndSystemFolders)
{
    // An empty Windows folder would make the expected values below meaningless, so the test stops
    // here.
    ASSERT_FALSE(Windows.empty());
    const TPathMacros macros;
    EXPECT_EQ("", macros.MacroValues[0]);
    EXPECT_EQ(ProgramFiles, macros.MacroValues[1]);
    EXPECT_EQ(Windows, macros.MacroValues[2]);
    EXPECT_EQ(System, macros.MacroValues[3]);
    EXPECT_EQ("", macros.InstallPathMacro());
    // The four first macros keep their places; the known folders come after them, empty until
    // they are read.
    const std::vector<std::string> names = {"[Install Path]", "[Program Files]", "[Windows]", "[System]",
                                            "[Programs Menu]", "[Common Programs Menu]", "[Desktop]", "[AppData]",
                                            "[Local AppData]", "[ProgramData]", "[User Programs]"};
    // The count is asserted first because the loop below indexes names up to MacroCount.
    ASSERT_EQ(names.size(), size_t(TPathMacros::MacroCount));
    for (int i = 0; i < TPathMacros::MacroCount; ++i) EXPECT_EQ(names[i], TPathMacros::MacroNames[i]);
    for (int i = TPathMacros::FirstKnownFolder; i < TPathMacros::MacroCount; ++i) EXPECT_EQ("", macros.MacroValues[i]);
}

TEST(PathMacros, KnownFoldersAreReadOnRequest)
{
    TPathMacros macros;
    // Before ReadKnownFolders the name is known but its value is empty, and expanding it raises an
    // error rather than giving "\\x". [Install Path] differs: while unset it expands to nothing.
    EXPECT_EQ("\"[Desktop]\" names no folder on this machine", ExpandError(macros, "[Desktop]\\x"));
    macros.ReadKnownFolders();
    for (int i = TPathMacros::FirstKnownFolder; i < TPathMacros::MacroCount; ++i) {
        SCOPED_TRACE(TPathMacros::MacroNames[i]);
        // The second character of a drive path is the colon. For an empty value substr(1, 1)
        // throws, which also fails the test.
        EXPECT_EQ(':', macros.MacroValues[i].substr(1, 1)[0]);
        EXPECT_EQ(macros.MacroValues[i] + "\\x", macros.ExpandMacros(std::string(TPathMacros::MacroNames[i]) + "\\x"));
    }
    // Index 8 is [Local AppData] and 10 is [User Programs]. One value is a prefix of the other,
    // which the compaction checks below rely on.
    EXPECT_EQ(macros.MacroValues[8] + "\\Programs", macros.MacroValues[10]);
    // The longest value wins the compaction: the user's programs folder over local app data.
    EXPECT_EQ("[User Programs]\\Gizmo", macros.CompactPath(macros.MacroValues[10] + "\\Gizmo"));
    // Here only the shorter of the two values occurs in the path, so [Local AppData] is chosen.
    EXPECT_EQ("[Local AppData]\\Gizmo", macros.CompactPath(macros.MacroValues[8] + "\\Gizmo"));
}

// Unlike ExpandMacros, the text form replaces macros at any position and leaves an unknown name
// such as [Temp] as it stands instead of raising. In "[[Windows]] [" only the inner pair is a
// macro; the outer brackets and the unclosed one stay.
TEST(PathMacros, ExpandsMacrosAnywhereInATextOnRequest)
{
    TPathMacros macros;
    macros.SetInstallPath(ProgramFiles + "\\Gizmo");
    struct Case { std::string text, expanded; };
    const std::vector<Case> cases = {
        {"\"[Install Path]\\Gizmo.exe\" \"%1\"", "\"" + ProgramFiles + "\\Gizmo\\Gizmo.exe\" \"%1\""},
        {"[windows] [System]", Windows + " " + System},
        {"[Temp] [[Windows]] [", "[Temp] [" + Windows + "] ["},
        {"no macro", "no macro"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.expanded, macros.ExpandMacrosInText(c.text));
    }
}

// Only a macro at the very start is expanded: "[Windows]x[Windows]" keeps its second one, and
// "D:\\[Windows]" is left alone. Names match whatever their ASCII case, and "[Windows" without a
// closing bracket counts as plain text.
TEST(PathMacros, ExpandsLeadingMacrosOnly)
{
    TPathMacros macros;
    macros.SetInstallPath(ProgramFiles + "\\Tools\\App");
    struct Case { std::string path, expanded; };
    const std::vector<Case> cases = {
        {"[Install Path]\\bin", ProgramFiles + "\\Tools\\App\\bin"},
        {"[windows]\\help", Windows + "\\help"},
        {"[SYSTEM]", System}, {"[system]\\x.dll", System + "\\x.dll"}, {"[System]", System},
        {"[Program Files]\\A", ProgramFiles + "\\A"},
        {"D:\\[Windows]", "D:\\[Windows]"},
        {"[Windows]x[Windows]", Windows + "x[Windows]"},
        {"[Windows]]", Windows + "]"},
        {"[Windows", "[Windows"},
        {"", ""},
        {"C:\\plain", "C:\\plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.expanded, macros.ExpandMacros(c.path));
    }
}

// A closed bracket pair at the start has to be a known name, taken exactly as written, so the
// blanks in "[ Windows ]" make it unknown. The message quotes the brackets but not the rest of the
// path.
TEST(PathMacros, UnknownLeadingMacroRaises)
{
    const TPathMacros macros;
    struct Case { std::string path, message; };
    const std::vector<Case> cases = {
        {"[Temp]\\x", "\"[Temp]\" is not a valid macro"},
        {"[]", "\"[]\" is not a valid macro"},
        {"[ Windows ]\\x", "\"[ Windows ]\" is not a valid macro"},
        {"[Windows]\\", NoError},
        // Only the ASCII letters fold: the Latin-1 capital I with acute is not an "i".
        {"[W\xCDNDOWS]", "\"[W\xCDNDOWS]\" is not a valid macro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.message, ExpandError(macros, c.path));
    }
}

TEST(PathMacros, InstallPathBeforeSetIsEmpty)
{
    const TPathMacros macros;
    EXPECT_EQ("\\x", macros.ExpandMacros("[Install Path]\\x"));
}

// The longest value wins, ASCII case aside; on equal lengths the earlier macro does.
TEST(PathMacros, CompactPathUsesTheLongestValue)
{
    // The values of [Program Files], [Windows] and [System] for a case.
    struct Values { std::string programFiles, windows, system; };
    // The system folder normally lies inside the Windows folder, so a path below it contains both
    // values and shows that the longer one is taken. Only one occurrence is replaced, wherever in
    // the path it stands.
    const Values systems = {ProgramFiles, Windows, System};
    const Values upperCase = {ProgramFiles, "C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM"};
    // The first two values have six characters each. In "D:\\Two\\D:\\One" both occur, and
    // [Program Files] is chosen for its lower index although its value stands later in the path.
    const Values equalLengths = {"D:\\One", "D:\\Two", "D:\\X"};
    struct Case { std::string path, compacted; Values values; };
    const std::vector<Case> cases = {
        {System + "\\x.dll", "[System]\\x.dll", systems},
        {Windows + "\\x.dll", "[Windows]\\x.dll", systems},
        {ProgramFiles + "\\Tools", "[Program Files]\\Tools", systems},
        {"D:\\Elsewhere\\App", "D:\\Elsewhere\\App", systems},
        {"D:\\copy of " + Windows + "\\x", "D:\\copy of [Windows]\\x", systems},
        {Windows + "\\a;" + Windows + "\\b", "[Windows]\\a;" + Windows + "\\b", systems},
        {"[Windows]\\App", "[Windows]\\App", systems},
        {"c:\\windows\\system\\x.dll", "[System]\\x.dll", upperCase},
        {"c:\\Windows\\help", "[Windows]\\help", upperCase},
        {"D:\\Two\\D:\\One", "D:\\Two\\[Program Files]", equalLengths},
        {"D:\\One\\D:\\Two", "[Program Files]\\D:\\Two", equalLengths},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A new table for each case leaves the install path and the known folders empty, so only
        // the three values set below can match.
        TPathMacros macros;
        macros.MacroValues[1] = c.values.programFiles;
        macros.MacroValues[2] = c.values.windows;
        macros.MacroValues[3] = c.values.system;
        EXPECT_EQ(c.compacted, macros.CompactPath(c.path));
    }
}

// The cases run one after the other on one object: an earlier install path takes no part in
// the next.
TEST(PathMacros, SetInstallPathStoresTheCompactedForm)
{
    TPathMacros macros;
    struct Case { std::string path, stored, expanded; };
    const std::vector<Case> cases = {
        {ProgramFiles + "\\Tools\\App", "[Program Files]\\Tools\\App", ProgramFiles + "\\Tools\\App"},
        {"D:\\Apps", "D:\\Apps", "D:\\Apps"},
        {"D:\\Apps\\Other", "D:\\Apps\\Other", "D:\\Apps\\Other"},
        {"[Windows]\\App", "[Windows]\\App", Windows + "\\App"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // If the previous install path took part, "D:\\Apps\\Other" would be stored as "[Install
        // Path]\\Other", a value that refers to itself.
        macros.SetInstallPath(c.path);
        EXPECT_EQ(c.stored, macros.InstallPathMacro());
        EXPECT_EQ(c.expanded + "\\bin", macros.ExpandMacros("[Install Path]\\bin"));
    }
}

// The stored install path is expanded in turn, so a value that names [Install Path] again would
// never come to an end. The last case runs from [Install Path] to [Program Files], then to
// [Windows], and from there back to [Install Path].
TEST(PathMacros, InstallPathLeadingBackToItselfRaises)
{
    const std::string message = "\"[Install Path]\" leads back to itself";
    struct Case { std::string installPath, windowsValue; };
    const std::vector<Case> cases = {
        {"[Install Path]\\x", ""},
        {"[install path]", ""},
        {"[Windows]\\x", "[Install Path]\\w"},        // through another macro's value
        {"[Program Files]\\x", "[Install Path]\\w"},  // through two values
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installPath);
        TPathMacros macros;
        if (!c.windowsValue.empty()) {
            macros.MacroValues[1] = "[Windows]\\PF";
            macros.MacroValues[2] = c.windowsValue;
        }
        // Storing such a path raises nothing; the loop is reported only when the macro is
        // expanded.
        macros.SetInstallPath(c.installPath);
        EXPECT_EQ(message, ExpandError(macros, "[Install Path]\\bin"));
    }
}

TEST(PathMacros, GlobalTableLivesBetweenCreateAndFree)
{
    // The pointer has to be null at the start, so a test in the same program that creates the
    // table must also free it.
    ASSERT_EQ(nullptr, PathMacros);
    CreatePathMacros();
    ASSERT_NE(nullptr, PathMacros);
    EXPECT_EQ(Windows + "\\x", PathMacros->ExpandMacros("[Windows]\\x"));
    FreePathMacros();
    EXPECT_EQ(nullptr, PathMacros);
}
