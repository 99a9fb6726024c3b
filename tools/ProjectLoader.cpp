/*
 * Turns the bytes of a project file into a script tree and gathers every problem met on the way in
 * findings_. Load drives it: the raw markup is scanned first and any finding there ends the load,
 * then the text is parsed and the tree rewritten in place. The order of the rewriting matters.
 * Texts are converted to the script's code page before folders are expanded, because the names an
 * expansion adds are already converted, and attributes come last so that the files of expanded
 * folders get them too.
 */
#include "ProjectLoader.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "Format.h"
#include "Stream.h"
#include "PackageFormat.h"
#include "ProjectText.h"
#include "ScriptSchema.h"
#include "ToolMessages.h"

using namespace ScriptSchema;

namespace {

// Reads a text in place: a project of many files is megabytes, which a memory stream would copy.
class TTextReader : public TStream {
public:
    // Keeps only a reference, so the text must outlive the reader.
    explicit TTextReader(const std::string& text) : text_(text) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        // Signed arithmetic: Seek may leave the position beyond the end, and the negative result
        // then reads as end of data instead of wrapping to a huge size.
        const int64_t available = int64_t(text_.size()) - position_;
        if (count <= 0 || available <= 0) return 0;
        const int32_t taken = int32_t(std::min<int64_t>(count, available));
        std::memcpy(buffer, text_.data() + position_, size_t(taken));
        position_ += taken;
        return taken;
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, SeekOrigin origin) override
    {
        const int64_t base = origin == SeekOrigin::Current ? position_ : origin == SeekOrigin::End ? int64_t(text_.size()) : 0;
        // Clamped at the start only; a position past the end is kept as it is.
        position_ = std::max<int64_t>(0, base + offset);
        return position_;
    }

private:
    const std::string& text_;
    int64_t position_ = 0;
};

// Changes the letters a to z alone, so bytes from 0x80 up keep their value whatever the code page
// or locale.
std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// Strips spaces but not tabs or line breaks; a text of nothing but spaces gives an empty one.
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Tells the parameters that hold source paths or file patterns, whatever the case of their
// letters. ConvertTexts leaves these in the encoding they were written in.
bool IsBuilderParam(const std::string& name)
{
    const std::string key = Upper(name);
    return key == Upper(ScriptSchema::SourceParam) || key == Upper(IncludeParam) || key == Upper(ExcludeParam);
}

bool HasHighBytes(const std::string& text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return uint8_t(c) >= 0x80; });
}

// "*" any run of characters, "?" one character; letters compared ignoring case, as Windows does.
bool Matches(const char* pattern, const char* text)
{
    if (*pattern == '\0') return *text == '\0';
    // The star first stands for nothing, then takes one more character and tries again. It also
    // runs across "\", so "docs\*.txt" matches "docs\a\b.txt"; "*.*" needs a real dot and does not
    // match "README".
    if (*pattern == '*') return Matches(pattern + 1, text) || (*text != '\0' && Matches(pattern, text + 1));
    if (*text == '\0') return false;
    const bool same = *pattern == '?' || Upper(std::string(1, *pattern)) == Upper(std::string(1, *text));
    return same && Matches(pattern + 1, text + 1);
}

// Other systems allow names that Windows cannot create, such as "a:b" or "notes.", so names found
// on disk have to pass here before they are packed.
bool IsWindowsFileName(const std::string& name)
{
    // The cast matters where char is signed: a byte from 0x80 up would be negative there and count
    // as a control character.
    for (char c : name)
        if (uint8_t(c) < 32 || std::string("\\/:*?\"<>|").find(c) != std::string::npos) return false;
    return !name.empty() && name.back() != ' ' && name.back() != '.';
}

// Adds a separator only where one is needed: "C:\" and "bin" give "C:\bin", "Docs" and "bin" give
// "Docs\bin", and an empty folder gives just "bin".
std::string JoinFolder(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    if (folder.back() == '\\') return folder + name;
    return folder + "\\" + name;
}

// On failure value keeps what it held, so callers can set their default beforehand.
bool TryInteger(const std::string& text, int32_t& value)
{
    try {
        value = StrToInt(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

}  // namespace

// Patterns separated by ";"; one with a folder separator is compared with the path below the
// packed folder, any other with the name alone.
class TProjectLoader::TPatterns {
public:
    // whenEmpty is the pattern to use when the list names none. With a null pointer the list stays
    // empty and matches nothing, which is what an absent exclude list needs.
    TPatterns(const std::string& list, const char* whenEmpty)
    {
        std::string pattern;
        for (char c : list + ";") {
            if (c != ';') {
                pattern += c == '/' ? '\\' : c;
                continue;
            }
            if (!Trimmed(pattern).empty()) patterns_.push_back(Trimmed(pattern));
            pattern.clear();
        }
        if (patterns_.empty() && whenEmpty != nullptr) patterns_.push_back(whenEmpty);
    }
    bool Match(const std::string& name, const std::string& relativePath) const
    {
        for (const std::string& pattern : patterns_) {
            const std::string& subject = pattern.find('\\') != std::string::npos ? relativePath : name;
            if (Matches(pattern.c_str(), subject.c_str())) return true;
        }
        return false;
    }

private:
    std::vector<std::string> patterns_;
};

// A packed folder as found on disk: its files and sub-folders, names in the script's code page.
struct TProjectLoader::TFolderNode {
    std::string Relative;  // below the packed folder, "\" separated; empty for the folder itself
    std::vector<std::pair<std::string, std::filesystem::path>> Files;  // name, source
    std::vector<TFolderNode> Folders;
};


TProjectLoader::TProjectLoader(std::string fileName, std::filesystem::path baseFolder)
    : fileName_(std::move(fileName)), baseFolder_(std::move(baseFolder))
{
}

void TProjectLoader::Error(int line, const std::string& element, const std::string& message)
{
    findings_.push_back({TSeverity::Error, fileName_, line, element, message});
}

// True means that the tree was read, not that it is free of errors: the later steps record
// findings and carry on, so the caller has to look at both. False leaves at least one finding.
bool TProjectLoader::Load(const std::string& bytes, TXMLFile& script)
{
    findings_.clear();
    open_.clear();
    nestingDone_ = false;
    // The two byte order marks of UTF-16, little and big endian.
    if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
        Error(1, "", SUtf16Project);
        return false;
    }
    const TProjectText text = ReadProjectText(bytes);
    FindForeignConstructs(text.Markup);
    if (!findings_.empty()) return false;
    try {
        TTextReader stream(text.Markup);
        script.LoadFromStream(stream);
    } catch (const EMarkupError& error) {
        Error(error.Line(), "", error.Message());
        return false;
    }
    TXMLTag& root = script.Root();
    codePage_ = DefaultCodePage;
    const std::string codePage = root.GetParam(CodePageParam);
    if (!codePage.empty()) {
        int32_t number = 0;
        // A refused code page is reported and the default stays in force, so that the remaining
        // steps can still run and report their own findings.
        if (TryInteger(codePage, number) && IsKnownCodePage(number)) codePage_ = number;
        else Error(root.Line(), root.Name(), FormatText(SUnknownCodePage, {codePage, KnownCodePages()}));
        root.SetParam(CodePageParam, "");
    }
    // Text that is not UTF-8 is passed on with its bytes unchanged.
    if (text.Utf8) ConvertTexts(root);
    NameRootKeys(root);
    ExpandFolders(root);
    SetAttributes(root);
    return true;
}

// Each construct is reported where it stands: left to the markup's reader, it would surface
// lines later as a closing tag that does not match, or as an opening tag expected.
void TProjectLoader::FindForeignConstructs(const std::string& markup)
{
    int line = 1;
    // Moves pos behind the end marker and counts the line breaks passed over. Without an end
    // marker it goes to the end of the markup, which also ends the scan.
    auto skipTo = [&](size_t& pos, const char* end) {
        const size_t found = markup.find(end, pos);
        const size_t stop = found == std::string::npos ? markup.size() : found + std::char_traits<char>::length(end);
        line += int(std::count(markup.begin() + std::ptrdiff_t(pos), markup.begin() + std::ptrdiff_t(stop), '\n'));
        pos = stop;
    };
    for (size_t pos = 0; pos < markup.size();) {
        const char c = markup[pos];
        if (c == '\n') ++line;
        if (c != '<') {
            ++pos;
            continue;
        }
        const int start = line;
        // The longer openings are tested first, since a comment also begins with "<!".
        if (markup.compare(pos, 4, "<!--") == 0) {
            Error(start, "", SCommentInMarkup);
            skipTo(pos, "-->");
        } else if (markup.compare(pos, 2, "<?") == 0) {
            Error(start, "", SDeclarationInMarkup);
            skipTo(pos, "?>");
        } else if (markup.compare(pos, 2, "<!") == 0) {
            // Only the declaration's keyword goes into the message: "<!DOCTYPE html>" is shown as
            // "DOCTYPE ...".
            const size_t nameEnd = markup.find_first_of(" \t\r\n>[", pos + 2);
            const bool cdata = markup.compare(pos, 9, "<![CDATA[") == 0;
            Error(start, "", FormatText(SMarkupDeclaration, {cdata ? "[CDATA[...]]" : markup.substr(pos + 2, nameEnd - pos - 2) + " ..."}));
            skipTo(pos, cdata ? "]]>" : ">");
        } else {
            const TScannedTag tag = ScanTag(markup, pos, line);
            // An empty element is already reported and has no closing tag to come; on the open_
            // stack it would cause a second, false report.
            if (!tag.Empty) MatchTag(tag);
        }
    }
    // Of several elements left open, only the innermost is named. As a mismatch sets nestingDone_,
    // one load gives at most one nesting error.
    if (!open_.empty() && !nestingDone_)
        Error(open_.back().Line, open_.back().Name, FormatText(SNeverClosed, {open_.back().Name}));
}

// Follows the nesting as the reader will, so that a missing closing tag is named on the line
// where its element opened rather than where the reader finally meets a closing tag of another.
void TProjectLoader::MatchTag(const TScannedTag& tag)
{
    if (nestingDone_) return;
    if (!tag.Closing) {
        open_.push_back(tag);
        return;
    }
    if (open_.empty()) {
        nestingDone_ = true;  // a stray closing tag: the reader names it
        return;
    }
    if (open_.back().Name == tag.Name) {
        open_.pop_back();
        nestingDone_ = open_.empty();  // after the root's end the reader reads no further
        return;
    }
    const TScannedTag& top = open_.back();
    // Decides which tag is to blame. In "<a><b></a>" the name a is open further out, so b lacks
    // its closing tag and is reported at its own line; in "<a></c>" no c is open, so the closing
    // tag itself is reported.
    const bool openFurtherOut = std::any_of(open_.begin(), open_.end(), [&](const TScannedTag& outer) {
        return outer.Name == tag.Name;
    });
    if (openFurtherOut)
        Error(top.Line, top.Name, FormatText(SNotClosed, {tag.Name, std::to_string(tag.Line), top.Name}));
    else
        Error(tag.Line, "", FormatText(SClosesNothing, {tag.Name, top.Name, std::to_string(top.Line)}));
    nestingDone_ = true;
}

// Walks one tag as the tokeniser reads it (quoted values may hold ">" and "/"), up to its ">".
TProjectLoader::TScannedTag TProjectLoader::ScanTag(const std::string& markup, size_t& pos, int& line)
{
    TScannedTag tag;
    tag.Line = line;
    tag.Closing = pos + 1 < markup.size() && markup[pos + 1] == '/';
    pos += tag.Closing ? 2 : 1;
    size_t nameEnd = pos;
    while (nameEnd < markup.size() && std::string(" \t\r\n>").find(markup[nameEnd]) == std::string::npos) ++nameEnd;
    std::string name = markup.substr(pos, nameEnd - pos);
    tag.Name = name;
    // The last character outside quotes that is not white space. It tells whether a quote follows
    // "=" and whether the tag ends in "/".
    char last = '\0';
    bool quoted = false;
    for (; pos < markup.size(); ++pos) {
        const char c = markup[pos];
        if (c == '\n') ++line;
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (c == '"' && last == '=') quoted = true;
        // pos stays on the "<", so the caller's loop scans it as the next tag.
        if (c == '<') return tag;  // a new tag starts here, as for the tokeniser
        if (c == '>') {
            ++pos;
            // The name is tested as well because "<a/ b>" has its slash there and not before the
            // ">". In "<a b="x/">" the slash is inside quotes, never reaches last, and the element
            // counts as an ordinary opening tag.
            if (!tag.Closing && (last == '/' || (!name.empty() && name.back() == '/' && name.size() > 1))) {
                while (!name.empty() && name.back() == '/') name.pop_back();
                Error(tag.Line, name, FormatText(SEmptyElement, {name, name, name}));
                tag.Empty = true;
            }
            return tag;
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') last = c;
    }
    return tag;
}

// Converts the parameters and text of the tag and of everything below it. Values of plain ASCII
// are left alone; one that the code page cannot hold is reported and keeps its old bytes, so a
// single run shows all such values.
void TProjectLoader::ConvertTexts(TXMLTag& tag)
{
    std::string converted, refused;
    for (int i = 0; i < tag.ParamCount(); ++i) {
        const std::string name = tag.ParamName(i), value = tag.ParamValue(i);
        if (IsBuilderParam(name) || !HasHighBytes(value)) continue;
        if (ToCodePage(value, codePage_, converted, refused)) tag.SetParam(name, converted);
        else Error(tag.Line(), tag.Name(), FormatText(SNotInCodePage, {"\"" + name + "\"", refused, std::to_string(codePage_)}));
    }
    if (HasHighBytes(tag.Text())) {
        if (ToCodePage(tag.Text(), codePage_, converted, refused)) tag.SetText(converted);
        else Error(tag.Line(), tag.Name(), FormatText(SNotInCodePage, {"the text", refused, std::to_string(codePage_)}));
    }
    for (int i = 0; i < tag.SubTagCount(); ++i) ConvertTexts(tag.SubTag(i));
}

// Replaces the name of a registry root key by the number of its handle. The given value is put in
// upper case before comparing, so the names in RootKeys must be in upper case too; a value that
// matches none stays as written.
void TProjectLoader::NameRootKeys(TXMLTag& root)
{
    for (int i = 0; i < root.SubTagCount(); ++i) {
        TXMLTag& tag = root.SubTag(i);
        if (tag.Name() != RegRootKeyElement) continue;
        const std::string name = Upper(Trimmed(tag.GetParam(HKeyParam)));
        for (const TRootKey& key : RootKeys)
            if (name == key.Name || name == key.ShortName) tag.SetParam(HKeyParam, std::to_string(key.Handle));
    }
}

// Expanding moves the group on by the number of groups inserted before it; adding that number
// brings i back to the same group, and the loop then steps past it.
void TProjectLoader::ExpandFolders(TXMLTag& root)
{
    for (int i = 0; i < root.SubTagCount(); ++i)
        if (root.SubTag(i).Name() == GroupElement && !root.SubTag(i).GetParam(ScriptSchema::SourceParam).empty())
            i += ExpandFolder(root, i);
}

// Returns the number of groups inserted before the one at index.
int TProjectLoader::ExpandFolder(TXMLTag& root, int index)
{
    TXMLTag& group = root.SubTag(index);
    const std::filesystem::path folder = ResolveSource(baseFolder_, group.GetParam(ScriptSchema::SourceParam));
    const TPatterns include(group.GetParam(IncludeParam), "*"), exclude(group.GetParam(ExcludeParam), nullptr);
    // Emptied only after they are read, and before any group is inserted: InsertGroups copies the
    // parameters of this group, and a copied source would mark the new groups as folders to
    // expand.
    for (const char* name : {ScriptSchema::SourceParam, IncludeParam, ExcludeParam}) group.SetParam(name, "");
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (!std::filesystem::exists(status)) {
        Error(group.Line(), group.Name(), FormatText(SSourceFolderMissing, {folder.string()}));
        return 0;
    }
    if (!std::filesystem::is_directory(status)) {
        Error(group.Line(), group.Name(), FormatText(SSourceNotFolder, {folder.string()}));
        return 0;
    }
    TFolderNode top;
    // The files' sources must name them from anywhere: they are resolved again when packed.
    ReadFolder(std::filesystem::absolute(folder, error), top, include, exclude, group.Line());
    // Files directly in the packed folder go into the group itself, which keeps its own name and
    // path.
    for (const auto& file : top.Files) AddFile(group, file.first, file.second);
    int inserted = 0;
    // For a group at index 2 whose folder holds a, a\b and c, the new groups are a\b at 2, a at 3
    // and c at 4. The result is 3 and the group itself ends up at 5.
    for (const TFolderNode& child : top.Folders) inserted += InsertGroups(root, index + inserted, group, child);
    return inserted;
}

// Sub-folders come first so that each group follows the groups of every folder below it.
int TProjectLoader::InsertGroups(TXMLTag& root, int index, const TXMLTag& top, const TFolderNode& node)
{
    int inserted = 0;
    for (const TFolderNode& child : node.Folders) inserted += InsertGroups(root, index + inserted, top, child);
    TXMLTag& group = root.InsertSubTag(index + inserted, top.Name());
    // Findings about a generated group or file then point to the line of the group that the user
    // wrote.
    group.SetLine(top.Line());
    for (int i = 0; i < top.ParamCount(); ++i) group.SetParam(top.ParamName(i), top.ParamValue(i));
    // A group without a name gets none here either, while the path is always set: with an empty
    // path it is the relative folder alone.
    if (!top.GetParam(NameParam).empty()) group.SetParam(NameParam, JoinFolder(top.GetParam(NameParam), node.Relative));
    group.SetParam(PathParam, JoinFolder(top.GetParam(PathParam), node.Relative));
    for (const auto& file : node.Files) AddFile(group, file.first, file.second);
    return inserted + 1;
}

void TProjectLoader::AddFile(TXMLTag& group, const std::string& name, const std::filesystem::path& source)
{
    TXMLTag& file = group.AddSubTag(FileElement);
    file.SetLine(group.Line());
    // Stored as UTF-8, apart from the text, which is the name in the script's code page.
    file.SetParam(ScriptSchema::SourceParam, source.u8string());
    file.SetText(name);
}

// Fills node with what the folder holds, sorted by name so that the same tree always gives the
// same script. Linked folders are not entered (a link may lead back up the tree); linked files
// are packed with their target's content. Folders with nothing to pack are left out.
void TProjectLoader::ReadFolder(const std::filesystem::path& folder, TFolderNode& node, const TPatterns& include,
                                const TPatterns& exclude, int line)
{
    std::error_code error;
    std::vector<std::filesystem::directory_entry> entries;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(*it);
    // Nothing has been added to node yet, so a folder that fails part-way is left out whole
    // instead of being packed in part.
    if (error) {
        Error(line, GroupElement, FormatText(SFolderUnreadable, {folder.string()}));
        return;
    }
    // The comparison goes by bytes and ignores the locale: "B.txt" comes before "a.txt".
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename().u8string() < b.path().filename().u8string();
    });
    for (const std::filesystem::directory_entry& entry : entries) {
        std::string name, refused;
        // The patterns and the script both use the converted name, so this comes before the
        // exclude test; a name that cannot be converted is reported even where a pattern might
        // have left it out.
        if (!ToCodePage(entry.path().filename().u8string(), codePage_, name, refused)) {
            Error(line, GroupElement, FormatText(SNameNotInCodePage, {entry.path().string(), std::to_string(codePage_), refused}));
            continue;
        }
        const std::string relative = JoinFolder(node.Relative, name);
        // For a folder this drops everything below it as well. The include patterns are tried on
        // files only, so "*.txt" still finds "docs\a.txt".
        if (exclude.Match(name, relative)) continue;
        // Asked separately because is_directory follows links and answers for the target.
        const bool linked = entry.is_symlink(error);
        if (entry.is_directory(error)) {
            if (linked) continue;
            TFolderNode child;
            child.Relative = relative;
            if (!CheckWindowsName(entry.path(), name, line)) continue;
            ReadFolder(entry.path(), child, include, exclude, line);
            if (!child.Files.empty() || !child.Folders.empty()) node.Folders.push_back(std::move(child));
        } else if (entry.is_regular_file(error) && include.Match(name, relative)) {
            // Checked after the patterns, so a file that is not packed anyway causes no error.
            // What is neither a folder nor a regular file, such as a link without a target, is
            // passed over silently.
            if (CheckWindowsName(entry.path(), name, line)) node.Files.emplace_back(name, entry.path());
        }
    }
}

bool TProjectLoader::CheckWindowsName(const std::filesystem::path& path, const std::string& name, int line)
{
    if (IsWindowsFileName(name)) return true;
    Error(line, GroupElement, FormatText(SNameNotForWindows, {path.string()}));
    return false;
}

// Gives files without attributes of their own the archive attribute, and the read-only one where
// the source lacks the owner's write permission.
void TProjectLoader::SetAttributes(TXMLTag& root)
{
    const std::string value = root.GetParam(SourceAttrParam);
    root.SetParam(SourceAttrParam, "");
    int32_t fromSource = 0;
    if (!value.empty() && !TryInteger(value, fromSource))
        Error(root.Line(), root.Name(), FormatText(SNotIntegerParam, {SourceAttrParam, value}));
    // Only the low byte switches this on: 1 does, 256 does not. An absent or malformed value
    // leaves 0 and ends here too.
    if ((fromSource & 0xFF) == 0) return;
    using std::filesystem::perms;
    for (int g = 0; g < root.SubTagCount(); ++g) {
        TXMLTag& group = root.SubTag(g);
        if (group.Name() != GroupElement) continue;
        for (int f = 0; f < group.SubTagCount(); ++f) {
            TXMLTag& file = group.SubTag(f);
            std::string source = file.GetParam(ScriptSchema::SourceParam);
            // A file without a source parameter is looked up by its text.
            if (source.empty()) source = file.Text();
            if (file.Name() != FileElement || !file.GetParam(AttrParam).empty() || source.empty()) continue;
            std::error_code error;
            const perms permissions = std::filesystem::status(ResolveSource(baseFolder_, source), error).permissions();
            if (error) continue;  // a missing source is reported by the check
            const bool readOnly = (permissions & perms::owner_write) == perms::none;
            file.SetParam(AttrParam, std::to_string(PackageFormat::ArchiveAttribute |
                                                 (readOnly ? PackageFormat::ReadOnlyAttribute : 0)));
        }
    }
}
