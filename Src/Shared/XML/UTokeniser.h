// TTokeniser: cuts markup into opening tags, closing tags, parameters and text runs.
#pragma once

#include <cstdint>
#include <string>

#include "Exception.h"
#include "Stream.h"
#include "UCharStreamReader.h"
#include "USharedMessages.h"

enum TTokenKind { tkEnd, tkOpenTag, tkCloseTag, tkParam, tkText };

// An error of the markup, with the line where it was found beside its message (the message is
// the text every caller reports; the line is for tools that point at the place).
class EMarkupError : public Exception {
public:
    explicit EMarkupError(std::string message, int line = 0) : Exception(std::move(message)), line_(line) {}
    // Counting from 1; 0 when not known.
    int Line() const { return line_; }

private:
    int line_;
};

class ETokeniser : public EMarkupError { public: using EMarkupError::EMarkupError; };

class TTokeniser {
public:
    // The stream must stand at the start of the markup; the first token is current on return.
    // FirstLine is the line the stream's position lies on, for markup read again from the
    // middle of a file.
    explicit TTokeniser(TStream& stream, int firstLine = 1);
    // Leaves the stream after the last character consumed, the look-ahead character included.
    ~TTokeniser() = default;
    TTokeniser(const TTokeniser&) = delete;
    TTokeniser& operator=(const TTokeniser&) = delete;

    // Scans the next token and returns its kind; after tkEnd every call yields tkEnd again.
    TTokenKind NextToken();

    // Each text field is emptied only when a token of its own kind starts, so TagName still
    // names the last tag while that tag's parameters are delivered.
    TTokenKind Kind() const { return kind_; }
    const std::string& TagName() const { return tagName_; }
    const std::string& ParamName() const { return paramName_; }
    const std::string& ParamValue() const { return paramValue_; }
    const std::string& Text() const { return text_; }
    // The line on which the current token starts (for tkEnd: where the data ended), from 1.
    int Line() const { return tokenLine_; }
    // The stream position of the current token's first character, so that markup can be read
    // again from there.
    int64_t TokenPosition() const { return static_cast<int64_t>(reader_.StartPosition()) + tokenStart_; }

private:
    void ReadTag();
    void ReadParam();
    void ReadText();
    void EndTag();
    void Read() { ch_ = reader_.ReadChar(); }
    void SkipBlanks();
    // The line of the look-ahead character (where a token starts, it is never a line break).
    int CurrentLine() const { return reader_.LineFeeds() + firstLine_; }

    TCharStreamReader reader_;
    int firstLine_;
    int32_t tokenStart_ = 0;  // characters consumed before the current token
    char ch_ = '\0';       // look-ahead: the first character not yet taken into a token
    bool inTag_ = false;   // from a tag's "<" until its ">" has been consumed
    TTokenKind kind_ = tkEnd;
    int tokenLine_ = 1;
    std::string tagName_;
    std::string paramName_;
    std::string paramValue_;
    std::string text_;
};
