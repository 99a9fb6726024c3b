#include "UTokeniser.h"

namespace {
// The reader has already folded tabs and line breaks into spaces, so a space is every blank.
bool IsBlank(char c) { return c == ' '; }
}

TTokeniser::TTokeniser(TStream& stream, int firstLine) : reader_(stream), firstLine_(firstLine)
{
    Read();
    SkipBlanks();
    NextToken();
}

void TTokeniser::SkipBlanks()
{
    while (IsBlank(ch_)) Read();
}

TTokenKind TTokeniser::NextToken()
{
    tokenLine_ = CurrentLine();
    tokenStart_ = reader_.Consumed() - 1;  // the look-ahead character is the token's first
    if (ch_ == '\0')
        kind_ = tkEnd;  // nothing consumed: the end stays the end
    else if (ch_ == '<')
        ReadTag();      // also inside a tag: a "<" always starts a new one
    else if (inTag_)
        ReadParam();
    else
        ReadText();
    return kind_;
}

void TTokeniser::EndTag()
{
    VARNEL_ASSERT(ch_ == '>');
    // Line breaks and indentation after a tag never become text.
    Read();
    SkipBlanks();
    inTag_ = false;
}

void TTokeniser::ReadTag()
{
    VARNEL_ASSERT(ch_ == '<');
    inTag_ = true;
    Read();
    if (ch_ == '/') {
        kind_ = tkCloseTag;
        Read();
    } else {
        kind_ = tkOpenTag;
    }
    tagName_.clear();
    while (ch_ != '\0' && !IsBlank(ch_) && ch_ != '>') {
        tagName_ += ch_;
        Read();
    }
    SkipBlanks();
    if (ch_ == '>') EndTag();
}

void TTokeniser::ReadParam()
{
    VARNEL_ASSERT(ch_ != '\0' && !IsBlank(ch_));
    paramName_.clear();
    paramValue_.clear();
    while (ch_ != '\0' && !IsBlank(ch_) && ch_ != '=' && ch_ != '>') {
        paramName_ += ch_;
        Read();
    }
    SkipBlanks();
    if (ch_ == '=') {
        Read();
        SkipBlanks();
        if (ch_ != '"') throw ETokeniser(SValueNotQuoted, CurrentLine());
        Read();
        while (ch_ != '\0' && ch_ != '"') {
            paramValue_ += ch_;
            Read();
        }
        // A value cut off by the end of the data is delivered as it stands.
        if (ch_ == '"') {
            Read();
            SkipBlanks();
        }
    }
    if (ch_ == '>') EndTag();
    kind_ = tkParam;
}

void TTokeniser::ReadText()
{
    text_.clear();
    while (ch_ != '\0' && ch_ != '<') {
        text_ += ch_;
        Read();
    }
    kind_ = tkText;
}
