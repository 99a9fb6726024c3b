// The floor an install cannot go below, for the benchmark: a program that does only the work any
// installer of this package format must do, with nothing around it. It carries the same package
// resources as Install.exe (the builder attaches them to this program instead), writes the blob
// out of its own resource in blocks, and inflates each member into its file. The member list
// comes from a plain text file the benchmark writes, so no markup is parsed here.
//
//   Limit.exe install <members.txt> <blob file> <target folder> [<value count>]
//   Limit.exe install-direct <members.txt> <target folder> [<value count>]
//   Limit.exe install-from <members.txt> <blob file> <target folder>
//   Limit.exe uninstall <members.txt> <target folder> [values]
//
// install-direct inflates each member straight from the blob resource as Windows mapped it,
// writing no blob file: the physical limit of a package that carries its blob. install-from
// inflates from a blob file that is there already, the data file beside a large package.
//
// With a value count, install and install-direct also write values v0 .. v<count-1> into
// HKCU\Software\VarnelBench\Values; uninstall with "values" deletes that key again.
//
// An uninstall must run from a private copy of the uninstaller and its library, so that the
// installation folder can go with them: uninstall copies this program and the Varnel.dll beside
// it into a fresh folder under the temporary folder, starts the copy with "uninstall-copy" and
// the same arguments on the same console, and waits for it; the copy does the deleting.
//
// members.txt: one member a line, "<pos> <size> <compressed> <relative path>".
//
// Win32 is called directly on purpose: this program measures the operating system and zlib, not
// the project's own layers.
#include <windows.h>

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const DWORD BlockSize = 256 * 1024;
const char* const ValuesKey = "Software\\VarnelBench\\Values";

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "Limit: %s (error %lu)\n", what.c_str(), GetLastError());
    std::exit(1);
}

struct Member {
    long long Pos = 0;
    long long Size = 0;
    int Compressed = 0;
    std::string Path;
};

std::vector<Member> ReadMembers(const char* listFile)
{
    std::ifstream list(listFile);
    if (!list) Fail(std::string("cannot read ") + listFile);
    std::vector<Member> members;
    std::string line;
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        Member member;
        fields >> member.Pos >> member.Size >> member.Compressed;
        std::getline(fields >> std::ws, member.Path);
        if (!member.Path.empty()) members.push_back(member);
    }
    return members;
}

void WriteAll(HANDLE file, const void* data, DWORD size)
{
    DWORD written = 0;
    if (!WriteFile(file, data, size, &written, nullptr) || written != size) Fail("write failed");
}

void WriteBlob(const char* blobFile)
{
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(202), MAKEINTRESOURCEA(10));
    if (!found) Fail("no blob resource");
    const char* data = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    const DWORD size = SizeofResource(nullptr, found);
    HANDLE file = CreateFileA(blobFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail(std::string("cannot create ") + blobFile);
    for (DWORD done = 0; done < size; done += BlockSize)
        WriteAll(file, data + done, size - done < BlockSize ? size - done : BlockSize);
    CloseHandle(file);
}

void CreateFoldersOf(const std::string& path)
{
    for (size_t slash = path.find('\\', 3); slash != std::string::npos; slash = path.find('\\', slash + 1))
        CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
}

HANDLE CreateTarget(const std::string& target)
{
    HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        CreateFoldersOf(target);
        file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) Fail("cannot create " + target);
    }
    return file;
}

// The member straight from the mapped resource: zlib reads the image's pages, nothing is copied
// before it inflates.
void ExtractMappedMember(const char* blob, DWORD blobSize, const Member& member, const std::string& target,
                         std::vector<char>& out)
{
    if (member.Pos > blobSize) Fail("member beyond the blob");
    HANDLE file = CreateTarget(target);
    const char* start = blob + member.Pos;
    const DWORD available = blobSize - static_cast<DWORD>(member.Pos);
    if (!member.Compressed) {
        if (member.Size > available) Fail("short blob");
        for (long long done = 0; done < member.Size; done += BlockSize)
            WriteAll(file, start + done, member.Size - done < BlockSize ? static_cast<DWORD>(member.Size - done) : BlockSize);
        CloseHandle(file);
        return;
    }
    z_stream zlib{};
    if (inflateInit(&zlib) != Z_OK) Fail("inflateInit");
    zlib.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(start));
    zlib.avail_in = available;
    for (int result = Z_OK; result != Z_STREAM_END;) {
        zlib.next_out = reinterpret_cast<Bytef*>(out.data());
        zlib.avail_out = BlockSize;
        result = inflate(&zlib, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) Fail("bad zlib stream");
        WriteAll(file, out.data(), BlockSize - zlib.avail_out);
    }
    inflateEnd(&zlib);
    CloseHandle(file);
}

void ExtractMember(HANDLE blob, const Member& member, const std::string& target, std::vector<char>& in,
                   std::vector<char>& out)
{
    LARGE_INTEGER pos;
    pos.QuadPart = member.Pos;
    if (!SetFilePointerEx(blob, pos, nullptr, FILE_BEGIN)) Fail("seek failed");
    HANDLE file = CreateTarget(target);
    z_stream zlib{};
    if (member.Compressed && inflateInit(&zlib) != Z_OK) Fail("inflateInit");
    long long left = member.Size;
    bool ended = !member.Compressed;
    while (left > 0 || !ended) {
        DWORD read = 0;
        if (!member.Compressed) {
            const DWORD want = left < BlockSize ? static_cast<DWORD>(left) : BlockSize;
            if (!ReadFile(blob, out.data(), want, &read, nullptr) || read != want) Fail("short blob");
            WriteAll(file, out.data(), read);
            left -= read;
            continue;
        }
        if (zlib.avail_in == 0) {
            if (!ReadFile(blob, in.data(), BlockSize, &read, nullptr) || read == 0) Fail("short blob");
            zlib.next_in = reinterpret_cast<Bytef*>(in.data());
            zlib.avail_in = read;
        }
        zlib.next_out = reinterpret_cast<Bytef*>(out.data());
        zlib.avail_out = BlockSize;
        const int result = inflate(&zlib, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) Fail("bad zlib stream");
        const DWORD produced = BlockSize - zlib.avail_out;
        WriteAll(file, out.data(), produced);
        left -= produced;
        ended = result == Z_STREAM_END;
    }
    if (member.Compressed) inflateEnd(&zlib);
    CloseHandle(file);
}

int InstallDirect(const char* listFile, const std::string& folder)
{
    const std::vector<Member> members = ReadMembers(listFile);
    HRSRC found = FindResourceA(nullptr, MAKEINTRESOURCEA(202), MAKEINTRESOURCEA(10));
    if (!found) Fail("no blob resource");
    const char* blob = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
    const DWORD size = SizeofResource(nullptr, found);
    CreateDirectoryA(folder.c_str(), nullptr);
    std::vector<char> out(BlockSize);
    for (const Member& member : members) ExtractMappedMember(blob, size, member, folder + "\\" + member.Path, out);
    return 0;
}

int InstallFrom(const char* listFile, const char* blobFile, const std::string& folder)
{
    const std::vector<Member> members = ReadMembers(listFile);
    HANDLE blob = CreateFileA(blobFile, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (blob == INVALID_HANDLE_VALUE) Fail("cannot open the blob");
    CreateDirectoryA(folder.c_str(), nullptr);
    std::vector<char> in(BlockSize), out(BlockSize);
    for (const Member& member : members) ExtractMember(blob, member, folder + "\\" + member.Path, in, out);
    CloseHandle(blob);
    return 0;
}

int Install(const char* listFile, const char* blobFile, const std::string& folder)
{
    WriteBlob(blobFile);
    InstallFrom(listFile, blobFile, folder);
    DeleteFileA(blobFile);
    return 0;
}

int Uninstall(const char* listFile, const std::string& folder)
{
    std::vector<std::string> folders;
    for (const Member& member : ReadMembers(listFile)) {
        const std::string target = folder + "\\" + member.Path;
        if (!DeleteFileA(target.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) Fail("cannot delete " + target);
        const std::string parent = target.substr(0, target.rfind('\\'));
        if (folders.empty() || folders.back() != parent) folders.push_back(parent);
    }
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) RemoveDirectoryA(it->c_str());
    RemoveDirectoryA(folder.c_str());
    return 0;
}

std::string ProgramPath()
{
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) Fail("no program path");
    return std::string(path, length);
}

std::string FreshTemporaryFolder()
{
    char temp[MAX_PATH];
    if (GetTempPathA(MAX_PATH, temp) == 0) Fail("no temporary folder");
    for (unsigned attempt = GetTickCount();; ++attempt) {
        const std::string folder = std::string(temp) + "LimitCopy" + std::to_string(attempt);
        if (CreateDirectoryA(folder.c_str(), nullptr)) return folder + "\\";
        if (GetLastError() != ERROR_ALREADY_EXISTS) Fail("cannot create " + folder);
    }
}

int RunThroughCopy(int argc, char** argv)
{
    const std::string program = ProgramPath();
    const std::string programFolder = program.substr(0, program.rfind('\\') + 1);
    const std::string copyFolder = FreshTemporaryFolder();
    const std::string copy = copyFolder + "Limit.exe";
    if (!CopyFileA(program.c_str(), copy.c_str(), FALSE) ||
        !CopyFileA((programFolder + "Varnel.dll").c_str(), (copyFolder + "Varnel.dll").c_str(), FALSE))
        Fail("cannot copy the program");
    std::string commandLine = "\"" + copy + "\" uninstall-copy";
    for (int i = 2; i < argc; ++i) commandLine += std::string(" \"") + argv[i] + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(copy.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, copyFolder.c_str(),
                        &startup, &process))
        Fail("cannot start the copy");
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    DeleteFileA(copy.c_str());
    DeleteFileA((copyFolder + "Varnel.dll").c_str());
    RemoveDirectoryA(copyFolder.c_str());
    return static_cast<int>(exitCode);
}

int SetValues(int count)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, ValuesKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        Fail("cannot create the key");
    for (int i = 0; i < count; ++i) {
        const std::string name = "v" + std::to_string(i);
        const std::string data = "value " + std::to_string(i);
        if (RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>(data.size() + 1)) != ERROR_SUCCESS)
            Fail("cannot set a value");
    }
    RegCloseKey(key);
    return 0;
}

int DeleteValues()
{
    RegDeleteKeyA(HKEY_CURRENT_USER, ValuesKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\VarnelBench");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "install" && (argc == 5 || argc == 6)) {
        Install(argv[2], argv[3], argv[4]);
        return argc == 6 ? SetValues(std::atoi(argv[5])) : 0;
    }
    if (mode == "install-direct" && (argc == 4 || argc == 5)) {
        InstallDirect(argv[2], argv[3]);
        return argc == 5 ? SetValues(std::atoi(argv[4])) : 0;
    }
    if (mode == "install-from" && argc == 5) return InstallFrom(argv[2], argv[3], argv[4]);
    if (mode == "uninstall" && (argc == 4 || argc == 5)) return RunThroughCopy(argc, argv);
    if (mode == "uninstall-copy" && (argc == 4 || argc == 5)) {
        if (argc == 5) DeleteValues();
        return Uninstall(argv[2], argv[3]);
    }
    std::fprintf(stderr, "usage: Limit.exe install|uninstall ...\n");
    return 2;
}
