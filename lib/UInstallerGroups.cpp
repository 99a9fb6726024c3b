#include "UInstaller.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "FileSystem.h"
#include "FileStream.h"
#include "Format.h"
#include "PathNames.h"
#include "SystemError.h"
#include "UFileProcs.h"
#include "UMemberReader.h"
#include "UInstallerChecks.h"
#include "UPathMacros.h"
#include "UStringProcs.h"
#include "UXMLTag.h"
#include "ScriptSchema.h"
#include "UMessages.h"

using namespace ScriptSchema;

namespace {

const int32_t NoFileDate = -1;

}  // namespace

void TInstaller::InstallGroup(TXMLTag& group)
{
    const std::string folder = PathMacros->ExpandMacros(group.GetParam(PathParam));
    RequireFullPath(SGroupFolderWhat, folder);
    Report("Group: %s on %s", {group.GetParam(NameParam), folder});
    for (const std::string& created : CreateMissingFolders(folder))
        journal_.FolderCreated(created);
    TFolderListing listing(folder);
    group.ForEachSubTag([&](TXMLTag& file) {
        if (file.Name() != FileElement)
            RaiseUnsupportedSubtag(file, group);
        StopIfRequested();
        InstallFile(file, folder, listing);
        packagedBytes_ += static_cast<uint64_t>(std::max<int32_t>(0, file.GetParamAsInt(SizeParam)));
    });
}

// The existing file is opened only when the overwrite rule compares dates, and looked up in
// the folder's listing, not in the file system, so a new file costs no search for its name.
void TInstaller::InstallFile(TXMLTag& file, const std::string& folder, TFolderListing& listing)
{
    const std::string target = AddTrailingBackslash(folder) + file.Text();
    RefuseNameOutsideFolder(file.Text());
    RefuseDeviceFileName(file.Text(), target);
    const int mode = LowByte(file.GetParamAsInt(OverwriteParam));
    const uint32_t targetAttributes = listing.Attributes(file.Text(), target);
    const int32_t existing = mode != 0 && targetAttributes != NoAttributes ? GetFileDate(target) : NoFileDate;
    const int32_t date = file.GetParamAsInt(DateParam);

    bool write;
    switch (mode) {
    case 0: write = true; break;
    case 1: write = existing == NoFileDate; break;
    case 2: write = date > existing; break;
    default: throw EInstallError(SInvalidOverwrite);
    }

    const uint32_t attributes = static_cast<uint32_t>(file.GetParamAsInt(AttrParam));
    if (write) {
        Report("Installing: %s", {target});
        ExtractFile(target, file.GetParamAsInt(SizeParam), file.GetParamAsInt64(PosParam),
                    LowByte(file.GetParamAsInt(CompressedParam)) != 0, date, attributes, targetAttributes);
        listing.Note(file.Text(), attributes);
    } else {
        Report("Skipping: %s", {target});
        journal_.FileStampChanging(target);
        // The date goes first: a read-only attribute would stop it from being set.
        SetFileDate(target, date);
        SetPathAttributes(target, attributes);
    }
}

// The member is written to a temporary file beside the target, which takes the target's place
// only when it is complete: a failed extraction never leaves a truncated file under the
// target's name, and an earlier version of the file survives it. The date and attributes go
// onto the open file, and the file is moved through the same handle, so the target appears with
// them and the file is opened once.
void TInstaller::ExtractFile(const std::string& target, int32_t size, int64_t position, bool compressed,
                             int32_t date, uint32_t attributes, uint32_t targetAttributes)
{
    if (size < 0 || position < 0)
        throw EInstallError(FormatText(SNegativeSizeOrPosition, {target}));
    VARNEL_ASSERT(DataStream != nullptr);

    // Declared first, so that a failed file is closed before it is deleted.
    TTemporaryFile partial(TemporaryFileFor(target));
    std::unique_ptr<TFileStream> output = CreateFileFor(partial.Path(), target);
    MemberReader().Copy(position, size, compressed, *output);
    const bool stamped = output->SetDateAndAttributes(date, attributes);
    TFileStream& placed = *output;
    if (!journal_.PlaceFile([&placed, &target](bool replace) { return placed.MoveTo(target, replace); }, target,
                            targetAttributes)) {
        if (!IsFileInUse(target) || placed.MoveTo(WaitingFileFor(target), true) != TMoveOutcome::Moved)
            throw EFCreateError(FormatText(SFCreateError, {target}));
        partial.Release();
        output.reset();
        ScheduleReplacement(target);
        return;
    }
    partial.Release();
    output.reset();
    if (!stamped) {
        // Attributes the file system refuses on an open file (a folder bit, say) must not cost
        // the date: each is set on its own, by name, as for a skipped file.
        SetFileDate(target, date);
        SetPathAttributes(target, attributes);
    }
}

// A program holds Target open: the new version, complete beside it, takes its place at the next
// restart. Without the rights to schedule that, the run fails as for any file it cannot write.
void TInstaller::ScheduleReplacement(const std::string& target)
{
    const std::string waiting = WaitingFileFor(target);
    if (!journal_.ScheduleReplacement(waiting, target)) {
        const uint32_t error = LastSystemError();  // before the clean-up's calls
        SetPathAttributes(waiting, FILE_ATTRIBUTE_NORMAL);
        RemoveFile(waiting);
        throw EFCreateError(FormatText(SFCreateError, {target}), error);
    }
    Report(SReplacedAtRestart, {target});
    resultCode_ = ResultRestartRequired;
}

TMemberReader& TInstaller::MemberReader()
{
    if (!memberReader_)
        memberReader_ = std::make_unique<TMemberReader>(*DataStream);
    return *memberReader_;
}

// The reader goes first: it reads from the stream.
void TInstaller::CloseDataStream()
{
    memberReader_.reset();
    DataStream.reset();
}

// A run killed while it replaced files left their previous versions beside them under the kept
// copies' names. They are put back before this run changes anything, in every folder that the
// script writes to, so the next failure can restore them again.
void TInstaller::RestoreKeptCopies(TXMLTag& root)
{
    std::vector<std::string> folders = {InstallFolder()};
    for (int i = 0; i < root.SubTagCount(); ++i) {
        const TXMLTag& tag = root.SubTag(i);
        if (tag.Name() != GroupElement)
            continue;
        try {
            folders.push_back(PathMacros->ExpandMacros(tag.GetParam(PathParam)));
        } catch (const Exception&) {
            // the group reports its own error when the run reaches it
        }
    }
    std::unordered_set<std::string> seen;
    for (const std::string& folder : folders) {
        if (folder.empty() || !seen.insert(FullPathName(AddTrailingBackslash(folder))).second)
            continue;
        for (const std::string& keptCopy : KeptCopiesIn(folder)) {
            const std::string target = TargetOfKeptCopy(keptCopy);
            SetPathAttributes(target, FILE_ATTRIBUTE_NORMAL);
            if (MoveFileReplacing(keptCopy, target))
                Report(SRestoredKeptCopy, {target});
            else
                Report(SKeptCopyNotRestored, {keptCopy});
        }
    }
}

void TInstaller::UninstallGroup(TXMLTag& group)
{
    const std::string folder = PathMacros->ExpandMacros(group.GetParam(PathParam));
    const int fileDeletion = LowByte(group.GetParamAsInt(FileDeletionParam));
    const int dirDeletion = LowByte(group.GetParamAsInt(DirDeletionParam));
    const bool deletesFiles = fileDeletion == DeleteListedFiles || fileDeletion == DeleteAllFiles;
    const bool removesFolder = dirDeletion == RemoveEmptyFolder || dirDeletion == RemoveFolderTree;
    if (!deletesFiles && !removesFolder)
        return;
    RequireFullPath(SGroupFolderWhat, folder);
    // Deleting "everything" in a folder that is not the product's would reach far beyond it.
    if (fileDeletion == DeleteAllFiles || dirDeletion == RemoveFolderTree)
        RefuseUnownedFolder(folder);
    // Whoever could replace a folder of the product by a link could have the uninstall delete
    // in the folder it points to.
    const std::string link = LinkOnTheWay(folder, InstallFolder());
    if (!link.empty()) {
        Report(SSkippingLinkedFolder, {folder, link});
        return;
    }

    RemoveStaleTemporaryFiles(folder);  // what a killed install left; it would keep the folder
    if (fileDeletion == DeleteListedFiles) {
        Report("Deleting files installed on %s", {folder});
        // Each file asks whether a new version of it waits beside it, which is rarely so: read
        // once, the folder answers each question without a search of the file system, where a
        // name that is not there costs a look at every entry of the folder.
        const TFolderListing listing(folder);
        group.ForEachSubTag([&](TXMLTag& file) {
            if (file.Name() != FileElement)
                RaiseUnsupportedSubtag(file, group);
            UninstallFile(file, folder, listing);
        });
    } else if (fileDeletion == DeleteAllFiles) {
        Report("Deleting all files from %s", {folder});
        DeleteFilesInFolder(folder);
    }

    if (dirDeletion == RemoveEmptyFolder) {
        if (IsFolderEmpty(folder)) {
            Report("Removing empty folder %s", {folder});
            ReportFolderThatStays(RemoveFolder(folder), folder);
        }
    } else if (dirDeletion == RemoveFolderTree) {
        Report("Removing folder %s and all contents", {folder});
        ReportFolderThatStays(DeleteFolderTree(folder), folder);
    }
}

// A listed name that is a link goes as a link: what it points to is not the product's.
void TInstaller::UninstallFile(TXMLTag& file, const std::string& folder, const TFolderListing& listing)
{
    const std::string target = AddTrailingBackslash(folder) + file.Text();
    RefuseNameOutsideFolder(file.Text());
    const uint32_t attributes = GetPathAttributes(target);
    if (attributes != NoAttributes && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        Report(SDeleting, {target});
        RemoveLink(target);
        return;
    }
    const bool newVersionWaits =
        listing.Attributes(file.Text() + WaitingFileSuffix, WaitingFileFor(target)) != NoAttributes;
    DeleteInstalledFile(target, newVersionWaits);
}

// The report says what happened: deleted (or already gone), deleted at the next restart because a
// program holds it, or kept. The uninstaller's own program and library are in use while it runs;
// the uninstaller removes them when it ends.
void TInstaller::DeleteInstalledFile(const std::string& target, bool newVersionWaits)
{
    // A new version that waited for a restart to replace the file goes first, with its schedule.
    const std::string waiting = WaitingFileFor(target);
    if (newVersionWaits && CancelAtRestart(waiting)) {
        SetPathAttributes(waiting, FILE_ATTRIBUTE_NORMAL);
        RemoveFile(waiting);
    }
    if (RemoveFile(target) || GetPathAttributes(target) == NoAttributes || IsUninstallerFile(target)) {
        Report(SDeleting, {target});
        return;
    }
    if (IsFileInUse(target) && RemoveAtRestart(target)) {
        Report(SDeletedAtRestart, {target});
        resultCode_ = ResultRestartRequired;
        return;
    }
    Report(SFileKept, {target});
}

// A removal that failed but left no folder (there was none) is no news.
void TInstaller::ReportFolderThatStays(bool removed, const std::string& folder)
{
    if (!removed && FolderExists(folder))
        Report(SFolderStays, {folder});
}
