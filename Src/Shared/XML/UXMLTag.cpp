#include "UXMLTag.h"

#include "Format.h"
#include "TextCompare.h"

const char* const SOpeningTagExpected = "XML Error: Opening tag expected";
const char* const STagExpected = "XML Error: Tag <%s> expected";
const char* const SUnexpectedEndOfFile = "XMLError: Unexpected end of file while reading tag <%s>";
const char* const SClosingTagMismatch = "XML Error: Closing tag </%s> expected but found </%s>";
const char* const STagsNestedTooDeeply = "XML Error: Tag <%s> is nested more than %s levels deep";
const char* const SInvalidInteger = "'%s' is not a valid integer value";
const char* const SListIndexError = "List index out of bounds (%d)";

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the hexadecimal prefix at pos ("$", "x", "X", "0x", "0X"), or 0 when there is none.
size_t HexPrefixLength(const std::string& text, size_t pos)
{
    if (pos >= text.size()) return 0;
    const char first = text[pos];
    if (first == '$' || first == 'x' || first == 'X') return 1;
    if (first == '0' && pos + 1 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) return 2;
    return 0;
}

// Digits from pos to the end in the given base; false when there are none, one is not a digit
// of the base, or the value exceeds limit. Leading zeros never count towards the limit.
bool ParseDigits(const std::string& text, size_t pos, int base, uint64_t limit, uint64_t& value)
{
    if (pos >= text.size()) return false;
    value = 0;
    for (; pos < text.size(); ++pos) {
        const int digit = base == 16 ? HexDigitValue(text[pos]) : (IsDecimalDigit(text[pos]) ? text[pos] - '0' : -1);
        if (digit < 0) return false;
        value = value * base + digit;
        if (value > limit) return false;
    }
    return true;
}

// The script's integer syntax; false for anything outside it.
bool TryStrToInt32(const std::string& text, int32_t& result)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    uint64_t value = 0;
    if (const size_t prefix = HexPrefixLength(text, pos)) {
        // Any 32-bit pattern, taken as two's complement: "$FFFFFFFF" is -1.
        if (!ParseDigits(text, pos + prefix, 16, 0xFFFFFFFFu, value)) return false;
        result = static_cast<int32_t>(static_cast<uint32_t>(value));
        return true;
    }
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    const uint64_t limit = negative ? 2147483648u : 2147483647u;
    if (!ParseDigits(text, pos, 10, limit, value)) return false;
    result = static_cast<int32_t>(negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value));
    return true;
}

[[noreturn]] void RaiseListIndexError(int index)
{
    std::string message = SListIndexError;
    message.replace(message.find("%d"), 2, std::to_string(index));
    throw EListError(message);
}

}  // namespace

TXMLTag::TXMLTag(const std::string& name) : name_(name) {}

TXMLTag::~TXMLTag() { FreeSubTags(); }

void TXMLTag::FreeSubTags()
{
    while (!subTags_.empty()) subTags_.pop_back();  // the last one first
}

void TXMLTag::Clear()
{
    params_.clear();
    paramIndex_.clear();
    removedParams_ = 0;
    FreeSubTags();
    text_.clear();
}

const TXMLTag::TParam* TXMLTag::FindParam(const std::string& name) const
{
    const auto found = paramIndex_.find(TextKeyLocale(name));
    return found == paramIndex_.end() ? nullptr : &params_[found->second];
}

std::string TXMLTag::GetParam(const std::string& name) const
{
    const TParam* param = FindParam(name);
    return param == nullptr ? std::string() : param->Value;
}

int32_t StrToInt(const std::string& text)
{
    int32_t result = 0;
    if (!TryStrToInt32(text, result)) throw EConvertError(FormatText(SInvalidInteger, {text}));
    return result;
}

int32_t TXMLTag::GetParamAsInt(const std::string& name) const
{
    const std::string value = GetParam(name);
    if (value.empty()) return 0;
    return StrToInt(value);
}

void TXMLTag::SetParam(const std::string& name, const std::string& value)
{
    const std::string key = TextKeyLocale(name);
    const auto found = paramIndex_.find(key);
    if (value.empty()) {
        // An empty value is never stored: setting one removes the parameter.
        if (found != paramIndex_.end()) {
            const size_t slot = found->second;
            paramIndex_.erase(found);
            RemoveParam(slot);
        }
    } else if (found != paramIndex_.end()) {
        params_[found->second] = {name, value};  // in its place, with the new name's letter case
    } else {
        paramIndex_.emplace(key, params_.size());
        params_.push_back({name, value});
    }
}

// Closing up the list at every removal would make removing many parameters quadratic; the
// emptied slot waits until the removed ones are the majority.
void TXMLTag::RemoveParam(size_t slot)
{
    params_[slot] = TParam();
    ++removedParams_;
    if (removedParams_ * 2 > params_.size()) CompactParams();
}

void TXMLTag::CompactParams() const
{
    if (removedParams_ == 0) return;
    std::vector<TParam> kept;
    kept.reserve(params_.size() - removedParams_);
    paramIndex_.clear();
    for (TParam& param : params_) {
        if (param.Value.empty()) continue;
        paramIndex_.emplace(TextKeyLocale(param.Name), kept.size());
        kept.push_back(std::move(param));
    }
    params_ = std::move(kept);
    removedParams_ = 0;
}

void TXMLTag::CheckParamIndex(int index) const
{
    if (index < 0 || index >= ParamCount()) RaiseListIndexError(index);
    CompactParams();
}

std::string TXMLTag::ParamName(int index) const
{
    CheckParamIndex(index);
    return params_[size_t(index)].Name;
}

std::string TXMLTag::ParamValue(int index) const
{
    CheckParamIndex(index);
    return params_[size_t(index)].Value;
}

TXMLTag& TXMLTag::SubTag(int index)
{
    if (index < 0 || index >= SubTagCount()) RaiseListIndexError(index);
    return *subTags_[index];
}

const TXMLTag& TXMLTag::SubTag(int index) const
{
    return const_cast<TXMLTag*>(this)->SubTag(index);
}

TXMLTag& TXMLTag::AddSubTag(const std::string& name)
{
    subTags_.push_back(std::make_unique<TXMLTag>(name));
    return *subTags_.back();
}

TXMLTag& TXMLTag::InsertSubTag(int index, const std::string& name)
{
    if (index < 0 || index > SubTagCount()) RaiseListIndexError(index);
    return **subTags_.insert(subTags_.begin() + index, std::make_unique<TXMLTag>(name));
}

void TXMLTag::LoadFromTokeniser(TTokeniser& tokeniser) { LoadFromTokeniser(tokeniser, 1); }

void TXMLTag::LoadFromTokeniser(TTokeniser& t, int depth)
{
    Clear();
    if (t.Kind() != tkOpenTag) throw EXMLTag(SOpeningTagExpected, t.Line());
    if (t.TagName() != name_) throw EXMLTag(FormatText(STagExpected, {name_}), t.Line());
    line_ = t.Line();
    t.NextToken();
    while (t.Kind() != tkCloseTag) {
        switch (t.Kind()) {
        case tkEnd: throw EXMLTag(FormatText(SUnexpectedEndOfFile, {name_}), t.Line());
        case tkOpenTag: LoadSubTag(t, depth); break;
        case tkParam: LoadParam(t); break;
        case tkText: LoadText(t); break;
        case tkCloseTag: break;
        }
    }
    if (t.TagName() != name_)
        throw EXMLTag(FormatText(SClosingTagMismatch, {name_, t.TagName()}), t.Line());
    t.NextToken();  // the caller continues with the token after this tag
}

void TXMLTag::LoadSubTag(TTokeniser& t, int depth)
{
    VARNEL_ASSERT(t.Kind() == tkOpenTag);
    // Each level costs a stack frame; markup nested without bound would otherwise crash the process.
    if (depth >= MaxNestingDepth)
        throw EXMLTag(FormatText(STagsNestedTooDeeply, {t.TagName(), std::to_string(MaxNestingDepth)}), t.Line());
    // Owned from the moment it is attached, even if its loading fails.
    AddSubTag(t.TagName()).LoadFromTokeniser(t, depth + 1);
}

void TXMLTag::LoadParam(TTokeniser& t)
{
    VARNEL_ASSERT(t.Kind() == tkParam);
    SetParam(t.ParamName(), t.ParamValue());
    t.NextToken();
}

void TXMLTag::LoadText(TTokeniser& t)
{
    VARNEL_ASSERT(t.Kind() == tkText);
    text_ = t.Text();  // a later run replaces an earlier one
    t.NextToken();
}

void TXMLTag::SaveToWriter(TCharStreamWriter& w) const
{
    w.WriteString("<" + name_);
    for (const TParam& param : params_)
        if (!param.Value.empty()) w.WriteString(" " + param.Name + "=\"" + param.Value + "\"");
    w.WriteString(">");
    w.WriteString(text_);
    if (SubTagCount() > 0) w.WriteEOL();
    for (const auto& subTag : subTags_) subTag->SaveToWriter(w);
    w.WriteLine("</" + name_ + ">");
}
