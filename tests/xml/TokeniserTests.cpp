/*
 * Cuts short pieces of markup into tokens and compares them, written as plain strings, with the
 * expected list. The tokeniser scans its first token while it is constructed, so a caller looks at
 * Kind first and calls NextToken to go on. The remaining tests check which fields outlive a token,
 * that the end is stable, where the stream is left and how an error is raised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MemoryStream.h"
#include "UTokeniser.h"

namespace {

std::string Describe(const TTokeniser& t)
{
    // Reads just the fields that belong to the current kind, because the others may still hold
    // values of earlier tokens.
    switch (t.Kind()) {
    case tkEnd: return "end";
    case tkOpenTag: return "open:" + t.TagName();
    case tkCloseTag: return "close:" + t.TagName();
    case tkParam: return "param:" + t.ParamName() + "=" + t.ParamValue();
    case tkText: return "text:" + t.Text();
    }
    return "?";
}

// Every token up to and including the end, or up to the error, as one line each.
std::vector<std::string> Tokens(const std::string& markup)
{
    std::vector<std::string> tokens;
    TMemoryStream stream(markup);
    try {
        TTokeniser t(stream);
        // The limit of 100 tokens turns a tokeniser that never reports the end into a failed
        // comparison instead of a hanging test.
        for (int guard = 0; guard < 100; ++guard) {
            tokens.push_back(Describe(t));
            if (t.Kind() == tkEnd) break;
            t.NextToken();
        }
    } catch (const ETokeniser& e) {
        // Tokens gathered before the error stay in the list, so "<a x=1>" gives "open:a" followed
        // by the error line.
        tokens.push_back("error:" + e.Message());
    }
    return tokens;
}

const std::string QuoteError = "error:Parameter values must be enclosed in double quotes";

}  // namespace

TEST(Tokeniser, CutsMarkupIntoTokens)
{
    struct Case { std::string markup; std::vector<std::string> tokens; };
    // A tag name runs up to a blank or ">", so "<br/>" is named "br/" and a "=" directly after the
    // name belongs to it. Text loses its leading blanks but keeps trailing ones, and entities are
    // not decoded. A value without its opening quote is an error, while one without its closing
    // quote simply runs to the end of input. A NUL ends the markup wherever it stands.
    const std::vector<Case> cases = {
        {"", {"end"}},
        {" \r\n\t \r\n", {"end"}},
        {"<qiv version=\"205\">\r\n<group>", {"open:qiv", "param:version=205", "open:group", "end"}},
        {"<a b>", {"open:a", "param:b=", "end"}},
        {"<a x = \"1\"y=\"2\" >", {"open:a", "param:x=1", "param:y=2", "end"}},
        {"<a\r\n  x\t=\r\n\"1\"\r\n>", {"open:a", "param:x=1", "end"}},
        {"<a x=\"\">", {"open:a", "param:x=", "end"}},
        {"<a x=\"1>2\">", {"open:a", "param:x=1>2", "end"}},
        {"<a x=\"<b> = c\">", {"open:a", "param:x=<b> = c", "end"}},
        {"<a x=\"one\r\ntwo\">", {"open:a", "param:x=one  two", "end"}},
        {"<a x=\"abc", {"open:a", "param:x=abc", "end"}},
        {"<t =\"1\">", {"open:t", "param:=1", "end"}},
        {"<t=\"1\">", {"open:t=\"1\"", "end"}},
        {"</a >", {"close:a", "end"}},
        {"</ a>", {"close:", "param:a=", "end"}},
        {"</a b=\"1\">", {"close:a", "param:b=1", "end"}},
        {"<br/>", {"open:br/", "end"}},
        {"<a x=\"1\"/>", {"open:a", "param:x=1", "param:/=", "end"}},
        {"<?xml version=\"1.0\"?>", {"open:?xml", "param:version=1.0", "param:?=", "end"}},
        {"<!-- note -->", {"open:!--", "param:note=", "param:--=", "end"}},
        {"<a <b>", {"open:a", "open:b", "end"}},
        {"<a x<b>", {"open:a", "param:x<b=", "end"}},  // a "<" within a parameter name belongs to it
        {"<", {"open:", "end"}},
        {"<a>  hello  </a>", {"open:a", "text:hello  ", "close:a", "end"}},
        {"<a>x\ty\r\nz</a>", {"open:a", "text:x y  z", "close:a", "end"}},
        {"<a x=\"&lt;\">&lt;&amp;</a>", {"open:a", "param:x=&lt;", "text:&lt;&amp;", "close:a", "end"}},
        {"  lead <a>", {"text:lead ", "open:a", "end"}},
        {"<a>tail", {"open:a", "text:tail", "end"}},
        {"<a></a>\r\n  after", {"open:a", "close:a", "text:after", "end"}},
        {std::string("<a>ab\0cd</a>", 12), {"open:a", "text:ab", "end"}},
        {std::string("<a\0 x>", 6), {"open:a", "end"}},
        {std::string("<a x=\"v\0w\">", 11), {"open:a", "param:x=v", "end"}},
        {"<a x=1>", {"open:a", QuoteError}},
        {"<a x='1'>", {"open:a", QuoteError}},
        {"<a x=", {"open:a", QuoteError}},
        {"<a x=  \r\n", {"open:a", QuoteError}},
        {"<a x=>", {"open:a", QuoteError}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(Tokens(c.markup), c.tokens);
    }
}

TEST(Tokeniser, FieldsKeepTheirValuesWhileOtherKindsGoBy)
{
    TMemoryStream stream("<a x=\"1\">text<b y=\"2\">");
    TTokeniser t(stream);
    // The constructor has already taken "<a", so the first call gives the parameter.
    EXPECT_EQ(t.NextToken(), tkParam);
    EXPECT_EQ(t.TagName(), "a");
    EXPECT_EQ(t.NextToken(), tkText);
    // Parameter fields change only with the next parameter, so they can still be read while the
    // text is current. Kind alone tells which fields are fresh.
    EXPECT_EQ(t.ParamName(), "x");
    EXPECT_EQ(t.ParamValue(), "1");
    EXPECT_EQ(t.NextToken(), tkOpenTag);
    EXPECT_EQ(t.Text(), "text");
    EXPECT_EQ(t.NextToken(), tkParam);
    EXPECT_EQ(t.TagName(), "b");
    EXPECT_EQ(t.Text(), "text");
}

TEST(Tokeniser, StaysAtTheEnd)
{
    TMemoryStream stream("<a>");
    TTokeniser t(stream);
    // The first call reaches the end and the next two must repeat it rather than fail or read on.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.NextToken(), tkEnd);
    EXPECT_EQ(t.Kind(), tkEnd);
}

TEST(Tokeniser, LeavesTheStreamAfterTheLookAheadCharacter)
{
    struct Case { std::string markup; int tokens; int64_t position; };
    const std::vector<Case> cases = {
        {"", 1, 0},
        {"<a> bc", 1, 5},           // the ">" blanks are consumed and "b" is the look-ahead
        {"<a>bc</a>", 2, 6},        // text ends at "<", which is the look-ahead
        {"<a></a>" + std::string(5000, 'z'), 2, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup.substr(0, 20));
        TMemoryStream stream(c.markup);
        {
            TTokeniser t(stream);
            // The count includes the token scanned by the constructor, hence the start at 1: a
            // case with 2 tokens makes one call.
            for (int i = 1; i < c.tokens; ++i) t.NextToken();
        }
        // In the last case the two tags take 7 bytes and the look-ahead "z" makes 8, although a
        // whole block had been read. The position is right only once the tokeniser is destroyed.
        EXPECT_EQ(stream.Position(), c.position);
    }
}

TEST(Tokeniser, ErrorIsAnException)
{
    TMemoryStream stream("<a x=1>");
    // Construction stands outside the try block because the opening tag itself is sound; the
    // missing quote is met only when the parameter is scanned.
    TTokeniser t(stream);
    try {
        t.NextToken();
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Parameter values must be enclosed in double quotes");
    }
}
