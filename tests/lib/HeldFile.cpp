#include "HeldFile.h"

#include <stdexcept>

#include "TestSupport.h"

std::string ProbePath() { return TestProgramFolder() + "\\probe.exe"; }

THeldFile::THeldFile(const std::string& path)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE childInput, childOutput, output;
    if (!CreatePipe(&childInput, &input_, &inherit, 0)) throw std::runtime_error("pipe");
    if (!CreatePipe(&output, &childOutput, &inherit, 0)) throw std::runtime_error("pipe");
    SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput;
    startup.hStdOutput = childOutput;
    startup.hStdError = childOutput;
    std::string command = "\"" + ProbePath() + "\" \"hold=" + path + "\"";
    PROCESS_INFORMATION started = {};
    const BOOL ok = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &started);
    CloseHandle(childInput);
    CloseHandle(childOutput);
    if (!ok) throw std::runtime_error("cannot start probe.exe");
    CloseHandle(started.hThread);
    process_ = started.hProcess;

    // The probe answers once the file is open; its answer is the event to wait for.
    char reply[16] = {};
    DWORD read = 0;
    ReadFile(output, reply, sizeof reply - 1, &read, nullptr);
    CloseHandle(output);
    if (std::string(reply, read) != "held\r\n") throw std::runtime_error("probe could not hold " + path);
}

THeldFile::~THeldFile()
{
    CloseHandle(input_);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
}
