// TXMLFile: a markup file held as a tree under a root tag of fixed name, loaded from and saved
// to byte streams that the caller opens and closes.
#pragma once

#include <memory>
#include <string>

#include "Stream.h"
#include "UXMLTag.h"

class TXMLFile {
public:
    explicit TXMLFile(const std::string& rootName);
    TXMLFile(const TXMLFile&) = delete;
    TXMLFile& operator=(const TXMLFile&) = delete;

    TXMLTag& Root() { return root_; }
    const TXMLTag& Root() const { return root_; }

    // Refills the root from the markup at the stream's position. Afterwards the stream stands
    // directly after the last character the tokeniser consumed. A failed load leaves the tree
    // as far as it was built; treat it as unusable.
    void LoadFromStream(TStream& stream);
    // Loads the markup from Stream, which the file keeps open until CloseStream (or its end):
    // the subtags of every subtag of the root named OnFileName are not kept in memory but read
    // again from the stream at each walk (TXMLTag::ForEachSubTag), so that a script of any
    // number of such entries costs the memory of one.
    void LoadKeepingOnStream(std::unique_ptr<TStream> stream, const std::string& onFileName);
    // Closes the stream of LoadKeepingOnStream; walking subtags kept on it afterwards is a
    // programming error. The rest of the tree stays.
    void CloseStream();
    // Writes the whole tree; every byte has reached the stream when this returns.
    void SaveToStream(TStream& stream) const;

private:
    TXMLTag root_;  // loading refills this same object; it is never replaced
    std::shared_ptr<TSubTagSource> source_;
};
