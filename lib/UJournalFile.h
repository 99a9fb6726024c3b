// TJournalFile: an append-only file of records, each a list of text fields on one line, that
// is written through at once (a killed process leaves every record it appended) and read back
// in either order without holding more than one block and one record in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TFileStream;

class TJournalFile {
public:
    using TFields = std::vector<std::string>;
    using TVisit = std::function<void(const TFields& fields)>;

    // Creates the file Path, replacing any file of that name, and writes its header. The file
    // is held open without sharing for as long as the object lives. Raises "Cannot create
    // file %s" on failure.
    static std::unique_ptr<TJournalFile> Create(const std::string& path);
    // Opens an existing journal without sharing. Null when there is none at Path; raises
    // EFOpenError when the file is there but cannot be opened (another process holds it) and
    // EReadError when it is no journal.
    static std::unique_ptr<TJournalFile> Open(const std::string& path);

    ~TJournalFile();
    TJournalFile(const TJournalFile&) = delete;
    TJournalFile& operator=(const TJournalFile&) = delete;

    const std::string& Path() const { return path_; }

    // Writes one record after the last. Raises EWriteError when the disk refuses it.
    void Append(const TFields& fields);

    // Every complete record, first to last. A record cut by a kill is left out.
    void ForEach(const TVisit& visit);
    // Every complete record, last to first. Visit may move the file (MoveTo): the reading goes
    // on in the file's new place.
    void ForEachBackward(const TVisit& visit);

    // Copies the journal into a new one at Target, deletes this one and goes on at Target (a
    // rename could not cross volumes). False, with the journal left where it was, when Target
    // cannot be written.
    bool MoveTo(const std::string& target);

    // Closes the file and deletes it; false when the file stays.
    bool Delete();

private:
    TJournalFile(std::string path, std::unique_ptr<TFileStream> stream, int64_t size);

    std::string path_;
    std::unique_ptr<TFileStream> stream_;
    int64_t size_;  // the end of the records, where the next one goes
};
