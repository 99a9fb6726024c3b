// Message texts with "%s" placeholders, and texts compared as the user's locale compares them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Format.h"
#include "TextCompare.h"

TEST(FormatText, SubstitutesArgumentsInOrder)
{
    EXPECT_EQ(FormatText("Unsupported subtag <%s> found in <%s>", {"x", "qiv"}), "Unsupported subtag <x> found in <qiv>");
    EXPECT_EQ(FormatText("100% sure %s", {"yes"}), "100% sure yes");
    EXPECT_EQ(FormatText("%s and %s", {"one"}), "one and ");
}

TEST(SameTextLocale, IgnoresCaseIncludingAccentedLetters)
{
    EXPECT_TRUE(SameTextLocale("InstPath", "instpath"));
    EXPECT_FALSE(SameTextLocale("instpath", "instpat"));
    EXPECT_TRUE(SameTextLocale("\xC9t\xE9", "\xE9T\xC9"));  // Été / éTÉ in Windows-1252
}

// The key stands in for the comparison in hash tables: equal keys exactly for texts the
// comparison calls equal.
TEST(TextKeyLocale, IsEqualExactlyWhenTheTextsCompareEqual)
{
    const std::vector<std::string> texts = {
        "", "a", "A", "instpath", "InstPath", "INSTPATH", "instpat", "inst-path", "instpath ",
        "\xC9t\xE9", "\xE9T\xC9", "ete", "\xE4", "\xC4", "a\x01", "1", "-",
    };
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            SCOPED_TRACE(a + " / " + b);
            EXPECT_EQ(TextKeyLocale(a) == TextKeyLocale(b), SameTextLocale(a, b));
        }
    }
}
