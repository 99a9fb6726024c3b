// Install.exe: the console program that carries a whole package as resources of its own file.
#include <string>
#include <vector>

#include "DynamicLibrary.h"
#include "FrontEnd.h"
#include "InstallProgram.h"

int main(int argc, char* argv[])
{
    // An installer usually runs from a download folder that may hold any DLL: libraries loaded by
    // name come from the system folder only. Varnel.dll and the plug-ins are loaded by full path.
    RestrictLibrarySearchToSystemFolder();
    // The run-time library has split the command line by the usual rules: white space separates,
    // double quotes group and are removed.
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        TInstallProgram program;
        return EndRun(program.Run(ReadCommand(arguments, TFolderArgument::Taken)));
    } catch (...) {
        return EndRun(ReportCurrentException());
    }
}
