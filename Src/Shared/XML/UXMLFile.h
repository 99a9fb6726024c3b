// TXMLFile: a markup file held as a tree under a root tag of fixed name, loaded from and saved
// to byte streams that the caller opens and closes.
#pragma once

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
    // Writes the whole tree; every byte has reached the stream when this returns.
    void SaveToStream(TStream& stream) const;

private:
    TXMLTag root_;  // loading refills this same object; it is never replaced
};
