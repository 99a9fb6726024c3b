// docs/GUIDE.md lists the errors a script can cause, each with its cause; the engine marks the
// same texts in ScriptErrorMessages. The list must name every one of them and nothing else, so
// that a new refusal cannot reach users unexplained. The build copies the guide beside the tests.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "UMessages.h"

namespace {

// The first cell of each row of the table in the "Messages" section, header and rule left out.
std::vector<std::string> GuideMessages()
{
    std::istringstream text(ReadWholeFile(TestProgramFolder() + "\\GUIDE.md"));
    std::vector<std::string> messages;
    bool inSection = false;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("## ", 0) == 0) inSection = line.find(". Messages") != std::string::npos;
        if (!inSection || line.rfind("| ", 0) != 0) continue;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        if (cell != "Message" && cell.find_first_not_of("-|") != std::string::npos) messages.push_back(cell);
    }
    return messages;
}

// Whether text is what format shows: each %s stands for any text, "the group folder" or "%s" alike.
bool Shows(const char* format, const char* text)
{
    if (*format == '\0') return *text == '\0';
    if (format[0] == '%' && format[1] == 's') {
        for (const char* rest = text;; ++rest) {
            if (Shows(format + 2, rest)) return true;
            if (*rest == '\0') return false;
        }
    }
    return *format == *text && Shows(format + 1, text + 1);
}

}  // namespace

TEST(MessageGuide, GuideListsExactlyTheErrorsAScriptCanCause)
{
    const std::vector<std::string> guide = GuideMessages();
    ASSERT_FALSE(guide.empty()) << "no table of messages found in GUIDE.md's \"Messages\" section";
    for (const char* message : ScriptErrorMessages) {
        bool listed = false;
        for (const std::string& row : guide) listed = listed || Shows(message, row.c_str());
        EXPECT_TRUE(listed) << "GUIDE.md's list of messages lacks \"" << message
                            << "\", which a script can cause: add a row with its cause";
    }
    for (const std::string& row : guide) {
        bool known = false;
        for (const char* message : ScriptErrorMessages) known = known || Shows(message, row.c_str());
        EXPECT_TRUE(known) << "GUIDE.md lists \"" << row
                           << "\", which is no text of ScriptErrorMessages (lib/UMessages.h): "
                              "mark it there or correct the row";
    }
}
