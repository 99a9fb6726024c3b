// Reads a project description into a script tree and turns the project file's conveniences
// into the ordinary elements and numbers the engine reads, so that the check and the builder
// see the script that will be packaged:
//   - the text may be UTF-8 (with or without a byte-order mark): values and texts are converted
//     into the script's ANSI code page (the root's `codepage`, 1252 when absent), and a
//     character that code page cannot hold is refused with its line;
//   - `hkey` may name its root key (HKEY_LOCAL_MACHINE or HKLM, ...): the number is written;
//   - a `group` with `source` packs that folder recursively: its files (those `include` names
//     and `exclude` does not) go into the group, each sub-folder becomes a group of its own at
//     the matching path, placed before its parent's so that the uninstall empties a folder
//     before it removes its parent;
//   - a file's `attr`, unless given, is archive; the root's `sourceattr="1"` adds read-only for
//     a source that lacks write permission.
// The project's own parameters (`codepage`, `sourceattr`, a group's `source`, `include` and
// `exclude`) are removed; a `file`'s `source` stays for the builder, which removes it on packing.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ProjectFinding.h"
#include "UXMLFile.h"

class TProjectLoader {
public:
    // fileName: for the findings; baseFolder: where relative source paths start.
    TProjectLoader(std::string fileName, std::filesystem::path baseFolder);

    // Loads the file's bytes into the script and expands it. False when the markup could not
    // be loaded at all; the findings (errors only) say why and where.
    bool Load(const std::string& bytes, TXMLFile& script);
    const std::vector<TFinding>& Findings() const { return findings_; }

private:
    struct TFolderNode;
    class TPatterns;

    void Error(int line, const std::string& element, const std::string& message);
    void FindForeignConstructs(const std::string& markup);
    struct TScannedTag {
        std::string Name;
        int Line = 0;
        bool Closing = false;
        bool Empty = false;  // an empty-element tag, reported already
    };
    TScannedTag ScanTag(const std::string& markup, size_t& pos, int& line);
    void MatchTag(const TScannedTag& tag);
    void ConvertTexts(TXMLTag& tag);
    void NameRootKeys(TXMLTag& root);
    void ExpandFolders(TXMLTag& root);
    int ExpandFolder(TXMLTag& root, int index);
    int InsertGroups(TXMLTag& root, int index, const TXMLTag& top, const TFolderNode& node);
    void AddFile(TXMLTag& group, const std::string& name, const std::filesystem::path& source);
    void ReadFolder(const std::filesystem::path& folder, TFolderNode& node, const TPatterns& include,
                    const TPatterns& exclude, int line);
    bool CheckWindowsName(const std::filesystem::path& path, const std::string& name, int line);
    void SetAttributes(TXMLTag& root);

    std::string fileName_;
    std::filesystem::path baseFolder_;
    int codePage_ = 0;
    std::vector<TScannedTag> open_;  // the elements open at the scan's position
    bool nestingDone_ = false;       // the root has ended, or the nesting broke
    std::vector<TFinding> findings_;
};
