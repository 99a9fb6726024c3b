// Writes the seed packages of the package fuzzer into a folder: the smallest executable image
// that the reader accepts, with a few small members in both forms and the scripts that list them.
//   make_package_seeds <folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BlobWriter.h"
#include "PackageWriter.h"
#include "PeFixtures.h"

namespace {

// One seed before it is wrapped in an image: the positions and sizes written in Script must match
// the layout of Blob.
struct TSeed {
    const char* Name;
    Bytes Blob;
    std::string Script;
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Two compressed members and a stored one after them.
TSeed MixedMembers()
{
    TBlobWriter blob;
    const TBlobMember readme = blob.AddCompressed(Text("Read me first.\r\n"), "Readme.txt");
    const TBlobMember data = blob.AddCompressed(Bytes(300, 'x'), "data.bin");
    Bytes bytes = blob.Data();
    // The stored member bypasses the blob writer, so its position is the blob's length just before
    // its bytes are appended.
    const size_t storedPos = bytes.size();
    const Bytes stored = Text("stored");
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    // Positions and sizes of the compressed members come from the writer, so they follow whatever
    // the compression yields. The stored size is written by hand: 6 is the length of "stored", and
    // the two must change together. The empty file takes up no bytes in the blob.
    const std::string script =
        "<qiv version=\"205\" id=\"Seed\" name=\"Seed\" instpath=\"[Program Files]\\Seed\" uninstall=\"1\">\r\n"
        "<group name=\"Main\" path=\"[Install Path]\">\r\n"
        "<file pos=\"" + std::to_string(readme.Pos) + "\" size=\"" + std::to_string(readme.Size) +
        "\" compressed=\"1\" date=\"1478163298\" attr=\"32\">Readme.txt</file>\r\n"
        "<file pos=\"" + std::to_string(data.Pos) + "\" size=\"" + std::to_string(data.Size) +
        "\" compressed=\"1\">bin\\data.bin</file>\r\n"
        "</group>\r\n"
        "<group path=\"[Install Path]\\raw\">\r\n"
        "<file pos=\"" + std::to_string(storedPos) + "\" size=\"6\" compressed=\"0\">stored.txt</file>\r\n"
        "<file pos=\"0\" size=\"0\">empty.txt</file>\r\n"
        "</group>\r\n"
        "</qiv>\r\n";
    return {"mixed.exe", bytes, script};
}

// A script without groups or files, over a blob of no bytes.
TSeed EmptyScript() { return {"empty.exe", Bytes(), "<qiv version=\"205\">\r\n</qiv>\r\n"}; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_package_seeds <folder>\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    // A folder that already exists is accepted; a failure throws and ends the program.
    std::filesystem::create_directories(folder);
    for (const TSeed& seed : {MixedMembers(), EmptyScript()}) {
        // Each seed is written in both image forms, so two seeds give four files, from
        // pe32-mixed.exe to pe32plus-empty.exe.
        for (bool pe32Plus : {false, true}) {
            const TPeImage stub(MinimalImage(pe32Plus, 1), "stub");
            // The library here is just ten bytes of text, not a loadable image.
            const TPeImage package = TPackageWriter::Attach(stub, Text("MZ library"), seed.Blob, seed.Script);
            const std::string name = std::string(pe32Plus ? "pe32plus-" : "pe32-") + seed.Name;
            WriteFileBytes(folder / name, package.Data());
        }
    }
    return 0;
}
