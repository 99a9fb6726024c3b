/*
 * Packs files into one blob by passing chunks through two queues. Add reads on the caller's
 * thread, and Submit puts each chunk into inFlight_, which keeps the reading order, and, when
 * there are workers, into pending_, from which they take it. RetireOldest, again on the caller's
 * thread, waits for the front of inFlight_ and writes it, so the workers never touch out_, end_ or
 * the member totals. Between the threads, mutex_ guards pending_, stopping_ and a chunk's Done.
 * Finish must follow the last Add, or the chunks still in flight stay unwritten.
 */
#include "BlobWriter.h"

#include <algorithm>
#include <limits>

#include <zlib.h>

#if defined(_GLIBCXX_HAS_GTHREADS) || !defined(__GLIBCXX__)
#include <thread>
#define VARNEL_HAS_THREADS 1
#endif

#include "Format.h"
#include "PackageFormat.h"
#include "PackagingError.h"
#include "PortableFileStream.h"
#include "ToolMessages.h"

namespace {
constexpr int64_t MaxScriptInteger = std::numeric_limits<int32_t>::max();
constexpr size_t ChunkSize = 1024 * 1024;
// Deflate looks back at most this far; priming a chunk with it loses next to nothing.
constexpr size_t DictionarySize = 32 * 1024;
// Negative window bits make zlib write bare deflate data. The header and the Adler-32 trailer
// belong to the whole member and are written once, by RetireOldest and CompleteMember.
constexpr int RawDeflate = -15;
constexpr int MemoryLevel = 8;
constexpr size_t ZlibHeaderSize = 2;
constexpr size_t ZlibTrailerSize = 4;

// A raw deflating stream at the package's level, reset for every chunk, ended on every path.
class TRawDeflater {
public:
    TRawDeflater()
    {
        if (deflateInit2(&stream_, PackageFormat::CompressionLevel, Z_DEFLATED, RawDeflate, MemoryLevel,
                         Z_DEFAULT_STRATEGY) != Z_OK)
            throw EPackaging(SCannotCompressChunk);
    }
    ~TRawDeflater() { deflateEnd(&stream_); }
    TRawDeflater(const TRawDeflater&) = delete;
    TRawDeflater& operator=(const TRawDeflater&) = delete;

    // The chunk's deflate data: a final chunk ends the stream, any other ends on a byte boundary
    // (an empty stored block), so that the next chunk's data can follow it directly.
    Bytes Compress(const Bytes& input, const Bytes& dictionary, bool last)
    {
        // Resetting drops the previous chunk's history, so the output depends on this input and
        // dictionary alone, whichever worker takes the chunk. The dictionary has to be set after
        // the reset and before the first deflate call.
        deflateReset(&stream_);
        if (!dictionary.empty() &&
            deflateSetDictionary(&stream_, dictionary.data(), uInt(dictionary.size())) != Z_OK)
            throw EPackaging(SCannotCompressChunk);
        Bytes output(deflateBound(&stream_, uLong(input.size())) + 16);
        stream_.next_in = const_cast<Bytef*>(input.data());
        stream_.avail_in = uInt(input.size());
        size_t produced = 0;
        const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
        // A full buffer may mean that more output is waiting, so deflate is called again with the
        // same flush mode until space is left over. next_out is computed anew each time because
        // resizing may move the buffer.
        for (;;) {
            stream_.next_out = output.data() + produced;
            stream_.avail_out = uInt(output.size() - produced);
            const int result = deflate(&stream_, flush);
            produced = output.size() - stream_.avail_out;
            if (result == Z_STREAM_ERROR) throw EPackaging(SCannotCompressChunk);
            if (stream_.avail_out != 0) break;
            output.resize(output.size() * 2);
        }
        output.resize(produced);
        return output;
    }

private:
    z_stream stream_{};
};

void Write32BigEndian(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}
}

// One chunk of a member: read by the caller's thread, compressed by a worker.
struct TBlobWriter::TChunk {
    std::shared_ptr<TMember> Member;
    Bytes Input;
    Bytes Dictionary;
    bool Last = false;
    Bytes Output;
    uLong Adler = 0;
    bool Done = false;
    std::exception_ptr Error;

    void Compress(TRawDeflater& deflater)
    {
        // An exception leaving a worker's thread function would end the program, so it is kept
        // here and rethrown by RetireOldest on the caller's thread.
        try {
            Output = deflater.Compress(Input, Dictionary, Last);
            Adler = adler32(adler32(0, nullptr, 0), Input.data(), uInt(Input.size()));
        } catch (...) {
            Error = std::current_exception();
        }
        // Frees the dictionary early. Input has to stay: combining the checksums needs its size,
        // and storing a one-chunk member needs its bytes.
        Dictionary = Bytes();
    }
};

// The totals of one member, kept alive by its chunks. Add counts Size and Chunks while reading;
// both are final when the last chunk is retired, since that chunk is submitted after the last
// count.
struct TBlobWriter::TMember {
    std::filesystem::path Source;
    std::string Name;
    TDone Done;
    int64_t Start = 0;
    int64_t Size = 0;
    int64_t Packed = 0;
    uLong Adler = 0;
    int Chunks = 0;
};

#ifdef VARNEL_HAS_THREADS
class TWorkerThread {
public:
    explicit TWorkerThread(std::function<void()> work) : thread_(std::move(work)) {}
    ~TWorkerThread() { thread_.join(); }

private:
    std::thread thread_;
};
#else
class TWorkerThread {};
#endif

TBlobWriter::TBlobWriter(TStream& out, TProgress progress, unsigned threads)
    : out_(out), progress_(std::move(progress))
{
#ifdef VARNEL_HAS_THREADS
    // hardware_concurrency may return 0 when the number is unknown; one worker is started then.
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) workers_.push_back(std::make_unique<TWorkerThread>([this] { Work(); }));
#else
    threads = 1;
#endif
    // Enough to keep every worker busy while the oldest chunk is written out.
    maxInFlight_ = 2 * size_t(threads) + 1;
}

TBlobWriter::~TBlobWriter()
{
    StopWorkers();
}

void TBlobWriter::StopWorkers()
{
    {
        // The flag must be set before the workers are cleared, because destroying a TWorkerThread
        // joins it and would otherwise wait forever for Work to return.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    workReady_.notify_all();
    workers_.clear();
}

void TBlobWriter::Work()
{
    TRawDeflater deflater;
    for (;;) {
        std::shared_ptr<TChunk> chunk;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            workReady_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
            // Stopping wins over waiting chunks: whatever is still in pending_ is dropped.
            if (stopping_) return;
            chunk = pending_.front();
            pending_.pop_front();
        }
        chunk->Compress(deflater);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Set under the lock so that RetireOldest cannot miss the change between its test and
            // its sleep, and finds Output, Adler and Error complete.
            chunk->Done = true;
        }
        chunkDone_.notify_all();
    }
}

void TBlobWriter::Add(const std::filesystem::path& source, const std::string& name, TDone done)
{
    auto member = std::make_shared<TMember>();
    member->Source = source;
    member->Name = name;
    member->Done = std::move(done);

    TPortableFileStream file(source, TPortableFileStream::Mode::OpenRead);
    Bytes previous;
    for (bool last = false; !last;) {
        auto chunk = std::make_shared<TChunk>();
        chunk->Member = member;
        chunk->Input.resize(ChunkSize);
        const int32_t read = file.Read(chunk->Input.data(), int32_t(ChunkSize));
        chunk->Input.resize(size_t(read));
        member->Size += read;
        // The sum is 64-bit and passes the limit without wrapping: a 2048th full chunk makes
        // 2147483648, one more than allowed.
        if (member->Size > MaxScriptInteger) throw EPackaging(FormatText(STooLargeForPackage, {name}));
        if (progress_ && read > 0) progress_(uint64_t(read));
        // Only a short read ends the member. A file of exactly 1 MiB gives two chunks, the second
        // empty, and an empty file gives one empty chunk.
        last = size_t(read) < ChunkSize;
        const size_t kept = std::min(previous.size(), DictionarySize);
        chunk->Dictionary.assign(previous.end() - std::ptrdiff_t(kept), previous.end());
        chunk->Last = last;
        ++member->Chunks;
        // Copied before Submit takes the chunk away. Only full chunks get here, so every later
        // chunk has a dictionary of the full 32 KiB.
        if (!last) previous = chunk->Input;
        Submit(std::move(chunk));
    }
}

void TBlobWriter::Submit(std::shared_ptr<TChunk> chunk)
{
    while (inFlight_.size() >= maxInFlight_) RetireOldest();
    inFlight_.push_back(chunk);
    // Without workers the chunk is compressed on the spot and marked done, so RetireOldest never
    // has to wait.
    if (workers_.empty()) {
        TRawDeflater deflater;
        chunk->Compress(deflater);
        chunk->Done = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(chunk));
    }
    workReady_.notify_one();
}

void TBlobWriter::Finish()
{
    while (!inFlight_.empty()) RetireOldest();
}

// Chunks go into the blob in the order they were read, each as soon as it is compressed.
void TBlobWriter::RetireOldest()
{
    const std::shared_ptr<TChunk> chunk = inFlight_.front();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        chunkDone_.wait(lock, [&] { return chunk->Done; });
    }
    // Removed before a possible rethrow, so the next call does not meet the failed chunk again.
    inFlight_.pop_front();
    if (chunk->Error) std::rethrow_exception(chunk->Error);
    TMember& member = *chunk->Member;
    // Packed is 0 only until the header is written, which marks the member's first chunk. Later
    // chunks simply continue at the stream's position.
    if (member.Packed == 0) {
        member.Start = end_;
        out_.SetPosition(end_);
        out_.WriteBuffer(PackageFormat::ZlibHeader, int32_t(ZlibHeaderSize));
        member.Packed = ZlibHeaderSize;
        member.Adler = adler32(0, nullptr, 0);
    }
    out_.WriteBuffer(chunk->Output.data(), int32_t(chunk->Output.size()));
    member.Packed += int64_t(chunk->Output.size());
    member.Adler = adler32_combine(member.Adler, chunk->Adler, z_off_t(chunk->Input.size()));
    if (chunk->Last) CompleteMember(member, *chunk);
}

void TBlobWriter::CompleteMember(TMember& member, const TChunk& last)
{
    uint8_t trailer[ZlibTrailerSize];
    Write32BigEndian(trailer, uint32_t(member.Adler));
    out_.WriteBuffer(trailer, int32_t(ZlibTrailerSize));
    member.Packed += int64_t(ZlibTrailerSize);

    TBlobMember result;
    result.Pos = member.Start;
    result.Size = int32_t(member.Size);
    // Header and trailer count too, and a tie is stored. An empty file packs to more than 0 bytes,
    // so it is stored with size 0 and end_ does not move.
    result.Compressed = member.Packed < member.Size;
    if (result.Compressed) {
        end_ = member.Start + member.Packed;
    } else {
        StoreMember(member, last);
        end_ = member.Start + member.Size;
    }
    if (member.Done) member.Done(result);
}

// A one-chunk member is still in memory; a longer one is read again.
void TBlobWriter::StoreMember(TMember& member, const TChunk& last)
{
    out_.SetPosition(member.Start);
    if (member.Chunks == 1) {
        out_.WriteBuffer(last.Input.data(), int32_t(last.Input.size()));
        return;
    }
    TPortableFileStream file(member.Source, TPortableFileStream::Mode::OpenRead);
    Bytes buffer(ChunkSize);
    int64_t copied = 0;
    for (;;) {
        const int32_t read = file.Read(buffer.data(), int32_t(ChunkSize));
        if (read <= 0) break;
        copied += read;
        // Stops before writing the surplus of a file that has grown; one that has shrunk ends the
        // loop early. Both fail the comparison below.
        if (copied > member.Size) break;
        out_.WriteBuffer(buffer.data(), read);
    }
    if (copied != member.Size) throw EPackaging(FormatText(SChangedWhilePacked, {member.Name}));
}
