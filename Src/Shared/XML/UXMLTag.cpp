#include "UXMLTag.h"

#include <cstdint>

#include "Format.h"
#include "TextCompare.h"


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
        // Checked before it is computed, so that no value overflows on the way to a 64-bit limit.
        if (value > (limit - uint64_t(digit)) / uint64_t(base)) return false;
        value = value * base + digit;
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

// The same syntax over the 64-bit range; hexadecimal is never negative here.
bool TryStrToInt64(const std::string& text, int64_t& result)
{
    size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const uint64_t largest = uint64_t(INT64_MAX);
    uint64_t value = 0;
    if (const size_t prefix = HexPrefixLength(text, pos)) {
        if (!ParseDigits(text, pos + prefix, 16, largest, value)) return false;
        result = int64_t(value);
        return true;
    }
    const bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    if (!ParseDigits(text, pos, 10, negative ? largest + 1 : largest, value)) return false;
    result = negative ? int64_t(0 - value) : int64_t(value);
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
    onFile_.reset();
    packedParams_.clear();
    packedCount_ = 0;
    wide_.reset();
    FreeSubTags();
    text_.clear();
}

namespace {

// The one comparison of parameter names; the wide index keys on ParamKey, which agrees with it.
// Only ASCII letters fold, so that a name matches alike under every locale.
std::string ParamKey(const std::string& name) { return AsciiLowerCase(name); }
bool SameParamName(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && (a == b || ParamKey(a) == ParamKey(b));
}

}  // namespace

bool TXMLTag::NextPackedParam(size_t start, TPackedParam& param) const
{
    if (start >= packedParams_.size()) return false;
    param.Start = start;
    param.NameEnd = packedParams_.find('\0', start);
    param.ValueEnd = packedParams_.find('\0', param.NameEnd + 1);
    return true;
}

bool TXMLTag::FindPackedParam(const std::string& name, TPackedParam& param) const
{
    for (size_t at = 0; NextPackedParam(at, param); at = param.ValueEnd + 1)
        if (SameParamName(packedParams_.substr(param.Start, param.NameEnd - param.Start), name)) return true;
    return false;
}

const TXMLTag::TParam* TXMLTag::FindWideParam(const std::string& name) const
{
    const auto found = wide_->Index.find(ParamKey(name));
    return found == wide_->Index.end() ? nullptr : &wide_->Params[found->second];
}

std::string TXMLTag::GetParam(const std::string& name) const
{
    if (wide_) {
        const TParam* param = FindWideParam(name);
        return param == nullptr ? std::string() : param->Value;
    }
    TPackedParam param{};
    if (!FindPackedParam(name, param)) return std::string();
    return packedParams_.substr(param.NameEnd + 1, param.ValueEnd - param.NameEnd - 1);
}

int32_t StrToInt(const std::string& text)
{
    int32_t result = 0;
    if (!TryStrToInt32(text, result)) throw EConvertError(FormatText(SInvalidInteger, {text}));
    return result;
}

int64_t TXMLTag::GetParamAsInt64(const std::string& name) const
{
    const std::string value = GetParam(name);
    int64_t result = 0;
    if (!value.empty() && !TryStrToInt64(value, result)) throw EConvertError(FormatText(SInvalidInteger, {value}));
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
    if (wide_)
        SetWideParam(name, value);
    else
        SetPackedParam(name, value);
}

void TXMLTag::SetPackedParam(const std::string& name, const std::string& value)
{
    TPackedParam param{};
    const bool found = FindPackedParam(name, param);
    if (value.empty()) {
        // An empty value is never stored: setting one removes the parameter.
        if (found) {
            packedParams_.erase(param.Start, param.ValueEnd + 1 - param.Start);
            --packedCount_;
        }
    } else if (found) {
        // In its place, with the new name's letter case.
        packedParams_.replace(param.Start, param.ValueEnd + 1 - param.Start, name + '\0' + value + '\0');
    } else if (packedCount_ < MaxPackedParams) {
        packedParams_ += name + '\0' + value + '\0';
        ++packedCount_;
    } else {
        WidenParams();
        SetWideParam(name, value);
    }
}

void TXMLTag::WidenParams()
{
    auto wide = std::make_unique<TWideParams>();
    TPackedParam param{};
    for (size_t at = 0; NextPackedParam(at, param); at = param.ValueEnd + 1) {
        std::string name = packedParams_.substr(param.Start, param.NameEnd - param.Start);
        wide->Index.emplace(ParamKey(name), wide->Params.size());
        wide->Params.push_back({std::move(name), packedParams_.substr(param.NameEnd + 1, param.ValueEnd - param.NameEnd - 1)});
    }
    wide_ = std::move(wide);
    packedParams_ = std::string();
    packedCount_ = 0;
}

void TXMLTag::SetWideParam(const std::string& name, const std::string& value)
{
    const std::string key = ParamKey(name);
    const auto found = wide_->Index.find(key);
    if (value.empty()) {
        if (found != wide_->Index.end()) {
            const size_t slot = found->second;
            wide_->Index.erase(found);
            RemoveWideParam(slot);
        }
    } else if (found != wide_->Index.end()) {
        wide_->Params[found->second] = {name, value};
    } else {
        wide_->Index.emplace(key, wide_->Params.size());
        wide_->Params.push_back({name, value});
    }
}

// Closing up the list at every removal would make removing many parameters quadratic; the
// emptied slot waits until the removed ones are the majority.
void TXMLTag::RemoveWideParam(size_t slot)
{
    wide_->Params[slot] = TParam();
    ++wide_->Removed;
    if (wide_->Removed * 2 > wide_->Params.size()) CompactParams();
}

void TXMLTag::CompactParams() const
{
    if (!wide_ || wide_->Removed == 0) return;
    std::vector<TParam> kept;
    kept.reserve(wide_->Params.size() - wide_->Removed);
    wide_->Index.clear();
    for (TParam& param : wide_->Params) {
        if (param.Value.empty()) continue;
        wide_->Index.emplace(ParamKey(param.Name), kept.size());
        kept.push_back(std::move(param));
    }
    wide_->Params = std::move(kept);
    wide_->Removed = 0;
}

void TXMLTag::CheckParamIndex(int index) const
{
    if (index < 0 || index >= ParamCount()) RaiseListIndexError(index);
    CompactParams();
}

std::pair<std::string, std::string> TXMLTag::ParamAt(int index) const
{
    CheckParamIndex(index);
    if (wide_) {
        const TParam& param = wide_->Params[size_t(index)];
        return {param.Name, param.Value};
    }
    TPackedParam param{};
    size_t at = 0;
    for (int i = 0; NextPackedParam(at, param) && i < index; ++i) at = param.ValueEnd + 1;
    return {packedParams_.substr(param.Start, param.NameEnd - param.Start),
            packedParams_.substr(param.NameEnd + 1, param.ValueEnd - param.NameEnd - 1)};
}

std::string TXMLTag::ParamName(int index) const { return ParamAt(index).first; }

std::string TXMLTag::ParamValue(int index) const { return ParamAt(index).second; }

TXMLTag& TXMLTag::SubTag(int index)
{
    VARNEL_ASSERT(!onFile_);
    if (index < 0 || index >= SubTagCount()) RaiseListIndexError(index);
    return *subTags_[index];
}

const TXMLTag& TXMLTag::SubTag(int index) const
{
    return const_cast<TXMLTag*>(this)->SubTag(index);
}

TXMLTag& TXMLTag::AddSubTag(const std::string& name)
{
    VARNEL_ASSERT(!onFile_);
    subTags_.push_back(std::make_unique<TXMLTag>(name));
    return *subTags_.back();
}

TXMLTag& TXMLTag::InsertSubTag(int index, const std::string& name)
{
    VARNEL_ASSERT(!onFile_);
    if (index < 0 || index > SubTagCount()) RaiseListIndexError(index);
    return **subTags_.insert(subTags_.begin() + index, std::make_unique<TXMLTag>(name));
}

void TXMLTag::LoadFromTokeniser(TTokeniser& tokeniser) { LoadFromTokeniser(tokeniser, 1, nullptr); }

void TXMLTag::LoadFromTokeniser(TTokeniser& tokeniser, const std::shared_ptr<TSubTagSource>& source,
                                const std::string& onFileName)
{
    const TOnFileRule rule{source, onFileName};
    LoadFromTokeniser(tokeniser, 1, &rule);
}

void TXMLTag::LoadFromTokeniser(TTokeniser& t, int depth, const TOnFileRule* rule)
{
    Clear();
    if (t.Kind() != tkOpenTag) throw EXMLTag(SOpeningTagExpected, t.Line());
    if (t.TagName() != name_) throw EXMLTag(FormatText(STagExpected, {name_}), t.Line());
    line_ = t.Line();
    if (rule != nullptr && depth == 2 && name_ == rule->Name) {
        onFile_ = std::make_unique<TOnFile>();
        onFile_->Source = rule->Source;
        onFile_->Depth = depth;
    }
    t.NextToken();
    while (t.Kind() != tkCloseTag) {
        switch (t.Kind()) {
        case tkEnd: throw EXMLTag(FormatText(SUnexpectedEndOfFile, {name_}), t.Line());
        case tkOpenTag: LoadSubTag(t, depth, rule); break;
        case tkParam: LoadParam(t); break;
        case tkText: LoadText(t); break;
        case tkCloseTag: break;
        }
    }
    if (t.TagName() != name_)
        throw EXMLTag(FormatText(SClosingTagMismatch, {name_, t.TagName()}), t.Line());
    t.NextToken();  // the caller continues with the token after this tag
}

void TXMLTag::LoadSubTag(TTokeniser& t, int depth, const TOnFileRule* rule)
{
    VARNEL_ASSERT(t.Kind() == tkOpenTag);
    // Each level costs a stack frame; markup nested without bound would otherwise crash the process.
    if (depth >= MaxNestingDepth)
        throw EXMLTag(FormatText(STagsNestedTooDeeply, {t.TagName(), std::to_string(MaxNestingDepth)}), t.Line());
    if (onFile_) {
        // Read through, so that the markup is known to be sound, and noted where it starts.
        if (onFile_->Count == 0) {
            onFile_->Position = t.TokenPosition();
            onFile_->Line = t.Line();
        }
        TXMLTag subTag(t.TagName());
        subTag.LoadFromTokeniser(t, depth + 1, nullptr);
        ++onFile_->Count;
        return;
    }
    // Owned from the moment it is attached, even if its loading fails.
    AddSubTag(t.TagName()).LoadFromTokeniser(t, depth + 1, rule);
}

void TXMLTag::ForEachSubTag(const std::function<void(TXMLTag&)>& visit)
{
    if (onFile_) {
        ReadSubTagsOnFile(visit);
        return;
    }
    for (const auto& subTag : subTags_) visit(*subTag);
}

void TXMLTag::ForEachSubTag(const std::function<void(const TXMLTag&)>& visit) const
{
    if (onFile_) {
        ReadSubTagsOnFile([&visit](TXMLTag& subTag) { visit(subTag); });
        return;
    }
    for (const auto& subTag : subTags_) visit(*subTag);
}

// The markup was read through once already, so it is sound unless the file changed under its
// owner, who holds it open unshared; the errors of loading still guard that case.
void TXMLTag::ReadSubTagsOnFile(const std::function<void(TXMLTag&)>& visit) const
{
    if (onFile_->Count == 0) return;
    VARNEL_ASSERT(onFile_->Source->Stream != nullptr);  // walked after the file was closed
    TStream& stream = *onFile_->Source->Stream;
    stream.SetPosition(onFile_->Position);
    TTokeniser t(stream, onFile_->Line);
    for (int count = 0; count < onFile_->Count;) {
        switch (t.Kind()) {
        case tkOpenTag: {
            TXMLTag subTag(t.TagName());
            subTag.LoadFromTokeniser(t, onFile_->Depth + 1, nullptr);
            ++count;
            // Visit may read elsewhere in the stream; the tokeniser goes on from where it was.
            const int64_t resume = stream.Position();
            visit(subTag);
            stream.SetPosition(resume);
            break;
        }
        case tkText: t.NextToken(); break;
        default: throw EXMLTag(FormatText(SUnexpectedEndOfFile, {name_}), t.Line());
        }
    }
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
    if (wide_) {
        for (const TParam& param : wide_->Params)
            if (!param.Value.empty()) w.WriteString(" " + param.Name + "=\"" + param.Value + "\"");
    } else {
        TPackedParam param{};
        for (size_t at = 0; NextPackedParam(at, param); at = param.ValueEnd + 1)
            w.WriteString(" " + packedParams_.substr(param.Start, param.NameEnd - param.Start) + "=\"" +
                          packedParams_.substr(param.NameEnd + 1, param.ValueEnd - param.NameEnd - 1) + "\"");
    }
    w.WriteString(">");
    w.WriteString(text_);
    if (SubTagCount() > 0) w.WriteEOL();
    ForEachSubTag([&w](const TXMLTag& subTag) { subTag.SaveToWriter(w); });
    w.WriteLine("</" + name_ + ">");
}
