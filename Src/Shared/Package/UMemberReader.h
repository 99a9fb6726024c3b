// Copies one member of the data blob to a target stream: the one way a packaged file is read,
// by the engine, by the package builder's list and extract, and by the fuzzer.
//
// A compressed member is read to the end of its zlib stream and its Adler-32 checked whatever
// `size` says, so a `size` that understates the stream cannot install a truncated file: a stream
// that holds more or fewer bytes than `size` is an error, as is a stored member that ends before
// its `size` bytes. A member of size 0 reads nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Exception.h"
#include "UInflateReader.h"

class TStream;

// The member holds fewer bytes than its `size` (a compressed member's stream ends first, a stored
// member runs past the end of the blob). Its message is the stream's "Stream read error".
class EMemberTooShort : public EReadError { public: using EReadError::EReadError; };
// The member's zlib stream holds more bytes than its `size`. Its message: "Stream read error".
class EMemberTooLong : public EReadError { public: using EReadError::EReadError; };

class TMemberReader {
public:
    // The block in which members go from the blob to the target: a large member goes to disk in
    // few writes.
    static constexpr int32_t DefaultBlockSize = 256 * 1024;

    // Reads from blob, which must outlive the reader. The inflating reader and the block are made
    // once, at the first member that needs them, and kept from member to member.
    explicit TMemberReader(TStream& blob, int32_t blockSize = DefaultBlockSize);
    ~TMemberReader();
    TMemberReader(const TMemberReader&) = delete;
    TMemberReader& operator=(const TMemberReader&) = delete;

    // Writes the member at position to target, exactly size bytes, or raises: EMemberTooShort or
    // EMemberTooLong ("Stream read error"), EReadError when the blob ends inside the zlib stream,
    // EInflateError ("error") for a stream that is not valid zlib or has a wrong checksum. On an
    // error some of the member's first bytes may have reached target already: the caller writes
    // to a file that it discards on failure. Size and position must not be negative.
    void Copy(int64_t position, int32_t size, bool compressed, TStream& target);

private:
    void CopyStored(int32_t size, TStream& target);
    void CopyInflated(int32_t size, TStream& target);
    TInflateReader& Inflater();
    char* Block(int32_t size);

    TStream& blob_;
    const int32_t blockSize_;
    std::unique_ptr<TInflateReader> inflater_;
    std::vector<char> block_;
};
