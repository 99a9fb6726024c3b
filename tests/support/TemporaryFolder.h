// The temporary folder of the programs a test starts, pointed at a folder of the test's own, so
// that what the programs leave there can be seen, and nothing else is in the way.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Sets TMP and TEMP of the test program, which the programs it starts inherit, to Folder (which
// it creates) for its lifetime; the previous values come back afterwards.
class TTemporaryFolderOverride {
public:
    explicit TTemporaryFolderOverride(const std::string& folder);
    ~TTemporaryFolderOverride();
    TTemporaryFolderOverride(const TTemporaryFolderOverride&) = delete;
    TTemporaryFolderOverride& operator=(const TTemporaryFolderOverride&) = delete;

private:
    std::optional<std::string> tmp_;
    std::optional<std::string> temp_;
};

// Text with every private folder of the front ends under TemporaryFolder ("vnl" and 16 hex
// digits) written as "<private>"; the names are random.
std::string MaskPrivateFolders(std::string text, const std::string& temporaryFolder);

// The paths the system will delete at the next restart (PendingFileRenameOperations entries
// without a target), without their "\??\" prefix.
std::vector<std::string> PendingRemovalsAtRestart();

// Waits, at most 30 seconds, until Path is among the removals at restart; false when it never
// gets there. The uninstaller's copy asks for its own folder last, just before it ends, so this
// waits for the copy's end.
bool AwaitRemovalAtRestart(const std::string& path);

// Takes Folder and every file in it out of the removals at restart, so that nothing of a test
// outlives it in the list, which every test shares.
void ForgetRemovalAtRestart(const std::string& folder);
