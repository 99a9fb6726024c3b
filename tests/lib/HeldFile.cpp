#include "HeldFile.h"

#include <stdexcept>

#include "ProgramRun.h"
#include "TestSupport.h"

std::string ProbePath() { return TestProgramFolder() + "\\probe.exe"; }

THeldFile::THeldFile(const std::string& path)
{
    TChildPipe input = MakeChildPipe(true);
    TChildPipe output = MakeChildPipe(false);
    process_ = StartProgram(Quoted(ProbePath()) + " " + Quoted("hold=" + path), input.Read.get(), output.Write.get(),
                            output.Write.get());
    // Only the probe may hold its ends now, so that the end of its answer is seen.
    input.Read.reset();
    output.Write.reset();
    input_ = std::move(input.Write);

    // The probe answers once the file is open; its answer is the event to wait for.
    char reply[16] = {};
    DWORD read = 0;
    ReadFile(output.Read.get(), reply, sizeof reply - 1, &read, nullptr);
    if (std::string(reply, read) != "held\r\n") throw std::runtime_error("probe could not hold " + path);
}

THeldFile::~THeldFile()
{
    input_.reset();
    WaitForSingleObject(process_.get(), INFINITE);
}
