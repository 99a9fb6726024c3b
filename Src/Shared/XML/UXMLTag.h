// TXMLTag: one node of a markup tree: a name, ordered parameters, a text and ordered subtags.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Exception.h"
#include "UCharStreamWriter.h"
#include "UTokeniser.h"

// Carries the line of the markup where the error was found (EMarkupError::Line).
class EXMLTag : public EMarkupError { public: using EMarkupError::EMarkupError; };

// The integer syntax of GetParamAsInt, for texts other than parameters; here an empty text is
// not an integer either. Raises EConvertError "'%s' is not a valid integer value".
int32_t StrToInt(const std::string& text);

// The open markup from which the subtags of tags kept on file are read again; shared by the
// tags of one loading. Emptied when its owner closes the file.
struct TSubTagSource {
    std::unique_ptr<TStream> Stream;
};

class TXMLTag {
public:
    // Loading refuses markup nested deeper than this, counting the tag it starts at as level 1,
    // so that hostile input ends in an error instead of exhausting the stack.
    static constexpr int MaxNestingDepth = 256;

    explicit TXMLTag(const std::string& name);
    ~TXMLTag();
    TXMLTag(const TXMLTag&) = delete;
    TXMLTag& operator=(const TXMLTag&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Text() const { return text_; }
    // The line of the markup on which the tag opened, counting from 1; 0 for a tag that was
    // built rather than loaded.
    int Line() const { return line_; }
    // For tags a tool builds in place of loaded ones, so that messages still point at the line.
    void SetLine(int line) { line_ = line; }
    void SetText(const std::string& text) { text_ = text; }

    // Empties parameters, text and subtags; the name stays.
    void Clear();

    // Parameter names are matched ignoring the case of ASCII letters, whatever the user's
    // locale. An absent parameter reads as empty text, or as 0 through GetParamAsInt.
    std::string GetParam(const std::string& name) const;
    // Decimal with an optional sign, or hexadecimal after "$", "x", "X", "0x" or "0X" (any 32-bit
    // pattern); leading spaces are skipped. Otherwise raises EConvertError
    // "'%s' is not a valid integer value".
    int32_t GetParamAsInt(const std::string& name) const;
    // The same syntax over the 64-bit range, hexadecimal as a non-negative value: for the
    // positions in a data blob, which may lie beyond 2 GiB.
    int64_t GetParamAsInt64(const std::string& name) const;
    // Replaces a matching parameter in its place (taking the new name's letter case), appends a
    // new one, or, for an empty value, removes it.
    void SetParam(const std::string& name, const std::string& value);

    // Parameters in their order, for callers that list them all.
    int ParamCount() const
    {
        return wide_ ? static_cast<int>(wide_->Params.size() - wide_->Removed) : packedCount_;
    }
    std::string ParamName(int index) const;
    std::string ParamValue(int index) const;

    // Raises EListError "List index out of bounds (%d)" for an index outside 0..SubTagCount()-1.
    // Not for a tag whose subtags are kept on file (an assertion failure): walk those with
    // ForEachSubTag.
    TXMLTag& SubTag(int index);
    const TXMLTag& SubTag(int index) const;
    int SubTagCount() const { return onFile_ ? onFile_->Count : static_cast<int>(subTags_.size()); }
    // Appends a new, empty subtag owned by this tag (not to one whose subtags are on file).
    TXMLTag& AddSubTag(const std::string& name);
    // Inserts a new, empty subtag owned by this tag at index (0..SubTagCount()).
    TXMLTag& InsertSubTag(int index, const std::string& name);

    // Calls Visit with each subtag, in order. Subtags kept on file are read again at each walk,
    // one at a time: the tag Visit gets lives for that call only, and changes to it are lost.
    // Visit may walk other tags of the same file.
    void ForEachSubTag(const std::function<void(TXMLTag&)>& visit);
    void ForEachSubTag(const std::function<void(const TXMLTag&)>& visit) const;
    bool SubTagsOnFile() const { return onFile_ != nullptr; }

    // Replaces the content (not the name) by the tag starting at the tokeniser's current token;
    // returns with the token after its closing tag current.
    void LoadFromTokeniser(TTokeniser& tokeniser);
    // The same, keeping the subtags of each of this tag's subtags named OnFileName on file:
    // they are checked as they are read but not kept, and each walk reads them again from
    // Source, on whose stream the tokeniser reads. Memory then does not grow with them.
    void LoadFromTokeniser(TTokeniser& tokeniser, const std::shared_ptr<TSubTagSource>& source,
                           const std::string& onFileName);
    // Writes this tag and its subtree: no indentation, no escaping, CR LF after closing tags.
    void SaveToWriter(TCharStreamWriter& writer) const;

private:
    // Which subtags a loading keeps on file: those of the subtags named Name of the tag at
    // depth 1.
    struct TOnFileRule {
        const std::shared_ptr<TSubTagSource>& Source;
        const std::string& Name;
    };
    // Where the subtags of a tag kept on file lie in the markup.
    struct TOnFile {
        std::shared_ptr<TSubTagSource> Source;
        int64_t Position = 0;  // of the first subtag's "<"
        int Line = 0;          // of the first subtag
        int Count = 0;
        int Depth = 0;         // of the tag that has them
    };

    void LoadFromTokeniser(TTokeniser& tokeniser, int depth, const TOnFileRule* rule);
    void LoadParam(TTokeniser& tokeniser);
    void LoadText(TTokeniser& tokeniser);
    void LoadSubTag(TTokeniser& tokeniser, int depth, const TOnFileRule* rule);
    void ReadSubTagsOnFile(const std::function<void(TXMLTag&)>& visit) const;
    void FreeSubTags();
    struct TParam {
        std::string Name;
        std::string Value;  // empty: removed, waiting for CompactParams
    };
    // The parameters of a tag that has many: in the order added, and beside them an index from
    // each name's key to its slot, so that finding a name costs the same however many
    // parameters a tag has. A removal only empties its slot; the slots are closed up once they
    // are the majority, or before a parameter is read by its position.
    struct TWideParams {
        std::vector<TParam> Params;
        std::unordered_map<std::string, size_t> Index;
        size_t Removed = 0;
    };
    // Where a packed parameter lies in packedParams_.
    struct TPackedParam {
        size_t Start;     // its name
        size_t NameEnd;   // the zero byte after the name
        size_t ValueEnd;  // the zero byte after the value
    };
    // Beyond this many parameters a tag keeps them wide.
    static constexpr int MaxPackedParams = 16;

    bool NextPackedParam(size_t start, TPackedParam& param) const;
    bool FindPackedParam(const std::string& name, TPackedParam& param) const;
    void SetPackedParam(const std::string& name, const std::string& value);
    void WidenParams();
    const TParam* FindWideParam(const std::string& name) const;
    void SetWideParam(const std::string& name, const std::string& value);
    void RemoveWideParam(size_t slot);
    void CompactParams() const;
    void CheckParamIndex(int index) const;
    // The parameter at a position (checked), as name and value.
    std::pair<std::string, std::string> ParamAt(int index) const;

    std::string name_;
    std::string text_;
    int line_ = 0;
    // Most tags have a handful of parameters, and a script may have hundreds of thousands of
    // such tags: their parameters are packed into one text, each as its name, a zero byte, its
    // value and a zero byte (neither can hold a zero byte: it ends the markup), and found by
    // comparing the names one by one. A tag that gets more than MaxPackedParams moves them to
    // wide_ for good. Closing up the wide list changes how the parameters are stored, never
    // what they are, so the const readers may do it: hence mutable.
    std::string packedParams_;
    int packedCount_ = 0;
    mutable std::unique_ptr<TWideParams> wide_;
    std::vector<std::unique_ptr<TXMLTag>> subTags_;
    std::unique_ptr<TOnFile> onFile_;  // set: the subtags are on file, and subTags_ is empty
};
