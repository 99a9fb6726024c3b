// TTokeniser: cuts markup into opening tags, closing tags, parameters and text runs.
#pragma once

#include <string>

#include "Exception.h"
#include "Stream.h"
#include "UCharStreamReader.h"

enum TTokenKind { tkEnd, tkOpenTag, tkCloseTag, tkParam, tkText };

class ETokeniser : public Exception { public: using Exception::Exception; };

extern const char* const SValueNotQuoted;  // "Parameter values must be enclosed in double quotes"

class TTokeniser {
public:
    // The stream must stand at the start of the markup; the first token is current on return.
    explicit TTokeniser(TStream& stream);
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

private:
    void ReadTag();
    void ReadParam();
    void ReadText();
    void EndTag();
    void Read() { ch_ = reader_.ReadChar(); }
    void SkipBlanks();

    TCharStreamReader reader_;
    char ch_ = '\0';       // look-ahead: the first character not yet taken into a token
    bool inTag_ = false;   // from a tag's "<" until its ">" has been consumed
    TTokenKind kind_ = tkEnd;
    std::string tagName_;
    std::string paramName_;
    std::string paramValue_;
    std::string text_;
};
