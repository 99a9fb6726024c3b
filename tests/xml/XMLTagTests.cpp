/*
 * Checks how a TXMLTag keeps its parameters, text and subtags, and how it reads a parameter as a
 * 32-bit or 64-bit integer. Several tests run a table: each case gets a fresh tag, applies one or
 * more SetParam calls and then reads the tag back by name, by position or through Params. SetParam
 * adds, replaces and, with an empty value, removes, so a list of steps can drive a tag through a
 * whole history. SCOPED_TRACE names the case in a failure message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Exception.h"
#include "MemoryStream.h"
#include "UXMLTag.h"

namespace {

// The parameters as "name=value" in their order.
std::vector<std::string> Params(const TXMLTag& tag)
{
    // Reads by position rather than by name, so comparing the result catches a wrong order, a
    // wrong count and a wrong stored letter case together.
    std::vector<std::string> params;
    for (int i = 0; i < tag.ParamCount(); ++i) params.push_back(tag.ParamName(i) + "=" + tag.ParamValue(i));
    return params;
}

}  // namespace

// Leading spaces are skipped, then comes either a decimal number with an optional sign or a
// hexadecimal one after $, x or 0x, which takes no sign; nothing may follow the digits. Decimals
// must fit a signed 32-bit integer, while hexadecimal may use all 32 bits and wraps: $80000002 is
// 2147483650, and less 4294967296 that gives -2147483646. Leading zeros do not count towards the
// width, so $000000001 is valid and $100000000 is not.
TEST(XMLTag, GetParamAsIntFollowsTheScriptIntegerSyntax)
{
    // The expected number is compared only when valid is true; the 0 in the rejected cases is a
    // filler.
    struct Case { std::string value; int32_t expected; bool valid; };
    const std::vector<Case> cases = {
        {"0", 0, true},
        {"12", 12, true},
        {" 12", 12, true},
        {"   -7", -7, true},
        {"+5", 5, true},
        {"-0", 0, true},
        {"007", 7, true},
        {"2147483647", 2147483647, true},
        {"0000000000002147483647", 2147483647, true},
        {"-2147483648", INT32_MIN, true},
        {"$FFFFFFFF", -1, true},
        {"$80000002", -2147483646, true},
        {"$fF", 255, true},
        {"$000000001", 1, true},
        {"0x1f", 31, true},
        {"0X1F", 31, true},
        {"x10", 16, true},
        {"X10", 16, true},
        {" $10", 16, true},
        {"12 ", 0, false},
        {"2147483648", 0, false},
        {"-2147483649", 0, false},
        {"99999999999999999999", 0, false},
        {"$100000000", 0, false},
        {"-$10", 0, false},
        {"+$10", 0, false},
        {"-0x10", 0, false},
        {"abc", 0, false},
        {"12a", 0, false},
        {"+", 0, false},
        {"-", 0, false},
        {"- 5", 0, false},
        {"$", 0, false},
        {"x", 0, false},
        {"0x", 0, false},
        {"0x-1", 0, false},
        {"0x0x1", 0, false},
        {"00x1", 0, false},
        {"$G", 0, false},
        {"1.5", 0, false},
        {"1e3", 0, false},
        {"\t5", 0, false},  // only the space is skipped
        {"   ", 0, false},
    };
    for (const Case& c : cases) {
        // The quotes make leading and trailing spaces visible in a failure message.
        SCOPED_TRACE("'" + c.value + "'");
        TXMLTag tag("t");
        tag.SetParam("v", c.value);
        if (c.valid) {
            EXPECT_EQ(tag.GetParamAsInt("v"), c.expected);
            continue;
        }
        // The message is compared as well as the type, which EXPECT_THROW alone would not do. It
        // must quote the value exactly as it was set, spaces and tabs included.
        try {
            tag.GetParamAsInt("v");
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + c.value + "' is not a valid integer value");
        }
    }
}

// Positions in a data blob beyond 2 GiB: the same syntax over 64 bits.
TEST(XMLTag, GetParamAsInt64ReadsPositionsBeyondTwoGiB)
{
    // Two results differ from the 32-bit reading: 2147483648 is accepted, and $FFFFFFFF stays
    // positive. Hexadecimal ends at INT64_MAX here, so 0x8000000000000000 is an error instead of
    // wrapping to a negative number.
    struct Case { std::string value; int64_t expected; bool valid; };
    const std::vector<Case> cases = {
        {"", 0, true},
        {" 12", 12, true},
        {"2147483648", 2147483648LL, true},
        {"3221225472", 3221225472LL, true},
        {"9223372036854775807", INT64_MAX, true},
        {"-9223372036854775808", INT64_MIN, true},
        {"-5", -5, true},
        {"$FFFFFFFF", 4294967295LL, true},  // not -1: hexadecimal is never negative here
        {"0x7FFFFFFFFFFFFFFF", INT64_MAX, true},
        {"9223372036854775808", 0, false},
        {"-9223372036854775809", 0, false},
        {"99999999999999999999", 0, false},
        {"0x8000000000000000", 0, false},
        {"12 ", 0, false},
        {"abc", 0, false},
        {"-", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.value + "'");
        TXMLTag tag("t");
        tag.SetParam("v", c.value);
        if (c.valid) {
            EXPECT_EQ(tag.GetParamAsInt64("v"), c.expected);
            continue;
        }
        try {
            tag.GetParamAsInt64("v");
            ADD_FAILURE() << "no error";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + c.value + "' is not a valid integer value");
        }
    }
}

TEST(XMLTag, AbsentParametersReadAsEmptyAndZero)
{
    TXMLTag tag("t");
    // Setting and then emptying a parameter must leave the same state as never setting it, so both
    // names go through the same checks.
    tag.SetParam("gone", "5");
    tag.SetParam("gone", "");
    for (const char* name : {"missing", "gone"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(tag.GetParam(name), "");
        EXPECT_EQ(tag.GetParamAsInt(name), 0);
    }
}

TEST(XMLTag, SetParamSetsReplacesInPlaceAndRemoves)
{
    // The steps run in order on one tag, and params is the whole list expected afterwards. In the
    // second case A=9 finds the existing a, keeps position 0 and takes over the new spelling,
    // giving A=9, b=2.
    struct Step { std::string name, value; };
    struct Case { const char* title; std::vector<Step> steps; std::vector<std::string> params; };
    const std::vector<Case> cases = {
        {"appends in order", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {"a=1", "b=2", "c=3"}},
        {"replaces in place, with the later letter case", {{"a", "1"}, {"b", "2"}, {"A", "9"}}, {"A=9", "b=2"}},
        {"empty value removes", {{"a", "1"}, {"b", "2"}, {"A", ""}}, {"b=2"}},
        {"empty value of an absent name stores nothing", {{"a", ""}}, {}},
        {"values may hold '='", {{"a", "x=y"}}, {"a=x=y"}},
        {"an empty name is a name", {{"", "1"}, {"a", "2"}, {"", "3"}}, {"=3", "a=2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TXMLTag tag("t");
        for (const Step& step : c.steps) tag.SetParam(step.name, step.value);
        EXPECT_EQ(Params(tag), c.params);
    }
}

TEST(XMLTag, GetParamIgnoresCase)
{
    TXMLTag tag("t");
    tag.SetParam("InstPath", "C:\\Program Files\\X");
    tag.SetParam("a", "x=y");
    EXPECT_EQ(tag.GetParam("instpath"), "C:\\Program Files\\X");
    EXPECT_EQ(tag.GetParam("INSTPATH"), "C:\\Program Files\\X");
    EXPECT_EQ(tag.GetParam("a"), "x=y");
    // A name must match in full: inst is only the beginning of InstPath.
    EXPECT_EQ(tag.GetParam("inst"), "");
}

// Names match by their ASCII letters alone: other letters must be written as they are.
TEST(XMLTag, ParameterNamesFoldAsciiLettersOnly)
{
    TXMLTag tag("t");
    tag.SetParam("ID", "1");
    tag.SetParam("Fil\xC9", "2");  // FilÉ in Windows-1252
    EXPECT_EQ(tag.GetParam("id"), "1");
    EXPECT_EQ(tag.GetParam("iD"), "1");
    // The literal is in two pieces because a hexadecimal escape takes every hexadecimal digit that
    // follows, so an adjoining D would become part of it.
    EXPECT_EQ(tag.GetParam("\xDD" "D"), "");  // the Turkish capital dotted I is no ASCII letter
    EXPECT_EQ(tag.GetParam("fil\xC9"), "2");
    EXPECT_EQ(tag.GetParam("FIL\xE9"), "");
}

TEST(XMLTag, SubTagsKeepTheirOrderAndIndexesAreChecked)
{
    TXMLTag tag("t");
    tag.AddSubTag("a");
    // AddSubTag returns the new subtag itself, so the text lands in the tree and not in a copy;
    // the check of SubTag(1) depends on it.
    tag.AddSubTag("b").SetText("x");
    ASSERT_EQ(tag.SubTagCount(), 2);
    EXPECT_EQ(tag.SubTag(0).Name(), "a");
    EXPECT_EQ(tag.SubTag(1).Text(), "x");
    // One below the range, the count itself as the first index past the end, and one far outside.
    for (int index : {-1, 2, 1000}) {
        SCOPED_TRACE(index);
        try {
            tag.SubTag(index);
            ADD_FAILURE() << "no error";
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
    // Parameters have the same bounds check; this tag has none, so even index 0 is out of range.
    EXPECT_THROW(tag.ParamName(0), EListError);
}

TEST(XMLTag, ClearKeepsOnlyTheName)
{
    // Text, a parameter and a subtag are all set first, so that forgetting to clear any one of
    // them shows up.
    TXMLTag tag("t");
    tag.SetParam("a", "1");
    tag.SetText("text");
    tag.AddSubTag("s");
    tag.Clear();
    EXPECT_EQ(tag.Name(), "t");
    EXPECT_EQ(tag.ParamCount(), 0);
    EXPECT_EQ(tag.Text(), "");
    EXPECT_EQ(tag.SubTagCount(), 0);
}

TEST(XMLTag, LoadsFromTheTokenisersCurrentToken)
{
    // No call moves the tokeniser on before the load, so its first token must already be current
    // after construction. The trailing next tag shows that loading stops right after the closing
    // item tag.
    TMemoryStream stream("<item size=\"10\">Readme.txt</item><next>");
    TTokeniser t(stream);
    TXMLTag tag("item");
    tag.LoadFromTokeniser(t);
    EXPECT_EQ(tag.GetParamAsInt("size"), 10);
    EXPECT_EQ(tag.Text(), "Readme.txt");
    EXPECT_EQ(t.Kind(), tkOpenTag);  // the token after the closing tag is current
    EXPECT_EQ(t.TagName(), "next");
}

// The parameters are found through an index beside their ordered list; these steps mix adds,
// case-insensitive replacements and removals so that every path of the index is crossed,
// removals that close up the list included (more removed than kept).
TEST(XMLTag, ParameterIndexFindsNamesIgnoringCaseAndKeepsTheOrder)
{
    struct Step { std::string name, value; };
    struct Case { const char* title; std::vector<Step> steps; std::vector<std::string> params; };
    const std::vector<Case> cases = {
        {"re-added after removal goes last", {{"a", "1"}, {"b", "2"}, {"a", ""}, {"A", "3"}}, {"b=2", "A=3"}},
        {"replacement after a removal before it",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"a", ""}, {"C", "9"}}, {"b=2", "C=9"}},
        {"most removed, then read",
         {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"A", ""}, {"B", ""}, {"c", ""}, {"e", "5"}},
         {"d=4", "e=5"}},
        {"all removed", {{"a", "1"}, {"b", "2"}, {"a", ""}, {"b", ""}}, {}},
        {"removing twice is harmless", {{"a", "1"}, {"b", "2"}, {"a", ""}, {"a", ""}}, {"b=2"}},
        {"names differing only in case are one", {{"Version", "1"}, {"VERSION", "2"}, {"version", "3"}},
         {"version=3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TXMLTag tag("t");
        for (const Step& step : c.steps) tag.SetParam(step.name, step.value);
        EXPECT_EQ(Params(tag), c.params);
        // Params has just read the tag by position; each name is now looked up on its own, to show
        // that positions and index still agree after the list was closed up.
        for (const std::string& param : c.params) {
            const std::string name = param.substr(0, param.find('='));
            const std::string value = param.substr(param.find('=') + 1);
            EXPECT_EQ(tag.GetParam(name), value) << name;
            // No case stores a name with this X in front, so finding one would mean that the index
            // matched only part of a name.
            EXPECT_EQ(tag.GetParam("X" + name), "") << name;
        }
    }
}

TEST(XMLTag, ParameterIndexStaysRightThroughManyRemovals)
{
    // Interleaved with reads by position, which close up the list whenever slots are empty.
    TXMLTag tag("t");
    const int count = 1000;
    for (int i = 0; i < count; ++i) tag.SetParam("p" + std::to_string(i), std::to_string(i));
    // Removes the even names, spelled with a capital P so that removal must ignore case too. The
    // first pass already takes p0, which makes p1 the first name at every read by position.
    for (int i = 0; i < count; i += 2) {
        tag.SetParam("P" + std::to_string(i), "");
        if (i % 100 == 0) {
            EXPECT_EQ(tag.ParamName(0), "p1");
        }
    }
    // Fatal on a mismatch, because the loop below reads every position up to this count.
    ASSERT_EQ(tag.ParamCount(), count / 2);
    for (int i = 0; i < count / 2; ++i) {
        // The odd names are left in their old order: position 3 holds p7, while p6 must be gone.
        EXPECT_EQ(tag.ParamName(i), "p" + std::to_string(2 * i + 1));
        EXPECT_EQ(tag.GetParam("p" + std::to_string(2 * i)), "");
        EXPECT_EQ(tag.GetParam("P" + std::to_string(2 * i + 1)), std::to_string(2 * i + 1));
    }
}

// A tag keeps a few parameters packed and many in a list with an index; the move from one to
// the other, at the 17th parameter, keeps every name, value, letter case and position.
TEST(XMLTag, ParametersKeepTheirOrderWhenATagOutgrowsThePackedForm)
{
    // The largest packed tag, the first one past the limit, and one well past it.
    for (int count : {16, 17, 40}) {
        SCOPED_TRACE(count);
        TXMLTag tag("t");
        for (int i = 0; i < count; ++i) tag.SetParam("p" + std::to_string(i), "v" + std::to_string(i));
        tag.SetParam("P3", "replaced");  // in place, with the new letter case
        tag.SetParam("p5", "");          // removed
        // One removal leaves count - 1 parameters, and those after p5 move down by one, so
        // position 5 holds p6.
        ASSERT_EQ(tag.ParamCount(), count - 1);
        EXPECT_EQ(tag.ParamName(3), "P3");
        EXPECT_EQ(tag.ParamValue(3), "replaced");
        EXPECT_EQ(tag.ParamName(5), "p6");
        EXPECT_EQ(tag.GetParam("P" + std::to_string(count - 1)), "v" + std::to_string(count - 1));
        EXPECT_EQ(tag.GetParam("p5"), "");
        tag.SetParam("late", "x");
        // The new parameter takes the last position: with 16 set and one removed, 15 remain at 0
        // to 14 and late goes to 15.
        EXPECT_EQ(tag.ParamName(count - 1), "late");
        EXPECT_EQ(tag.GetParamAsInt("absent"), 0);
    }
}
