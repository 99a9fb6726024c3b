// DemoTool.exe: the program the demo package runs. At install it writes the product's first
// settings file, at uninstall it removes that file again, so that the uninstall can leave the
// installation folder empty:
//   DemoTool remember <settings file>   writes the file (exit code 0), 1 when it cannot
//   DemoTool forget <settings file>     deletes the file; 0 also when it is already gone
// Any other command line: exit code 2. A non-zero exit code fails the install or uninstall run.
#include <windows.h>

#include <string>

namespace {

const char* const Settings = "[Varnel Demo]\r\nFirstRun=1\r\nGreeter=VarnelDemo.Greeter\r\n";

int Remember(const std::string& file)
{
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    const DWORD size = static_cast<DWORD>(std::string(Settings).size());
    const BOOL wrote = WriteFile(handle, Settings, size, &written, nullptr);
    const BOOL closed = CloseHandle(handle);
    return wrote && closed && written == size ? 0 : 1;
}

int Forget(const std::string& file)
{
    return DeleteFileA(file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) return 2;
    const std::string command = argv[1];
    if (command == "remember") return Remember(argv[2]);
    if (command == "forget") return Forget(argv[2]);
    return 2;
}
