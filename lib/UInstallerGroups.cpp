#include "UInstaller.h"

#include <algorithm>
#include <vector>

#include "FileSystem.h"
#include "FileStream.h"
#include "Format.h"
#include "UFileProcs.h"
#include "UInflateReader.h"
#include "UInstallerChecks.h"
#include "UPathMacros.h"
#include "UStringProcs.h"
#include "UXMLTag.h"

namespace {

const int32_t CopyBlockSize = 64 * 1024;
const int32_t NoFileDate = -1;

// Deletes its file on destruction unless released: a failed extraction leaves nothing behind.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile()
    {
        if (!path_.empty())
            RemoveFile(path_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

std::string FolderOf(const std::string& path)
{
    std::string::size_type end = path.find_last_of("\\:");
    return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

void CopyStored(TStream& source, TStream& target, int32_t size)
{
    std::vector<char> buffer(std::min(size, CopyBlockSize));
    for (int32_t left = size; left > 0;) {
        int32_t block = std::min(left, CopyBlockSize);
        source.ReadBuffer(buffer.data(), block);
        target.WriteBuffer(buffer.data(), block);
        left -= block;
    }
}

void CopyInflated(TStream& source, TStream& target, int32_t size)
{
    TInflateReader reader(source);
    std::vector<char> buffer(std::min(size, CopyBlockSize));
    for (int32_t left = size; left > 0;) {
        int32_t block = std::min(left, CopyBlockSize);
        if (reader.Read(buffer.data(), block) != block)
            throw EReadError(SStreamReadError);
        target.WriteBuffer(buffer.data(), block);
        left -= block;
    }
}

}  // namespace

void TInstaller::InstallGroup(TXMLTag& group)
{
    const std::string folder = PathMacros->ExpandMacros(group.GetParam("path"));
    Report("Group: %s on %s", {group.GetParam("name"), folder});
    EnsureFolder(folder);
    for (int i = 0; i < group.SubTagCount(); ++i) {
        TXMLTag& file = group.SubTag(i);
        if (file.Name() != "file")
            RaiseUnsupportedSubtag(file, group);
        InstallFile(file, folder);
    }
}

void TInstaller::InstallFile(TXMLTag& file, const std::string& folder)
{
    const std::string target = AddTrailingBackslash(folder) + file.Text();
    RefuseDeviceFileName(file.Text(), target);
    const int mode = LowByte(file.GetParamAsInt("overwrite"));
    const int32_t existing = GetFileDate(target);
    const int32_t date = file.GetParamAsInt("date");

    bool write;
    switch (mode) {
    case 0: write = true; break;
    case 1: write = existing == NoFileDate; break;
    case 2: write = date > existing; break;
    default: throw EInstallError("Error in install file: invalid overwrite info");
    }

    if (write) {
        Report("Installing: %s", {target});
        ExtractFile(target, file.GetParamAsInt("size"), file.GetParamAsInt("pos"),
                    LowByte(file.GetParamAsInt("compressed")) != 0);
    } else {
        Report("Skipping: %s", {target});
    }
    // The date goes first: a read-only attribute would stop it from being set.
    SetFileDate(target, date);
    SetPathAttributes(target, static_cast<uint32_t>(file.GetParamAsInt("attr")));
}

// The member is written to a temporary file beside the target, which replaces the target only
// when it is complete: a failed extraction never leaves a truncated file under the target's
// name, and an earlier version of the file survives it.
void TInstaller::ExtractFile(const std::string& target, int32_t size, int32_t position, bool compressed)
{
    if (size < 0 || position < 0)
        throw EInstallError(FormatText("Error in install file: negative size or position for %s", {target}));
    VARNEL_ASSERT(DataStream != nullptr);

    TemporaryFile partial(CreateTemporaryFileIn(FolderOf(target)));
    if (partial.Path().empty())
        throw EFCreateError(FormatText(SFCreateError, {target}));
    {
        TFileStream output(partial.Path(), TFileStream::Mode::Create);
        if (size > 0) {
            DataStream->SetPosition(position);
            if (compressed)
                CopyInflated(*DataStream, output, size);
            else
                CopyStored(*DataStream, output, size);
        }
    }
    if (!MoveFileReplacing(partial.Path(), target))
        throw EFCreateError(FormatText(SFCreateError, {target}));
    partial.Release();
}

void TInstaller::UninstallGroup(TXMLTag& group)
{
    const std::string folder = PathMacros->ExpandMacros(group.GetParam("path"));
    const int fileDeletion = LowByte(group.GetParamAsInt("filedeletion"));
    const int dirDeletion = LowByte(group.GetParamAsInt("dirdeletion"));
    // Deleting "everything" in a folder that is not the product's would reach far beyond it.
    if (fileDeletion == 2 || dirDeletion == 2)
        RefuseUnownedFolder(folder);

    if (fileDeletion == 1) {
        Report("Deleting files installed on %s", {folder});
        for (int i = 0; i < group.SubTagCount(); ++i) {
            TXMLTag& file = group.SubTag(i);
            if (file.Name() != "file")
                RaiseUnsupportedSubtag(file, group);
            UninstallFile(file, folder);
        }
    } else if (fileDeletion == 2) {
        Report("Deleting all files from %s", {folder});
        DeleteFilesInFolder(folder);
    }

    if (dirDeletion == 1) {
        if (IsFolderEmpty(folder)) {
            Report("Removing empty folder %s", {folder});
            RemoveFolder(folder);
        }
    } else if (dirDeletion == 2) {
        Report("Removing folder %s and all contents", {folder});
        DeleteFolderTree(folder);
    }
}

void TInstaller::UninstallFile(TXMLTag& file, const std::string& folder)
{
    const std::string target = AddTrailingBackslash(folder) + file.Text();
    Report("Deleting: %s", {target});
    RemoveFile(target);
}
