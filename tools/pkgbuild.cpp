// pkgbuild: builds installer packages from project descriptions, lists and extracts them.
//
//   pkgbuild build <project.xml> --stub <Install.exe> --library <Varnel.dll> --out <Package.exe>
//                  [--base-dir <folder>] [--data-file] [--split-above <bytes>]
//   pkgbuild check <project.xml> [--base-dir <folder>]
//   pkgbuild list <Package.exe> [--raw]
//   pkgbuild extract <Package.exe> <folder>
//   pkgbuild --help | -h | --version
//
// Exit codes: 0 done, 1 an error (its message on the error output), 2 a wrong command line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <zlib.h>

#include "Exception.h"
#include "FileBytes.h"
#include "Format.h"
#include "PackageFormat.h"
#include "PackageReader.h"
#include "PackageWriter.h"
#include "PackagingError.h"
#include "PartialFile.h"
#include "PeImage.h"
#include "PortableFileStream.h"
#include "ProgressLine.h"
#include "ProjectBuilder.h"
#include "ProjectCheck.h"
#include "ToolMessages.h"

namespace {
const char* const Version = "1.1";

class EUsage : public Exception { public: using Exception::Exception; };

struct TCommandLine {
    std::string Command;
    std::vector<std::string> Arguments;
    std::map<std::string, std::string> Options;
    std::set<std::string> Flags;
};

// Options that take a value; every other "--" word is a flag.
const std::set<std::string> ValueOptions = {"--stub", "--library", "--out", "--base-dir", "--split-above"};

// The largest package written with its blob inside: well below the 2 GB that Windows refuses,
// since a 32-bit Install.exe maps its whole image into one free stretch of its 2 GiB address
// space, beside the system's libraries.
constexpr uint64_t DefaultSplitAbove = uint64_t(1) << 30;

TCommandLine Parse(int argc, char** argv)
{
    TCommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h") {
            line.Flags.insert("--help");
        } else if (argument.rfind("--", 0) != 0) {
            if (line.Command.empty()) line.Command = argument;
            else line.Arguments.push_back(argument);
        } else if (ValueOptions.count(argument) != 0) {
            if (i + 1 >= argc) throw EUsage(FormatText(SOptionNeedsValue, {argument}));
            line.Options[argument] = argv[++i];
        } else {
            line.Flags.insert(argument);
        }
    }
    return line;
}

std::string Option(const TCommandLine& line, const std::string& name, bool required)
{
    const auto found = line.Options.find(name);
    if (found == line.Options.end()) {
        if (required) throw EUsage(FormatText(SOptionMissing, {name}));
        return std::string();
    }
    return found->second;
}

// True when both name the same file, also through another spelling of its path.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    if (std::filesystem::equivalent(a, b, error)) return true;
    return std::filesystem::weakly_canonical(a, error) == std::filesystem::weakly_canonical(b, error);
}

void CheckOutNotAnInput(const std::filesystem::path& out, const std::filesystem::path& input)
{
    if (SameFile(out, input)) throw EPackaging(FormatText(SOverwritesInput, {out.string(), input.string()}));
}

void CheckOutFolder(const std::filesystem::path& out)
{
    const std::filesystem::path folder = out.parent_path();
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        throw EPackaging(FormatText(SOutFolderMissing, {folder.string(), out.string()}));
}

// Prints the findings, one a line; returns "" when none is an error, else "N error(s)".
std::string CheckProject(const std::string& projectFile, const std::string& baseFolder, std::ostream& out)
{
    const std::vector<TFinding> findings = TProjectCheck(projectFile, baseFolder).Run();
    for (const TFinding& finding : findings) out << FormatFinding(finding) << '\n';
    const int errors = TProjectCheck::CountErrors(findings);
    if (errors == 0) return std::string();
    return errors == 1 ? std::string(SOneError) : FormatText(SSomeErrors, {std::to_string(errors)});
}

void Check(const TCommandLine& line)
{
    const std::string errors = CheckProject(line.Arguments[0], Option(line, "--base-dir", false), std::cout);
    if (!errors.empty()) throw Exception(FormatText(SErrorsFound, {line.Arguments[0], errors}));
    std::cout << FormatText(SNoErrorsFound, {line.Arguments[0]}) << '\n';
}

uint64_t SplitAbove(const TCommandLine& line)
{
    const std::string text = Option(line, "--split-above", false);
    if (text.empty()) return DefaultSplitAbove;
    if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 18)
        throw EUsage(FormatText(SBadSplitAbove, {text}));
    return std::stoull(text);
}

// The inputs are checked before anything is packed, so that a wrong stub, library or --out
// fails at once rather than after minutes of compressing.
void Build(const TCommandLine& line)
{
    const std::filesystem::path project = line.Arguments[0];
    const std::filesystem::path stub = Option(line, "--stub", true);
    const std::filesystem::path library = Option(line, "--library", true);
    const std::filesystem::path out = Option(line, "--out", true);
    ReadFileBytes(project);  // a project that cannot be read is one message, not a finding
    // Errors stop the build before anything is written; warnings are shown and the build goes on.
    const std::string errors = CheckProject(project.string(), Option(line, "--base-dir", false), std::cerr);
    if (!errors.empty()) throw Exception(FormatText(SErrorsFoundNothingBuilt, {project.string(), errors}));
    CheckOutFolder(out);
    TProjectBuilder builder(project, Option(line, "--base-dir", false));
    builder.Load();
    for (const std::filesystem::path& input : {project, stub, library}) {
        CheckOutNotAnInput(out, input);
        CheckOutNotAnInput(TPackageWriter::DataFilePath(out), input);
    }
    builder.ForEachSource([&out](const std::filesystem::path& source) {
        CheckOutNotAnInput(out, source);
        CheckOutNotAnInput(TPackageWriter::DataFilePath(out), source);
    });
    const uint64_t splitAbove = SplitAbove(line);
    const TPeImage stubImage = TPeImage::Load(stub);
    TPackageWriter::CheckStub(stubImage);
    const TPeImage libraryImage = TPeImage::Open(library);
    TPackageWriter::CheckLibrary(libraryImage);
    TPackageWriter::CheckSameKit(stubImage, libraryImage);

    // Kept only as the data file of a package too large to carry it.
    TPartialFile blob(out.string() + ".blob.partial");
    {
        TPortableFileStream blobStream(blob.Path(), TPortableFileStream::Mode::Create);
        TProgressLine progress(builder.SourceBytes(), stderr);
        builder.Pack(blobStream, [&](uint64_t bytes) { progress.Advance(bytes); });
        blobStream.Flush();
        progress.Finish();
    }
    // A package for one user asks for no administrator rights; every other keeps the stub's manifest.
    const TExecutionLevel level = builder.IsPerUser() ? TExecutionLevel::AsInvoker : TExecutionLevel::AsStub;
    const size_t sourceCount = builder.SourceCount();
    const std::string script = builder.Script();
    builder.ReleaseScript();  // a tree of every file, no longer needed beside the package's copies
    const uint64_t blobSize = uint64_t(builder.BlobSize());
    const uint64_t packageSize =
        blobSize + std::filesystem::file_size(stub) + std::filesystem::file_size(library) + script.size();
    const bool split =
        line.Flags.count("--data-file") != 0 || packageSize > std::min(splitAbove, TPackageWriter::MaxPackageSize);
    if (split) {
        TPackageWriter::WriteWithDataFile(stub, library, blob.Path(), blobSize, script, out, level);
        blob.Keep();
    } else {
        TPackageWriter::Write(stub, library, TResourceData::InFile(blob.Path(), 0, uint32_t(blobSize)), script, out,
                              level);
    }
    const std::string dataFile = split ? FormatText(SInDataFile, {TPackageWriter::DataFilePath(out).filename().string()}) : "";
    std::cout << FormatText(SBuilt, {out.string(), std::to_string(sourceCount), std::to_string(blobSize), dataFile,
                                     std::to_string(std::filesystem::file_size(out) + (split ? blobSize : 0))})
              << '\n';
}

void List(const TCommandLine& line)
{
    TPackageReader(line.Arguments[0]).List(std::cout, line.Flags.count("--raw") != 0);
}

void Extract(const TCommandLine& line)
{
    TPackageReader(line.Arguments[0]).Extract(line.Arguments[1]);
}

struct TCommand {
    std::function<void(const TCommandLine&)> Run;
    size_t Arguments;
    std::set<std::string> Options;
    std::set<std::string> Flags;
};

const std::map<std::string, TCommand>& Commands()
{
    static const std::map<std::string, TCommand> commands = {
        {"build", {Build, 1, {"--stub", "--library", "--out", "--base-dir", "--split-above"}, {"--data-file"}}},
        {"check", {Check, 1, {"--base-dir"}, {}}},
        {"list", {List, 1, {}, {"--raw"}}},
        {"extract", {Extract, 2, {}, {}}},
    };
    return commands;
}

void CheckLine(const TCommandLine& line, const TCommand& command)
{
    for (const auto& option : line.Options)
        if (command.Options.count(option.first) == 0) throw EUsage(FormatText(SUnknownOptionOf, {option.first}));
    for (const std::string& flag : line.Flags)
        if (command.Flags.count(flag) == 0) throw EUsage(FormatText(SUnknownOptionOf, {flag}));
    if (line.Arguments.size() != command.Arguments) throw EUsage(FormatText(SWrongArgumentCount, {line.Command}));
}

void Run(const TCommandLine& line)
{
    if (line.Flags.count("--help") != 0) {
        std::cout << SPkgbuildUsage << '\n' << SPkgbuildHelp;
        return;
    }
    if (line.Flags.count("--version") != 0) {
        std::cout << FormatText(SVersionLine, {Version, std::to_string(PackageFormat::ScriptVersion), zlibVersion()})
                  << '\n';
        return;
    }
    if (line.Command.empty()) throw EUsage(SNoCommand);
    const auto command = Commands().find(line.Command);
    if (command == Commands().end()) throw EUsage(FormatText(SUnknownCommand, {line.Command}));
    CheckLine(line, command->second);
    command->second.Run(line);
}
}

int main(int argc, char** argv)
{
    try {
        Run(Parse(argc, argv));
        return 0;
    } catch (const EUsage& error) {
        std::cerr << SErrorPrefix << error.Message() << '\n' << SPkgbuildUsage;
        return 2;
    } catch (const std::exception& error) {
        std::cerr << SErrorPrefix << error.what() << '\n';
        return 1;
    }
}
