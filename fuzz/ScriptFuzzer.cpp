// Fuzz target: arbitrary bytes loaded as a script, saved, loaded again; the two trees must be
// equal. The same bytes also go through the project check. The markup layer's own errors are
// expected results; anything else (another exception, a crash, a sanitizer report, trees that
// differ) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Exception.h"
#include "MemoryStream.h"
#include "ProjectCheck.h"
#include "UXMLFile.h"

namespace {

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "round trip differs: %s\n", what.c_str());
    std::abort();
}

// Reading every parameter and text as an integer drives the integer syntax with every value loaded.
void ReadAsIntegers(const TXMLTag& tag)
{
    for (int i = 0; i < tag.ParamCount(); ++i) {
        try {
            tag.GetParamAsInt(tag.ParamName(i));
        } catch (const EConvertError&) {
        }
    }
    try {
        StrToInt(tag.Text());
    } catch (const EConvertError&) {
    }
    for (int i = 0; i < tag.SubTagCount(); ++i) ReadAsIntegers(tag.SubTag(i));
}

// A text saved before subtags is followed by CR LF, which reads back as two blanks (an empty
// text stays empty: the blanks after a tag's ">" never become text).
std::string ExpectedText(const TXMLTag& tag)
{
    return tag.SubTagCount() > 0 && !tag.Text().empty() ? tag.Text() + "  " : tag.Text();
}

void CompareTrees(const TXMLTag& loaded, const TXMLTag& reloaded, const std::string& path)
{
    const std::string here = path + "/" + loaded.Name();
    if (loaded.Name() != reloaded.Name()) Fail(here + ": name " + reloaded.Name());
    if (ExpectedText(loaded) != reloaded.Text()) Fail(here + ": text [" + reloaded.Text() + "]");
    if (loaded.ParamCount() != reloaded.ParamCount()) Fail(here + ": parameter count");
    for (int i = 0; i < loaded.ParamCount(); ++i) {
        if (loaded.ParamName(i) != reloaded.ParamName(i)) Fail(here + ": parameter name " + reloaded.ParamName(i));
        if (loaded.ParamValue(i) != reloaded.ParamValue(i)) Fail(here + ": value of " + loaded.ParamName(i));
        if (loaded.GetParam(loaded.ParamName(i)) != reloaded.GetParam(loaded.ParamName(i)))
            Fail(here + ": lookup of " + loaded.ParamName(i));
    }
    if (loaded.SubTagCount() != reloaded.SubTagCount()) Fail(here + ": subtag count");
    for (int i = 0; i < loaded.SubTagCount(); ++i) CompareTrees(loaded.SubTag(i), reloaded.SubTag(i), here);
}

std::string Save(const TXMLFile& file)
{
    TMemoryStream stream;
    file.SaveToStream(stream);
    return stream.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string markup(reinterpret_cast<const char*>(data), size);
    // Sources are looked for in a folder that does not exist, so that no input reaches real files.
    TProjectCheck("fuzz.xml", "/nonexistent/fuzz").RunOn(markup);

    TXMLFile loaded("qiv");
    try {
        TMemoryStream input(markup);
        loaded.LoadFromStream(input);
    } catch (const Exception&) {
        return 0;  // not well formed: the error is the expected outcome
    }
    ReadAsIntegers(loaded.Root());

    const std::string saved = Save(loaded);
    TXMLFile reloaded("qiv");
    try {
        TMemoryStream output(saved);
        reloaded.LoadFromStream(output);
    } catch (const Exception& error) {
        Fail(std::string("saved script does not load: ") + error.what());
    }
    CompareTrees(loaded.Root(), reloaded.Root(), "");
    return 0;
}
