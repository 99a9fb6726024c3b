/*
 * Connects the tag tree to byte streams: loading feeds a tokeniser into root_, saving sends root_
 * through a buffering writer.
 */
#include "UXMLFile.h"

#include "UCharStreamWriter.h"
#include "UTokeniser.h"

TXMLFile::TXMLFile(const std::string& rootName) : root_(rootName) {}

void TXMLFile::LoadFromStream(TStream& stream)
{
    CloseStream();
    TTokeniser tokeniser(stream);
    root_.LoadFromTokeniser(tokeniser);
}

void TXMLFile::LoadKeepingOnStream(std::unique_ptr<TStream> stream, const std::string& onFileName)
{
    CloseStream();
    source_ = std::make_shared<TSubTagSource>();
    source_->Stream = std::move(stream);
    TTokeniser tokeniser(*source_->Stream);
    root_.LoadFromTokeniser(tokeniser, source_, onFileName);
}

void TXMLFile::CloseStream()
{
    // Tags kept on the stream share source_, so emptying it, not just dropping it, lets their next
    // walk notice the closing.
    if (source_) source_->Stream.reset();
}

void TXMLFile::SaveToStream(TStream& stream) const
{
    TCharStreamWriter writer(stream);
    root_.SaveToWriter(writer);
    writer.Flush();
}
