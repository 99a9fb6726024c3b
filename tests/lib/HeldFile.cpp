#include "HeldFile.h"

#include <stdexcept>

#include "TestSupport.h"

std::string ProbePath() { return TestProgramFolder() + "\\probe.exe"; }

THeldFile::THeldFile(const std::string& path)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    UniqueHandle childInput, childOutput, output;
    if (!CreatePipe(childInput.put(), input_.put(), &inherit, 0)) throw std::runtime_error("pipe");
    if (!CreatePipe(output.put(), childOutput.put(), &inherit, 0)) throw std::runtime_error("pipe");
    SetHandleInformation(input_.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(output.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.get();
    startup.hStdOutput = childOutput.get();
    startup.hStdError = childOutput.get();
    std::string command = "\"" + ProbePath() + "\" \"hold=" + path + "\"";
    PROCESS_INFORMATION started = {};
    const BOOL ok = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &started);
    // Only the probe may hold its ends now, so that the end of its answer is seen.
    childInput.reset();
    childOutput.reset();
    if (!ok) throw std::runtime_error("cannot start probe.exe");
    UniqueHandle thread(started.hThread);
    process_.reset(started.hProcess);

    // The probe answers once the file is open; its answer is the event to wait for.
    char reply[16] = {};
    DWORD read = 0;
    ReadFile(output.get(), reply, sizeof reply - 1, &read, nullptr);
    if (std::string(reply, read) != "held\r\n") throw std::runtime_error("probe could not hold " + path);
}

THeldFile::~THeldFile()
{
    input_.reset();
    WaitForSingleObject(process_.get(), INFINITE);
}
