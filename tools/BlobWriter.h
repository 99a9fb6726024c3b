// Builds the data blob: each packaged file becomes one member, appended where the previous one
// ends, the first at offset 0. A member is a zlib stream at the maximum level, or the file's
// bytes as they are when compressing does not make them smaller.
//
// Files are read in chunks of 1 MiB, which worker threads compress side by side, members and the
// chunks of one member alike; the chunks of a member are joined into one valid zlib stream (each
// chunk a raw deflate stream primed with the 32 KiB before it and ended on a byte boundary, the
// Adler-32s combined). The output depends only on the input, never on the threads' timing, and
// memory stays bounded by the few chunks in flight whatever the size of the files.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FileBytes.h"

class TStream;
class TWorkerThread;

// Where a member lies and what it unpacks to, as the script's `pos`, `size` and `compressed`
// record it.
struct TBlobMember {
    int64_t Pos = 0;  // beyond 2 GiB only in a blob that goes into a data file
    int32_t Size = 0;
    bool Compressed = false;
};

class TBlobWriter {
public:
    // Called with the number of source bytes read since the last call.
    using TProgress = std::function<void(uint64_t bytes)>;
    using TDone = std::function<void(const TBlobMember& member)>;

    // The blob is written into out from its start; out must allow seeking back (a member that
    // does not shrink is written again, stored). threads: the compressing threads; 0 for one per
    // processor.
    explicit TBlobWriter(TStream& out, TProgress progress = nullptr, unsigned threads = 0);
    ~TBlobWriter();
    TBlobWriter(const TBlobWriter&) = delete;
    TBlobWriter& operator=(const TBlobWriter&) = delete;

    // Queues the file as the next member. done is called in the order of Add calls, once the
    // member lies in the blob, at the latest in Finish. The name labels errors: a file's `size`
    // is a signed 32-bit integer, so a file beyond 2 GiB - 1 is refused (EPackaging). The blob
    // itself may grow beyond it (positions are 64-bit); whether it fits into the package
    // program is the caller's question.
    void Add(const std::filesystem::path& source, const std::string& name, TDone done);
    // Waits for every member queued; raises the first error of any.
    void Finish();

    // The blob's length. The stream may hold more bytes beyond it (the end of a compressed
    // attempt that a stored member replaced): they are not part of the blob.
    int64_t Size() const { return end_; }

private:
    struct TChunk;
    struct TMember;

    void Submit(std::shared_ptr<TChunk> chunk);
    void RetireOldest();
    void CompleteMember(TMember& member, const TChunk& last);
    void StoreMember(TMember& member, const TChunk& last);
    void Work();
    void StopWorkers();

    TStream& out_;
    TProgress progress_;
    int64_t end_ = 0;
    size_t maxInFlight_;
    std::deque<std::shared_ptr<TChunk>> inFlight_;  // oldest first

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable chunkDone_;
    std::deque<std::shared_ptr<TChunk>> pending_;  // waiting for a worker
    bool stopping_ = false;
    std::vector<std::unique_ptr<TWorkerThread>> workers_;
};
