// The user guide's lists of messages, held against a catalogue's list of the texts it must
// explain. The build copies docs/GUIDE.md beside the test programs.
#pragma once

#include <string>
#include <vector>

// The first cell of each row of the first table under the guide's heading ("## ..." or
// "### ...") that ends with headingEnd, up to the next such heading; header and rule left out.
// A cell in backticks is taken without them.
std::vector<std::string> GuideMessages(const std::string& headingEnd);

// Whether text is what format shows: each %s stands for any text, "the group folder" or "%s" alike.
bool ShowsMessage(const char* format, const char* text);

// Expects the guide's list (GuideMessages) to show every text of the catalogue, and each of its
// rows to be shown by a text of it, so that neither can change without the other. catalogue names
// the list in failure messages.
void ExpectGuideListsExactly(const std::vector<std::string>& guide, const std::vector<const char*>& messages,
                             const std::string& catalogue);
