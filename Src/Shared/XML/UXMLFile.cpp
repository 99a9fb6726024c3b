#include "UXMLFile.h"

#include "UCharStreamWriter.h"
#include "UTokeniser.h"

TXMLFile::TXMLFile(const std::string& rootName) : root_(rootName) {}

void TXMLFile::LoadFromStream(TStream& stream)
{
    TTokeniser tokeniser(stream);
    root_.LoadFromTokeniser(tokeniser);
}

void TXMLFile::SaveToStream(TStream& stream) const
{
    TCharStreamWriter writer(stream);
    root_.SaveToWriter(writer);
    writer.Flush();
}
