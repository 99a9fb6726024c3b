/*
 * Reads the messages listed in the guide's tables and compares them with a catalogue in both
 * directions. GuideMessages walks the guide line by line and collects first cells while inside a
 * wanted section. ExpectGuideListsExactly then matches those rows against the catalogue's formats
 * through ShowsMessage.
 */
#include "GuideMessages.h"

#include <gtest/gtest.h>

#include <sstream>

#include "TestSupport.h"

namespace {
bool IsHeading(const std::string& line) { return line.rfind("## ", 0) == 0 || line.rfind("### ", 0) == 0; }

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string WithoutBackticks(const std::string& cell)
{
    if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') return cell.substr(1, cell.size() - 2);
    return cell;
}
}

std::vector<std::string> GuideMessages(const std::string& headingEnd)
{
    std::istringstream text(ReadWholeFile(TestProgramFolder() + "\\GUIDE.md"));
    std::vector<std::string> messages;
    bool inSection = false;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each heading of level two or three decides afresh, so one with another ending closes the
        // section; deeper headings change nothing.
        if (IsHeading(line)) inSection = EndsWith(line, headingEnd);
        if (!inSection || line.rfind("| ", 0) != 0) continue;
        // From "| `No file` | Cause |" this takes "`No file`", then "No file". Without a closing "
        // |" the rest of the line is the cell.
        const std::string cell = WithoutBackticks(line.substr(2, line.find(" |", 2) - 2));
        // Skips the header row, rules such as "---" and empty cells.
        if (cell != "Message" && cell.find_first_not_of("-|") != std::string::npos) messages.push_back(cell);
    }
    return messages;
}

bool ShowsMessage(const char* format, const char* text)
{
    if (*format == '\0') return *text == '\0';
    // Tries every length for %s, the empty one included. With "a%sb" and "axbb", taking "x" fails
    // because a "b" is left over, and taking "xb" matches.
    if (format[0] == '%' && format[1] == 's') {
        for (const char* rest = text;; ++rest) {
            if (ShowsMessage(format + 2, rest)) return true;
            if (*rest == '\0') return false;
        }
    }
    // At the end of text the characters differ, so the recursion never steps past the terminating
    // NUL.
    return *format == *text && ShowsMessage(format + 1, text + 1);
}

void ExpectGuideListsExactly(const std::vector<std::string>& guide, const std::vector<const char*>& messages,
                             const std::string& catalogue)
{
    // Returns at once, so a missing section gives one failure and not one for every message.
    ASSERT_FALSE(guide.empty()) << "no table of messages found in GUIDE.md for " << catalogue;
    for (const char* message : messages) {
        bool listed = false;
        for (const std::string& row : guide) listed = listed || ShowsMessage(message, row.c_str());
        EXPECT_TRUE(listed) << "GUIDE.md's list of messages lacks \"" << message << "\" of " << catalogue
                            << ": add a row with its cause";
    }
    for (const std::string& row : guide) {
        bool known = false;
        for (const char* message : messages) known = known || ShowsMessage(message, row.c_str());
        EXPECT_TRUE(known) << "GUIDE.md lists \"" << row << "\", which is no text of " << catalogue
                           << ": mark it there or correct the row";
    }
}
