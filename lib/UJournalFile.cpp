/*
 * Keeps a log in one file: a header line, then one line per record with its fields escaped and
 * separated by tabs. The end that counts is size_, which can lie before the end of the file:
 * appending writes there and moves it on, and both readings and the move to another path stop
 * there. Opening finds that end by searching backward for the last newline. Escaping leaves no
 * newline inside a field, so each newline after the header closes a record, and blocks can be cut
 * into records from either side.
 */
#include "UJournalFile.h"

#include <algorithm>

#include "Exception.h"
#include "FileStream.h"
#include "FileSystem.h"
#include "Format.h"
#include "UMessages.h"

namespace {

const std::string Header = "Varnel journal 1\n";
const char FieldSeparator = '\t';
const char RecordEnd = '\n';
// Large enough that a journal of many records is read in few calls.
const int32_t BlockSize = 64 * 1024;

// Fields hold paths, registry names and data of any bytes: the separators are escaped.
std::string Escaped(const std::string& field)
{
    std::string text;
    text.reserve(field.size());
    for (char c : field) {
        switch (c) {
        // The backslash is doubled so that the folder in C:\new is not read back as a newline
        // followed by "ew".
        case '\\': text += "\\\\"; break;
        case '\t': text += "\\t"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        default: text += c;
        }
    }
    return text;
}

TJournalFile::TFields Fields(const std::string& record)
{
    // Starting with one field means an empty record yields a single empty field, and so does a
    // record appended with no fields.
    TJournalFile::TFields fields(1);
    for (std::string::size_type i = 0; i < record.size(); ++i) {
        const char c = record[i];
        if (c == FieldSeparator) {
            fields.emplace_back();
        } else if (c == '\\' && i + 1 < record.size()) {
            const char next = record[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

std::string ReadRange(TFileStream& stream, int64_t from, int32_t count)
{
    std::string bytes(static_cast<size_t>(count), '\0');
    stream.SetPosition(from);
    stream.ReadBuffer(&bytes[0], count);
    return bytes;
}

}  // namespace

TJournalFile::TJournalFile(std::string path, std::unique_ptr<TFileStream> stream, int64_t size)
    : path_(std::move(path)), stream_(std::move(stream)), size_(size)
{
}

// Defined here, where TFileStream is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TJournalFile::~TJournalFile() = default;

std::unique_ptr<TJournalFile> TJournalFile::Create(const std::string& path)
{
    auto stream = std::make_unique<TFileStream>(path, TFileStream::Mode::Create);
    stream->WriteBuffer(Header.data(), static_cast<int32_t>(Header.size()));
    return std::unique_ptr<TJournalFile>(new TJournalFile(path, std::move(stream), static_cast<int64_t>(Header.size())));
}

// Whatever follows the last record end was being written when the writer died: the change it
// describes is treated as not made, and the next record overwrites it.
std::unique_ptr<TJournalFile> TJournalFile::Open(const std::string& path)
{
    if (GetPathAttributes(path) == NoAttributes)
        return nullptr;
    auto stream = std::make_unique<TFileStream>(path, TFileStream::Mode::OpenRead);
    const int64_t fileSize = stream->Size();
    // The length is tested first, so a file shorter than the header is refused without reading
    // past its end.
    if (fileSize < static_cast<int64_t>(Header.size()) ||
        ReadRange(*stream, 0, static_cast<int32_t>(Header.size())) != Header)
        throw EReadError(FormatText(SNotAJournal, {path}));
    int64_t end = fileSize;
    while (end > static_cast<int64_t>(Header.size())) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(BlockSize, end - static_cast<int64_t>(Header.size())));
        const std::string block = ReadRange(*stream, end - count, count);
        const std::string::size_type last = block.rfind(RecordEnd);
        if (last != std::string::npos) {
            // The header is 17 bytes. In a file of 30 the block is the last 13; a newline at index
            // 7 gives 30 - 13 + 7 + 1 = 25, and bytes 25 to 29 are the cut record.
            end = end - count + static_cast<int64_t>(last) + 1;
            break;
        }
        end -= count;
    }
    return std::unique_ptr<TJournalFile>(new TJournalFile(path, std::move(stream), end));
}

void TJournalFile::Append(const TFields& fields)
{
    std::string record;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            record += FieldSeparator;
        record += Escaped(fields[i]);
    }
    record += RecordEnd;
    stream_->SetPosition(size_);
    stream_->WriteBuffer(record.data(), static_cast<int32_t>(record.size()));
    // Moved on only after the write returned: if it raises, the next record goes over the partial
    // one.
    size_ += static_cast<int64_t>(record.size());
}

void TJournalFile::ForEach(const TVisit& visit)
{
    std::string pending;
    for (int64_t position = static_cast<int64_t>(Header.size()); position < size_;) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(BlockSize, size_ - position));
        pending += ReadRange(*stream_, position, count);
        position += count;
        std::string::size_type start = 0;
        for (std::string::size_type end; (end = pending.find(RecordEnd, start)) != std::string::npos; start = end + 1)
            visit(Fields(pending.substr(start, end - start)));
        // What is left is the start of a record that the next block continues.
        pending.erase(0, start);
    }
}

// Pending always ends with a record end: the records not yet visited whose start is known.
void TJournalFile::ForEachBackward(const TVisit& visit)
{
    const int64_t start = static_cast<int64_t>(Header.size());
    std::string pending;
    for (int64_t position = size_; position > start;) {
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(BlockSize, position - start));
        position -= count;
        pending.insert(0, ReadRange(*stream_, position, count));
        for (;;) {
            // The search starts before the newline that closes the last record. With "a\nb\n" it
            // finds index 1, visits "b" and leaves "a\n", whose start may still lie in an earlier
            // block.
            const std::string::size_type previous =
                pending.size() < 2 ? std::string::npos : pending.rfind(RecordEnd, pending.size() - 2);
            if (previous == std::string::npos)
                break;
            const std::string record = pending.substr(previous + 1, pending.size() - previous - 2);
            pending.resize(previous + 1);
            visit(Fields(record));
        }
    }
    // The first record has no newline before it in pending, because the header is not read, so it
    // is visited here.
    if (!pending.empty())
        visit(Fields(pending.substr(0, pending.size() - 1)));
}

bool TJournalFile::MoveTo(const std::string& target)
{
    try {
        std::unique_ptr<TFileStream> copy = std::make_unique<TFileStream>(target, TFileStream::Mode::Create);
        for (int64_t position = 0; position < size_;) {
            const int32_t count = static_cast<int32_t>(std::min<int64_t>(BlockSize, size_ - position));
            const std::string block = ReadRange(*stream_, position, count);
            copy->WriteBuffer(block.data(), count);
            position += count;
        }
        // Replaced only once the copy is complete, which also closes the old file so that it can
        // be deleted below. Offsets stay valid, as the same bytes stand at the same positions.
        stream_ = std::move(copy);
    } catch (const EStreamError&) {
        RemoveFile(target);
        return false;
    }
    RemoveFile(path_);
    path_ = target;
    return true;
}

bool TJournalFile::Delete()
{
    // Closed first, since the open stream would block the deletion. No other call that reads or
    // writes may follow.
    stream_.reset();
    return RemoveFile(path_) || GetPathAttributes(path_) == NoAttributes;
}
