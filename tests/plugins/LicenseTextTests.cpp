// The line ends of a licence text, as the edit control of the dialog needs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ULicenseText.h"

TEST(LicenseText, EveryLineEndBecomesCrLf)
{
    struct Case {
        std::string text, expected;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"no line end", "no line end"},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"mixed\nends\r\nhere\rend", "mixed\r\nends\r\nhere\r\nend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        EXPECT_EQ(c.expected, NormaliseLineEnds(c.text));
    }
}
