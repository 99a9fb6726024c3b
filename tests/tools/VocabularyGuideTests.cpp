// docs/GUIDE.md tells users the script's vocabulary; it must tell them the one the kit reads:
// the element tree, each element's parameters and what an absent one reads as, the macros and
// the root keys, all held against ScriptSchema.h. The build copies the guide beside the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ScriptSchema.h"
#include "TestSupport.h"

namespace {

using namespace ScriptSchema;

// Drops the carriage return of a CRLF line ending, since the tests compare whole lines: a leftover
// '\r' would make a blank line look filled and keep the tree's heading from matching.
std::vector<std::string> GuideLines()
{
    std::istringstream text(ReadWholeFile(TestProgramFolder() + "\\GUIDE.md"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Splits a table row at each bar, skipping the leading one: "| a | b |" gives "a" and "b". A cell
// ends only at a bar, so text after the last bar is dropped, and a bar inside backticks splits
// too.
std::vector<std::string> Cells(const std::string& row)
{
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < row.size(); ++i) {
        if (row[i] == '|') {
            const size_t first = cell.find_first_not_of(' ');
            // A cell of blanks alone becomes an empty string, so columns keep their positions.
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
            cell.clear();
        } else {
            cell += row[i];
        }
    }
    return cells;
}

// The names in backticks in a cell: "`pos`, `size`" gives pos and size.
std::vector<std::string> QuotedNames(const std::string& cell)
{
    std::vector<std::string> names;
    for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        names.push_back(cell.substr(open + 1, close - open - 1));
        // Moves past the closing backtick so that it isn't taken for the next opening one: in
        // "`pos`, `size`" the search resumes at 5 and finds the quote at 7.
        open = close + 1;
    }
    return names;
}

// The first table after the line at index start whose header's first cell is header: its rows.
std::vector<std::vector<std::string>> TableAfter(const std::vector<std::string>& lines, size_t start,
                                                 const std::string& header)
{
    for (size_t i = start; i < lines.size(); ++i) {
        // With start 0 the whole guide is searched across headings; otherwise the search ends at
        // the next heading of any level, so that a section without a table doesn't borrow a later
        // one's.
        if (start > 0 && i > start && lines[i].rfind("#", 0) == 0) break;  // the next section
        if (lines[i].rfind("|", 0) != 0 || Cells(lines[i]).empty() || Cells(lines[i])[0] != header) continue;
        // The header stays as row 0, from which callers find their columns; the rows begin at i +
        // 2, past the separator line beneath it.
        std::vector<std::vector<std::string>> rows = {Cells(lines[i])};
        for (size_t j = i + 2; j < lines.size() && lines[j].rfind("|", 0) == 0; ++j) rows.push_back(Cells(lines[j]));
        return rows;
    }
    return {};
}

// The index of the element's section, "### `name`: ...".
size_t SectionOf(const std::vector<std::string>& lines, const std::string& element)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("### `" + element + "`:", 0) == 0) return i;
    // One past the last line means not found; TableAfter then returns no rows.
    return lines.size();
}

}  // namespace

// Reads the indented tree into pairs of element and parent, with a stack of open ancestors. Sets
// are compared, so the order of siblings doesn't matter.
TEST(VocabularyGuide, ElementTreeIsTheVocabularys)
{
    const std::vector<std::string> lines = GuideLines();
    std::set<std::pair<std::string, std::string>> guide;  // element, parent
    std::vector<std::pair<size_t, std::string>> open;     // the elements above, by indentation
    bool inTree = false;
    for (const std::string& line : lines) {
        if (line == "The tree of elements:") {
            inTree = true;
            continue;
        }
        if (!inTree) continue;
        // Blank lines before the first element are skipped; the first one after it ends the tree.
        if (line.empty()) {
            if (!open.empty()) break;
            continue;
        }
        // Elements indented as far or further are closed first, which leaves the parent on top:
        // with A at 0, B at 2 and C at 2, C closes B and gets A.
        const size_t indent = line.find_first_not_of(' ');
        const std::string name = line.substr(indent, line.find(' ', indent) - indent);
        while (!open.empty() && open.back().first >= indent) open.pop_back();
        guide.insert({name, open.empty() ? "" : open.back().second});
        open.push_back({indent, name});
    }
    std::set<std::pair<std::string, std::string>> schema;
    // An element without parents is paired with "", as the guide's outermost ones are; one with
    // several parents gives a pair for each.
    for (const TElement& element : Elements) {
        if (*element.Parents == '\0') schema.insert({element.Name, ""});
        for (const TElement& parent : Elements)
            if (HasWord(element.Parents, parent.Name)) schema.insert({element.Name, parent.Name});
    }
    EXPECT_EQ(guide, schema);
}

TEST(VocabularyGuide, EachElementsParametersAreTheVocabularys)
{
    const std::vector<std::string> lines = GuideLines();
    for (const TElement& element : Elements) {
        SCOPED_TRACE(element.Name);
        const size_t section = SectionOf(lines, element.Name);
        // A missing section ends the whole test here, while a differing table below lets the loop
        // go on to the next element.
        ASSERT_LT(section, lines.size()) << "no section ### `" << element.Name << "`";
        const std::vector<std::vector<std::string>> table = TableAfter(lines, section, "Parameter");
        std::map<std::string, std::string> guide;  // parameter, what an absent one reads as
        // Column 0 holds the parameter names, so 0 can stand for a table without an "Absent"
        // column; both sides then carry "" and only the names are compared.
        size_t absentColumn = 0;
        for (size_t row = 0; row < table.size(); ++row) {
            if (row == 0) {
                for (size_t c = 0; c < table[0].size(); ++c)
                    if (table[0][c] == "Absent") absentColumn = c;
                continue;
            }
            // Names sharing a cell share the row's "Absent" text.
            for (const std::string& name : QuotedNames(table[row][0]))
                guide[name] = absentColumn > 0 && absentColumn < table[row].size() ? table[row][absentColumn] : "";
        }
        // The project file's own parameters are told of where the guide explains projects.
        std::map<std::string, std::string> schema;
        for (const TParam& param : element.Params) {
            if (param.Kind == TParamKind::ProjectOnly) guide.erase(param.Name);
            else schema[param.Name] = absentColumn > 0 ? param.Absent : "";
        }
        EXPECT_EQ(guide, schema);
    }
}

TEST(VocabularyGuide, MacrosAndRootKeysAreTheVocabularys)
{
    const std::vector<std::string> lines = GuideLines();
    // Vectors make order and repeats count here. The header row adds nothing, as its cell "Macro"
    // has no backticks.
    std::vector<std::string> guideMacros;
    for (const std::vector<std::string>& row : TableAfter(lines, 0, "Macro"))
        for (const std::string& name : QuotedNames(row[0])) guideMacros.push_back(name);
    EXPECT_EQ(guideMacros, std::vector<std::string>(std::begin(Macros), std::end(Macros)));

    std::vector<std::string> guideKeys, schemaKeys;
    // Skips the header and rows of fewer than four cells; a root key in such a row shows up as
    // missing in the comparison.
    for (const std::vector<std::string>& row : TableAfter(lines, SectionOf(lines, RegRootKeyElement), "Root key"))
        if (row.size() >= 4 && row[0] != "Root key")
            guideKeys.push_back(row[0] + " | " + row[1] + " | " + row[2] + " | " + row[3]);
    for (const TRootKey& key : RootKeys) {
        char hexadecimal[16];
        // Pads to eight digits, so 1 gives $00000001; with the dollar sign and the terminator that
        // takes 10 of the 16 bytes.
        std::snprintf(hexadecimal, sizeof hexadecimal, "$%08X", static_cast<unsigned>(key.Handle));
        // Rebuilds the guide's row cell by cell, so backticks, the word "or" and inner spacing
        // must match exactly.
        schemaKeys.push_back(std::string(key.Name) + " | `" + key.Name + "` or `" + key.ShortName + "` | `" +
                             std::to_string(key.Handle) + "` | `" + hexadecimal + "`");
    }
    EXPECT_EQ(guideKeys, schemaKeys);
}
