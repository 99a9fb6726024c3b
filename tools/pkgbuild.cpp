// pkgbuild: builds installer packages from project descriptions, lists and extracts them.
//
//   pkgbuild build <project.xml> --stub <Install.exe> --library <Varnel.dll> --out <Package.exe>
//                  [--base-dir <folder>]
//   pkgbuild check <project.xml> [--base-dir <folder>]
//   pkgbuild list <Package.exe>
//   pkgbuild extract <Package.exe> <folder>
//
// Exit codes: 0 done, 1 an error (its message on the error output), 2 a wrong command line.
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "Exception.h"
#include "PackageReader.h"
#include "PackageWriter.h"
#include "ProjectBuilder.h"
#include "ProjectCheck.h"

namespace {
const char* const Usage =
    "usage: pkgbuild build <project.xml> --stub <Install.exe> --library <Varnel.dll> --out <Package.exe>"
    " [--base-dir <folder>]\n"
    "       pkgbuild check <project.xml> [--base-dir <folder>]\n"
    "       pkgbuild list <Package.exe>\n"
    "       pkgbuild extract <Package.exe> <folder>\n";

class EUsage : public Exception { public: using Exception::Exception; };

struct TCommandLine {
    std::string Command;
    std::vector<std::string> Arguments;
    std::map<std::string, std::string> Options;
};

TCommandLine Parse(int argc, char** argv)
{
    TCommandLine line;
    if (argc < 2) throw EUsage("no command given");
    line.Command = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--", 0) != 0) {
            line.Arguments.push_back(argument);
            continue;
        }
        if (i + 1 >= argc) throw EUsage("option " + argument + " needs a value");
        line.Options[argument] = argv[++i];
    }
    return line;
}

std::string Option(const TCommandLine& line, const std::string& name, bool required)
{
    const auto found = line.Options.find(name);
    if (found == line.Options.end()) {
        if (required) throw EUsage("option " + name + " is missing");
        return std::string();
    }
    return found->second;
}

void CheckOptions(const TCommandLine& line, const std::vector<std::string>& known, size_t arguments)
{
    for (const auto& option : line.Options) {
        bool isKnown = false;
        for (const std::string& name : known) isKnown = isKnown || name == option.first;
        if (!isKnown) throw EUsage("unknown option " + option.first);
    }
    if (line.Arguments.size() != arguments) throw EUsage("wrong number of arguments for " + line.Command);
}

// Prints the findings, one a line; returns "" when none is an error, else "N error(s)".
std::string CheckProject(const std::string& projectFile, const std::string& baseFolder, std::ostream& out)
{
    const std::vector<TFinding> findings = TProjectCheck(projectFile, baseFolder).Run();
    for (const TFinding& finding : findings) out << FormatFinding(finding) << '\n';
    const int errors = TProjectCheck::CountErrors(findings);
    if (errors == 0) return std::string();
    return std::to_string(errors) + (errors == 1 ? " error" : " errors");
}

void Check(const TCommandLine& line)
{
    CheckOptions(line, {"--base-dir"}, 1);
    const std::string errors = CheckProject(line.Arguments[0], Option(line, "--base-dir", false), std::cout);
    if (!errors.empty()) throw Exception(line.Arguments[0] + ": " + errors + " found");
    std::cout << line.Arguments[0] << ": no errors found\n";
}

void Build(const TCommandLine& line)
{
    CheckOptions(line, {"--stub", "--library", "--out", "--base-dir"}, 1);
    const std::string stub = Option(line, "--stub", true);
    const std::string library = Option(line, "--library", true);
    const std::string out = Option(line, "--out", true);
    // Errors stop the build before anything is written; warnings are shown and the build goes on.
    const std::string errors = CheckProject(line.Arguments[0], Option(line, "--base-dir", false), std::cerr);
    if (!errors.empty()) throw Exception(line.Arguments[0] + ": " + errors + " found, nothing built");
    TProjectBuilder builder(line.Arguments[0], Option(line, "--base-dir", false));
    builder.Build();
    TPackageWriter::Write(stub, library, builder.Blob(), builder.Script(), out);
    std::cout << "Built " << out << " (" << builder.Blob().size() << " bytes of packed files)\n";
}

void Run(const TCommandLine& line)
{
    if (line.Command == "build") {
        Build(line);
    } else if (line.Command == "check") {
        Check(line);
    } else if (line.Command == "list") {
        CheckOptions(line, {}, 1);
        TPackageReader(line.Arguments[0]).List(std::cout);
    } else if (line.Command == "extract") {
        CheckOptions(line, {}, 2);
        TPackageReader(line.Arguments[0]).Extract(line.Arguments[1]);
    } else {
        throw EUsage("unknown command " + line.Command);
    }
}
}

int main(int argc, char** argv)
{
    try {
        Run(Parse(argc, argv));
        return 0;
    } catch (const EUsage& error) {
        std::cerr << "pkgbuild: " << error.Message() << '\n' << Usage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "pkgbuild: " << error.what() << '\n';
        return 1;
    }
}
