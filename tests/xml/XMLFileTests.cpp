/*
 * Loads markup into a tag tree, changes or builds trees in code, and saves them again, comparing
 * each result as text. Small helpers turn a tree, a saved file or a load error into one string, so
 * that most rules fit into tables of input and expected output. Loading either holds the whole
 * tree in memory or leaves the subtags of chosen tags on the stream, and the later tests require
 * both ways to give the same tree, output and errors. Nesting depth, very large inputs and the
 * line numbers of tags and errors are covered as well.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Exception.h"
#include "FileStream.h"
#include "MemoryStream.h"
#include "TestStreams.h"
#include "TestSupport.h"
#include "UXMLFile.h"

namespace {

// The tree as one line per tag, indented by depth: name, parameters in order, text in brackets.
void DumpTag(const TXMLTag& tag, const std::string& indent, std::string& out)
{
    out += indent + tag.Name();
    for (int i = 0; i < tag.ParamCount(); ++i) out += " " + tag.ParamName(i) + "=" + tag.ParamValue(i);
    // The brackets make trailing blanks visible, as in "qiv [hello  ]", and show an empty text as
    // "[]".
    out += " [" + tag.Text() + "]\n";
    // Walks with ForEachSubTag because it serves subtags in memory and those kept on file alike,
    // so one dump can compare the two.
    tag.ForEachSubTag([&](const TXMLTag& subTag) { DumpTag(subTag, indent + "  ", out); });
}

// Loads with the subtags of the root's groups kept on file; the stream is the file's.
void LoadKeepingGroups(TXMLFile& file, const std::string& markup)
{
    // The file takes ownership of the stream, since later walks read the kept subtags from it long
    // after loading has returned.
    file.LoadKeepingOnStream(std::make_unique<TMemoryStream>(markup), "group");
}

// Line by line, each tag with the line it opened on.
void DumpLines(const TXMLTag& tag, std::string& out)
{
    out += tag.Name() + "@" + std::to_string(tag.Line()) + " ";
    tag.ForEachSubTag([&](const TXMLTag& subTag) { DumpLines(subTag, out); });
}

std::string Dump(const TXMLFile& file)
{
    std::string out;
    DumpTag(file.Root(), "", out);
    return out;
}

void Load(TXMLFile& file, const std::string& markup)
{
    // The stream ends with this function, so the loaded tree must not depend on it afterwards.
    TMemoryStream stream(markup);
    file.LoadFromStream(stream);
}

std::string Save(const TXMLFile& file)
{
    TMemoryStream stream;
    file.SaveToStream(stream);
    return stream.Text();
}

// The message of the markup-layer error that loading raises, or "" when loading succeeds.
std::string LoadError(const std::string& markup)
{
    // The prefix tells which class was raised, so a case also fails when the right words come from
    // the wrong layer. Other exceptions are not caught here and fail the test.
    TXMLFile file("qiv");
    try {
        Load(file, markup);
    } catch (const EXMLTag& e) {
        return "EXMLTag:" + e.Message();
    } catch (const ETokeniser& e) {
        return "ETokeniser:" + e.Message();
    }
    return "";
}

std::string Nested(const std::string& name, int levels)
{
    // Opens all levels before closing them: "a" with 2 levels gives <a><a></a></a>.
    std::string markup;
    for (int i = 0; i < levels; ++i) markup += "<" + name + ">";
    for (int i = 0; i < levels; ++i) markup += "</" + name + ">";
    return markup;
}

// This is exactly what saving writes, down to the CR LF after each line, so it serves both as
// input and as expected output. A changed byte here also affects the fixed insert position in the
// test that goes through files.
const char* const DemoScript =
    "<qiv version=\"205\" name=\"Demo\">\r\n"
    "<group name=\"Main\" path=\"[Install Path]\">\r\n"
    "<file pos=\"0\" size=\"10\">Readme.txt</file>\r\n"
    "</group>\r\n"
    "</qiv>\r\n";

}  // namespace

TEST(XMLFile, LoadingReportsStructuralErrorsInTheirExactWords)
{
    struct Case { std::string markup, error; };
    const std::vector<Case> cases = {
        {"", "EXMLTag:XML Error: Opening tag expected"},
        {"  \r\n ", "EXMLTag:XML Error: Opening tag expected"},
        {"\xef\xbb\xbf<qiv></qiv>", "EXMLTag:XML Error: Opening tag expected"},
        {"text<qiv></qiv>", "EXMLTag:XML Error: Opening tag expected"},
        {"</qiv>", "EXMLTag:XML Error: Opening tag expected"},
        {"<QIV></QIV>", "EXMLTag:XML Error: Tag <qiv> expected"},
        {"<?xml version=\"1.0\"?>\r\n<qiv></qiv>", "EXMLTag:XML Error: Tag <qiv> expected"},
        {"<qiv version=\"205\">", "EXMLTag:XMLError: Unexpected end of file while reading tag <qiv>"},
        {"<qiv><group><file>", "EXMLTag:XMLError: Unexpected end of file while reading tag <file>"},
        {"<qiv><group></qiv>", "EXMLTag:XML Error: Closing tag </group> expected but found </qiv>"},
        {"<qiv></QIV>", "EXMLTag:XML Error: Closing tag </qiv> expected but found </QIV>"},
        {"<qiv><!-- note --></qiv>", "EXMLTag:XML Error: Closing tag </!--> expected but found </qiv>"},
        {"<qiv><group><file pos=\"0\"/></group></qiv>",
         "EXMLTag:XML Error: Closing tag </file> expected but found </group>"},
        {"<qiv version=205></qiv>", "ETokeniser:Parameter values must be enclosed in double quotes"},
        {"<qiv></qiv>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        EXPECT_EQ(LoadError(c.markup), c.error);
    }
}

TEST(XMLFile, LoadingBuildsTheTreeByTheMarkupRules)
{
    struct Case { std::string markup, tree; };
    // Parameter names match without regard to case. A repeated one keeps its place but takes the
    // new value and spelling, so a=1 b=2 A=3 becomes A=3 b=2, and an empty value removes it. Later
    // text replaces earlier text of the same tag. Parameters in a closing tag go to the parent,
    // because the tag itself is already finished when they are read.
    const std::vector<Case> cases = {
        {DemoScript,
         "qiv version=205 name=Demo []\n"
         "  group name=Main path=[Install Path] []\n"
         "    file pos=0 size=10 [Readme.txt]\n"},
        {"<qiv Version=\"205\"></qiv>", "qiv Version=205 []\n"},
        {"<qiv a=\"1\" b=\"2\" A=\"3\"></qiv>", "qiv A=3 b=2 []\n"},
        {"<qiv a=\"1\" a=\"\"></qiv>", "qiv []\n"},
        {"<qiv a=\"1\" a></qiv>", "qiv []\n"},
        {"<qiv>one<group></group>two</qiv>", "qiv [two]\n  group []\n"},
        {"<qiv>  hello  </qiv>", "qiv [hello  ]\n"},
        {"<qiv><group></group b=\"1\"></qiv>", "qiv b=1 []\n  group []\n"},
        {"<qiv></qiv>\r\n<qiv a=\"1\"></qiv>stray", "qiv []\n"},
        {"<qiv></qiv><x y=1>", "qiv []\n"},  // only one token is scanned after the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        TXMLFile file("qiv");
        Load(file, c.markup);
        EXPECT_EQ(Dump(file), c.tree);
    }
}

TEST(XMLFile, EveryLoadStartsFromAnEmptyRoot)
{
    TXMLFile file("qiv");
    Load(file, "<qiv a=\"1\">text<group></group></qiv>");
    // The second load must clear the parameter, the text and the subtag that the first one left.
    Load(file, "<qiv b=\"2\"></qiv>");
    EXPECT_EQ(Dump(file), "qiv b=2 []\n");
}

TEST(XMLFile, AFailedLoadKeepsWhatWasBuilt)
{
    TXMLFile file("qiv");
    EXPECT_THROW(Load(file, "<qiv a=\"1\"><group b=\"2\">"), EXMLTag);
    // Tags are attached to the tree as they are read, so after an error the root holds a partial
    // tree. A caller that catches the error must not take it for a complete one.
    EXPECT_EQ(Dump(file), "qiv a=1 []\n  group b=2 []\n");
}

TEST(XMLFile, LoadingLeavesTheStreamAfterTheTokenFollowingTheRoot)
{
    struct Case { std::string before, markup, after; int64_t expected; };
    // The tokeniser scans one token past the root and one look-ahead character. In the second case
    // that is 11 bytes of root, 2 of line break, 3 for "<x>" and the "y", 17 in all. In the third
    // it is 5 bytes skipped, 20 of markup with its blanks, then "<rest>" and one "r".
    const std::vector<Case> cases = {
        {"", "<qiv></qiv>", "", 11},
        {"", "<qiv></qiv>\r\n<x>y", "z" + std::string(5000, 'z'), 17},
        {"junk!", "<qiv><a></a></qiv>  ", "<rest>" + std::string(5000, 'r'), 5 + 20 + 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        TMemoryStream stream(c.before + c.markup + c.after);
        // Loading begins at the current position, not at the start of the stream.
        stream.SetPosition(static_cast<int64_t>(c.before.size()));
        TXMLFile file("qiv");
        file.LoadFromStream(stream);
        EXPECT_EQ(stream.Position(), c.expected);
    }
}

// The writer's layout, byte for byte.
TEST(XMLFile, SaveLayoutOfSmallTrees)
{
    struct Case { const char* title; void (*build)(TXMLTag&); std::string saved; };
    // A tag with subtags breaks the line after its opening tag and text, and its closing tag
    // stands on a line of its own. A tag without subtags stays on one line. There is no
    // indentation, and each line ends with CR LF, the last one included.
    const std::vector<Case> cases = {
        {"a script: a line per tag",
         [](TXMLTag& root) {
             root.SetParam("version", "205");
             root.SetParam("name", "Demo");
             TXMLTag& group = root.AddSubTag("group");
             group.SetParam("name", "Main");
             group.SetParam("path", "[Install Path]");
             TXMLTag& item = group.AddSubTag("file");
             item.SetParam("pos", "0");
             item.SetParam("size", "10");
             item.SetText("Readme.txt");
         },
         DemoScript},
        {"bare root", [](TXMLTag&) {}, "<qiv></qiv>\r\n"},
        {"text, no subtags: one line", [](TXMLTag& r) { r.SetText("a b"); }, "<qiv>a b</qiv>\r\n"},
        {"text before the line break",
         [](TXMLTag& r) { r.SetText("prog.exe"); r.AddSubTag("s"); },
         "<qiv>prog.exe\r\n<s></s>\r\n</qiv>\r\n"},
        {"nothing escaped",
         [](TXMLTag& r) { r.SetParam("p", "<&>"); r.SetText("&amp;"); },
         "<qiv p=\"<&>\">&amp;</qiv>\r\n"},
        {"removed parameter is not written",
         [](TXMLTag& r) { r.SetParam("instpath", "C:\\X"); r.SetParam("v", "1"); r.SetParam("instpath", ""); },
         "<qiv v=\"1\"></qiv>\r\n"},
        {"a tag of many parameters writes them in order as a small one does",
         [](TXMLTag& r) {
             // Twenty parameters are enough to change one in the middle and remove another with
             // neighbours on both sides. P2 must take over the third place under its new spelling,
             // and removing p4 must not disturb the order of those behind it.
             for (int i = 0; i < 20; ++i) r.SetParam("p" + std::to_string(i), std::to_string(i));
             r.SetParam("P2", "two");
             r.SetParam("p4", "");
         },
         [] {
             // Builds the expected line by the same two rules: number 4 is left out and number 2
             // appears as P2.
             std::string text = "<qiv";
             for (int i = 0; i < 20; ++i)
                 if (i != 4) text += i == 2 ? " P2=\"two\"" : " p" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
             return text + "></qiv>\r\n";
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TXMLFile file("qiv");
        c.build(file.Root());
        EXPECT_EQ(Save(file), c.saved);
    }
}

TEST(XMLFile, KeepsParameterNamesAsLastWritten)
{
    TXMLFile file("qiv");
    Load(file, "<qiv Version=\"205\" a=\"1\" b=\"x\" A=\"2\"></qiv>");
    // The lookup ignores case although the stored name keeps its capital V.
    EXPECT_EQ(file.Root().GetParamAsInt("version"), 205);
    EXPECT_EQ(Save(file), "<qiv Version=\"205\" A=\"2\" b=\"x\"></qiv>\r\n");
}

TEST(XMLFile, SaveAndLoadGiveTheSameTree)
{
    const std::string script =
        "<qiv version=\"205\" Name=\"Demo App\" uninstall=\"1\">\r\n"
        "  <group name=\"Main\" path=\"[Install Path]\\bin\">\r\n"
        "    <file pos=\"0\" size=\"10\" date=\"$5A2B3C4D\">Readme.txt</file>\r\n"
        "    <file pos=\"10\" size=\"0\"></file>\r\n"
        "  </group>\r\n"
        "  <run cmd=\"a=b\" wait=\"1\">setup.exe /q</run>\r\n"
        "</qiv>\r\n";
    TXMLFile first("qiv");
    Load(first, script);
    // A parameter added after loading has to survive the second round trip too.
    first.Root().SetParam("instpath", "C:\\Program Files\\Demo");
    TXMLFile second("qiv");
    Load(second, Save(first));
    // The script is indented and saving is not, so trees are compared rather than the saved text
    // with the script. Blanks between tags leave no text behind.
    EXPECT_EQ(Dump(second), Dump(first));
    EXPECT_EQ(Save(second), Save(first));
}

TEST(XMLFile, TextBeforeSubtagsGainsTwoBlanksPerRoundTrip)
{
    TXMLFile file("qiv");
    Load(file, "<qiv>prog.exe<s></s></qiv>");
    // Saving puts a CR LF between the text and the first subtag. Loading folds these two
    // characters into blanks and keeps trailing blanks, so each round trip adds two. A tag with
    // both text and subtags is therefore not stable, unlike the trees in the test above.
    Load(file, Save(file));
    EXPECT_EQ(file.Root().Text(), "prog.exe  ");
    Load(file, Save(file));
    EXPECT_EQ(file.Root().Text(), "prog.exe    ");
}

TEST(XMLFile, SavesLargeTreesInWholeBlocks)
{
    TXMLFile file("qiv");
    // These tags come to 8302 bytes with the root, which makes two full blocks and a rest of 110
    // bytes.
    for (int i = 0; i < 300; ++i) file.Root().AddSubTag("file").SetParam("pos", std::to_string(i * 1000));
    TRecordingStream stream;
    file.SaveToStream(stream);
    ASSERT_GE(stream.writes.size(), 2u);
    // The last block may be shorter and is left out. Writing the bound as i + 1 avoids subtracting
    // from an unsigned size.
    for (size_t i = 0; i + 1 < stream.writes.size(); ++i) EXPECT_EQ(stream.writes[i], 4096);
    EXPECT_EQ(stream.Text(), Save(file));  // complete once SaveToStream returns
    TXMLFile again("qiv");
    Load(again, stream.Text());
    EXPECT_EQ(Dump(again), Dump(file));
}

TEST(XMLFile, SaveReportsARefusingStream)
{
    TXMLFile file("qiv");
    file.Root().SetText("x");
    TRecordingStream stream;
    stream.refuse = true;
    try {
        // The saved root is only 14 bytes, so nothing reaches the stream before the final flush.
        // The error must come out of SaveToStream itself, because the writer's destructor stays
        // silent and would lose it.
        file.SaveToStream(stream);
        FAIL() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), "Stream write error");
    }
}

TEST(XMLFile, NestingUpToTheLimitLoads)
{
    TXMLFile file("qiv");
    // The root is level 1, so 255 nested tags make exactly 256 levels.
    Load(file, "<qiv>" + Nested("a", TXMLTag::MaxNestingDepth - 1) + "</qiv>");
    const TXMLTag* tag = &file.Root();
    for (int level = 1; level < TXMLTag::MaxNestingDepth; ++level) {
        // Stops the test before SubTag(0) is asked of a tag that has none.
        ASSERT_EQ(tag->SubTagCount(), 1) << level;
        tag = &tag->SubTag(0);
    }
    EXPECT_EQ(tag->SubTagCount(), 0);
    EXPECT_EQ(tag->Name(), "a");
}

TEST(XMLFile, NestingBeyondTheLimitIsAnErrorNotACrash)
{
    EXPECT_EQ(TXMLTag::MaxNestingDepth, 256);
    const std::string error = "EXMLTag:XML Error: Tag <a> is nested more than 256 levels deep";
    // 256 tags inside the root already make 257 levels. The error is raised when the first tag too
    // deep opens, so much longer inputs end at the same point with the same message.
    for (int levels : {256, 257, 100000}) {
        SCOPED_TRACE(levels);
        EXPECT_EQ(LoadError("<qiv>" + Nested("a", levels) + "</qiv>"), error);
    }
    // Unclosed tags alone, the cheapest hostile input.
    std::string unclosed = "<qiv>";
    // Three million bytes of opening tags, of which only the first 256 after the root are reached.
    // The depth error has to come before the missing closing tags are noticed.
    for (int i = 0; i < 1000000; ++i) unclosed += "<b>";
    EXPECT_EQ(LoadError(unclosed), "EXMLTag:XML Error: Tag <b> is nested more than 256 levels deep");
}

// A tag with very many parameters loads in time proportional to their number (each one is
// found through an index, not by comparing it with all before it): 100,000 parameters with a
// duplicate of the first at the end load well within the test's normal time limit.
TEST(XMLFile, LoadsATagWithAHundredThousandParameters)
{
    const int count = 100000;
    std::string markup = "<qiv";
    for (int i = 0; i < count; ++i) markup += " p" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // P0 matches p0 without regard to case, so it replaces the first entry instead of adding one
    // and the count stays at 100,000.
    markup += " P0=\"last\"></qiv>";
    TXMLFile file("qiv");
    Load(file, markup);
    const TXMLTag& root = file.Root();
    ASSERT_EQ(root.ParamCount(), count);
    EXPECT_EQ(root.ParamName(0), "P0");
    EXPECT_EQ(root.ParamValue(0), "last");
    EXPECT_EQ(root.ParamName(count - 1), "p" + std::to_string(count - 1));
    // Lookup through the index must ignore case as well, and reach the last entry.
    EXPECT_EQ(root.GetParam("P99999"), "99999");
}

// The line of an error travels beside its message, which stays the engine's exact text; loaded
// tags know the line they opened on.
TEST(XMLFile, LoadingErrorsAndTagsCarryTheirLine)
{
    struct Case { std::string markup, error; int line; };
    const std::vector<Case> cases = {
        {"\r\n\r\ntext", "XML Error: Opening tag expected", 3},
        {"<qiv>\r\n<group>\r\n</qiv>", "XML Error: Closing tag </group> expected but found </qiv>", 3},
        {"<qiv>\n<group>\n<file>", "XMLError: Unexpected end of file while reading tag <file>", 3},
        {"<qiv\r\n  version=\"205\"\r\n  name=Demo>", "Parameter values must be enclosed in double quotes", 3},
        {"\n<QIV>", "XML Error: Tag <qiv> expected", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.markup);
        TXMLFile file("qiv");
        try {
            Load(file, c.markup);
            ADD_FAILURE() << "no error";
        } catch (const EMarkupError& e) {
            EXPECT_EQ(e.Message(), c.error);
            EXPECT_EQ(e.Line(), c.line);
        }
    }

    TXMLFile file("qiv");
    Load(file, "<qiv>\r\n<group\r\n name=\"a\">\r\n\r\n<file>x</file><file>y</file>\r\n</group>\n<run>\n</run></qiv>");
    EXPECT_EQ(file.Root().Line(), 1);
    EXPECT_EQ(file.Root().SubTag(0).Line(), 2);
    EXPECT_EQ(file.Root().SubTag(0).SubTag(0).Line(), 5);
    EXPECT_EQ(file.Root().SubTag(0).SubTag(1).Line(), 5);
    EXPECT_EQ(file.Root().SubTag(1).Line(), 7);
    EXPECT_EQ(TXMLTag("built").Line(), 0);
}

TEST(XMLFile, LoadsAndSavesThroughFiles)
{
    ScratchFolder scratch;
    const std::string path = scratch / "UnInstall.xml";
    WriteWholeFile(path, DemoScript);
    TXMLFile file("qiv");
    {
        TFileStream in(path, TFileStream::Mode::OpenRead);
        file.LoadFromStream(in);
    }
    file.Root().SetParam("instpath", "C:\\Demo");
    {
        TFileStream out(path, TFileStream::Mode::Create);
        file.SaveToStream(out);
    }
    // The root's opening tag takes 30 characters before its ">", and a new parameter goes behind
    // the existing ones, so the added text belongs at index 30.
    const std::string expected = std::string(DemoScript).insert(30, " instpath=\"C:\\Demo\"");
    EXPECT_EQ(ReadWholeFile(path), expected);
}

// Kept on file, a group's subtags walk, save and report as loaded ones do, wherever they lie in
// the markup and however far it runs past one read of the tokeniser.
TEST(XMLFile, SubtagsKeptOnFileReadAsLoadedOnes)
{
    std::string many = "<qiv>\r\n<group path=\"a\">";
    // These 3000 tags take about 90,000 bytes, so the group spans more than twenty reads of 4096
    // bytes.
    for (int i = 0; i < 3000; ++i) many += "<file pos=\"" + std::to_string(i) + "\">f" + std::to_string(i) + "</file>\r\n";
    many += "</group><run>x<cmd>y</cmd></run>\r\n<group></group></qiv>";
    // Besides plain groups, the cases hold text before, between and after the subtags, parameters
    // in a group's closing tag, deeper nesting inside kept subtags, empty groups, and a file tag
    // under another parent, which stays in memory.
    const std::vector<std::string> cases = {
        DemoScript,
        "<qiv>one<group></group>two</qiv>",
        "<qiv><group a=\"1\">\r\n  text <file>a</file>\tmid<file b=\"2\" B=\"3\">b</file> end </group>"
        "<group><file><sub>deep</sub></file></group><other><file>kept</file></other></qiv>",
        "<qiv><group><file>a</file></group b=\"1\"></qiv>",
        "\r\n\r\n<qiv>\r\n<group\r\n name=\"a\">\r\n\r\n<file>x</file><file>y</file>\r\n</group>\n<run>\n</run></qiv>",
        many,
    };
    for (const std::string& markup : cases) {
        SCOPED_TRACE(markup.substr(0, 60));
        TXMLFile inMemory("qiv"), onFile("qiv");
        Load(inMemory, markup);
        LoadKeepingGroups(onFile, markup);
        // The tree loaded in memory is the reference. Dumping, saving and listing lines each walk
        // the kept groups anew, so this also shows that a walk can be repeated and leaves the tree
        // as it was.
        EXPECT_EQ(Dump(onFile), Dump(inMemory));
        EXPECT_EQ(Save(onFile), Save(inMemory));
        std::string linesInMemory, linesOnFile;
        DumpLines(inMemory.Root(), linesInMemory);
        DumpLines(onFile.Root(), linesOnFile);
        EXPECT_EQ(linesOnFile, linesInMemory);
        // Only the groups' subtags are on file.
        for (int i = 0; i < onFile.Root().SubTagCount(); ++i) {
            const TXMLTag& tag = onFile.Root().SubTag(i);
            // An empty group counts as kept on file too, because the name decides and not the
            // content.
            EXPECT_EQ(tag.SubTagsOnFile(), tag.Name() == "group") << tag.Name();
            // The number of subtags is known from loading and needs no walk.
            EXPECT_EQ(tag.SubTagCount(), inMemory.Root().SubTag(i).SubTagCount());
        }
    }
}

// A walk may walk another group of the same file, or the same one, inside its visit; the
// outer walk goes on where it was.
TEST(XMLFile, WalksOfSubtagsOnFileNest)
{
    TXMLFile file("qiv");
    LoadKeepingGroups(file, "<qiv><group><file>a</file><file>b</file></group><group><file>c</file></group></qiv>");
    TXMLTag& first = file.Root().SubTag(0);
    TXMLTag& second = file.Root().SubTag(1);
    std::string seen;
    // All walks here read the same stream, so an inner walk moves it away from where the outer one
    // stood. For the outer "a" the second group gives "c" and the first gives "ab", hence
    // "a(cab)"; then the outer walk must still find "b".
    first.ForEachSubTag([&](TXMLTag& outer) {
        seen += outer.Text() + "(";
        second.ForEachSubTag([&](TXMLTag& inner) { seen += inner.Text(); });
        first.ForEachSubTag([&](TXMLTag& inner) { seen += inner.Text(); });
        seen += ")";
    });
    EXPECT_EQ(seen, "a(cab)b(cab)");
}

// Loading keeps on file only what it read through soundly: the errors are those of a loading
// in memory. Once the file is closed the rest of the tree stays, and walking what was on file
// is a programming error.
TEST(XMLFile, SubtagsOnFileAfterErrorsAndClosing)
{
    // The three inputs fail inside the group through a wrong closing tag, an unquoted value and an
    // early end. Skipping over subtags that are kept on file must not hide or delay these errors.
    for (const std::string markup : {"<qiv><group><file>a</group></qiv>", "<qiv><group><file x=1></file></group></qiv>",
                                     "<qiv><group><file>a</file>"}) {
        SCOPED_TRACE(markup);
        TXMLFile inMemory("qiv"), onFile("qiv");
        std::string expected, actual;
        try { Load(inMemory, markup); } catch (const EMarkupError& e) { expected = e.Message() + "@" + std::to_string(e.Line()); }
        try { LoadKeepingGroups(onFile, markup); } catch (const EMarkupError& e) { actual = e.Message() + "@" + std::to_string(e.Line()); }
        // Without this check two loads that both succeed would compare as equal empty strings and
        // pass.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(actual, expected);
    }

    TXMLFile file("qiv");
    LoadKeepingGroups(file, "<qiv a=\"1\"><group b=\"2\"><file>a</file></group></qiv>");
    file.CloseStream();
    EXPECT_EQ(file.Root().SubTag(0).GetParam("b"), "2");
    // Parameters and the subtag count were stored while loading, so they outlast the stream. Only
    // the content of the subtags is gone.
    EXPECT_EQ(file.Root().SubTag(0).SubTagCount(), 1);
    // Both ways to reach a kept subtag, the walk and access by index, must raise the assertion
    // rather than act as if the group were empty.
    EXPECT_THROW(file.Root().SubTag(0).ForEachSubTag([](const TXMLTag&) {}), EAssertionFailed);
    EXPECT_THROW(file.Root().SubTag(0).SubTag(0), EAssertionFailed);
}
