/*
 * Checks three small text helpers: splitting a text at a separator, adding or removing a trailing
 * backslash, and recognising reserved device names. The splitter keeps its state in a position
 * that the caller owns and passes back unchanged, so its tests follow that position as well as the
 * tokens. The other helpers depend on their argument alone and are checked against tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UFileProcs.h"
#include "UStringProcs.h"

namespace {
std::vector<std::string> AllTokens(const std::string& text, char separator)
{
    std::vector<std::string> tokens;
    // Positions count from 1, not 0.
    int position = 1;
    // The starting text shows that a failing call really clears the token, even for an empty text
    // where no call succeeds.
    std::string token = "unchanged";
    while (ExtractToken(text, position, token, separator)) tokens.push_back(token);
    EXPECT_EQ("", token) << "the failing call leaves an empty token";
    return tokens;
}
}

TEST(ExtractToken, YieldsTheTokensBetweenSeparators)
{
    struct Case { std::string text; char separator; std::vector<std::string> tokens; };
    // A separator ends a token rather than starting another, so "A," gives one token and "A,,"
    // gives two.
    const std::vector<Case> cases = {
        {"0A FF 10", ' ', {"0A", "FF", "10"}},
        {"", ' ', {}},
        {"A,,B", ',', {"A", "", "B"}},
        {",A", ',', {"", "A"}},
        {"A,", ',', {"A"}},
        {",", ',', {""}},
        {"A,,", ',', {"A", ""}},
        {"ABC", ',', {"ABC"}},
        {"x", 'x', {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("text '" + c.text + "'");
        EXPECT_EQ(c.tokens, AllTokens(c.text, c.separator));
    }
}

TEST(ExtractToken, MovesPositionPastTheSeparatorOrBeyondTheEnd)
{
    const std::string text = "AB CD";
    int position = 1;
    std::string token;
    ASSERT_TRUE(ExtractToken(text, position, token, ' '));
    EXPECT_EQ(4, position);
    ASSERT_TRUE(ExtractToken(text, position, token, ' '));
    // The text has 5 characters, so 5 + 2 = 7 stands for the end.
    EXPECT_EQ(7, position) << "no separator left: the length of the text plus 2";
    EXPECT_FALSE(ExtractToken(text, position, token, ' '));
    EXPECT_EQ(7, position) << "a failing call leaves the position alone";
}

TEST(TrailingBackslash, AddAndRemove)
{
    // Removal takes at most one backslash and never leaves a bare drive: "C:" even gains one,
    // because without it the path would mean the drive's current folder.
    struct Case { std::string path, added, removed; };
    const std::vector<Case> cases = {
        {"", "", ""},
        {"C:", "C:\\", "C:\\"},
        {"C:\\", "C:\\", "C:\\"},
        {"C:\\Apps", "C:\\Apps\\", "C:\\Apps"},
        {"C:\\Apps\\", "C:\\Apps\\", "C:\\Apps"},
        {"C:\\Apps\\\\", "C:\\Apps\\\\", "C:\\Apps\\"},
        {"\\", "\\", ""},
        {"Apps", "Apps\\", "Apps"},
        {"ab\\", "ab\\", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("path '" + c.path + "'");
        EXPECT_EQ(c.added, AddTrailingBackslash(c.path));
        EXPECT_EQ(c.removed, RemoveTrailingBackslash(c.path));
    }
}

TEST(IsDeviceName, KnowsTheReservedNamesInEverySpelling)
{
    // The part before the first dot or colon decides, without its trailing blanks, so "CON .txt"
    // is a device.
    const std::vector<std::string> devices = {
        "CON", "PRN", "AUX", "NUL", "COM1", "COM9", "LPT1", "LPT9", "con", "Nul", "cOm5",
        "AUX.txt", "nul.tar.gz", "COM1.", "LPT1...", "PRN ", "CON . ", "CON .txt", "NUL:", "COM2:stream",
    };
    for (const std::string& name : devices)
        EXPECT_TRUE(IsDeviceName(name)) << name;
    // Only the digits 1 to 9 make a port, and a leading blank makes an ordinary name.
    const std::vector<std::string> files = {
        "", "COM", "COM0", "COM10", "LPT", "LPT0", "CONSOLE", "CONFIG.SYS", "AUXILIARY.txt", "NULL",
        " NUL", "xCON", "PRN1", "readme.txt", "CO N",
    };
    for (const std::string& name : files)
        EXPECT_FALSE(IsDeviceName(name)) << name;
}
