/*
 * Builds the size query and the exact-count transfers on the virtual Seek, Read and Write.
 */
#include "Stream.h"

#include "Exception.h"


int64_t TStream::Size()
{
    // Seeking to the end moves the position, so it is saved here and put back.
    const int64_t position = Position();
    const int64_t size = Seek(0, SeekOrigin::End);
    SetPosition(position);
    return size;
}

void TStream::ReadBuffer(void* buffer, int32_t count)
{
    // A partial read is not continued: one Read must deliver the whole count.
    if (count != 0 && Read(buffer, count) != count) throw EReadError(SStreamReadError, FailureCode());
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    if (count == 0 || Write(buffer, count) == count) return;
    const uint32_t code = FailureCode();
    throw EWriteError(SStreamWriteError, code != 0 ? code : ShortWriteErrorCode);
}
