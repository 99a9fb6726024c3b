// Fuzz target: arbitrary bytes read as a package. The package is listed, and every member is
// unpacked into memory twice through the one member reader: as the builder reads it, over a
// stretch of the package file, and as the engine does, over the blob on its own; the two must
// agree on the outcome and the content. Members above a size cap are skipped, so a
// declared size never decides how much memory a run takes. The kit's own errors are expected
// results; anything else is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Exception.h"
#include "MemoryStream.h"
#include "PackageReader.h"
#include "UMemberReader.h"

namespace {

constexpr int32_t MemberSizeCap = 1 << 20;

// The reader takes a file name: the input goes to an anonymous in-memory file, named through
// /proc so that no disk is touched.
class TMemoryFile {
public:
    TMemoryFile() : fd_(memfd_create("package", 0)) { if (fd_ < 0) std::abort(); }
    ~TMemoryFile() { close(fd_); }

    std::string Replace(const uint8_t* data, size_t size)
    {
        if (ftruncate(fd_, 0) != 0) std::abort();
        if (size > 0 && pwrite(fd_, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
        return "/proc/self/fd/" + std::to_string(fd_);
    }

private:
    int fd_;
};

// The member as the engine reads it: the blob on its own, with the engine's block size.
bool ReadAsEngine(const Bytes& blob, const TPackagedFile& file, Bytes& content)
{
    TMemoryStream stream(std::string(blob.begin(), blob.end()));
    TMemoryStream target;
    try {
        TMemberReader(stream).Copy(file.Pos, file.Size, file.Compressed, target);
    } catch (const Exception&) {
        return false;
    }
    content.assign(target.Data().begin(), target.Data().end());
    return true;
}

void UnpackMember(const TPackageReader& package, const TPackagedFile& file)
{
    if (file.Size < 0 || file.Size > MemberSizeCap) return;
    bool read = false;
    Bytes content;
    try {
        content = package.Content(file);
        read = true;
    } catch (const Exception&) {
    }
    if (file.Pos < 0 || size_t(file.Pos) >= package.Blob().size() || file.Size == 0) return;
    Bytes engineContent;
    const bool engineRead = ReadAsEngine(package.Blob(), file, engineContent);
    if (read != engineRead || (read && content != engineContent)) {
        std::fprintf(stderr, "readers disagree on the member at %d\n", file.Pos);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMemoryFile file;
    const std::string name = file.Replace(data, size);
    try {
        const TPackageReader package(name);
        std::ostringstream listing;
        package.List(listing);
        for (const TPackagedFile& member : package.Files()) UnpackMember(package, member);
    } catch (const Exception&) {
    }
    return 0;
}
