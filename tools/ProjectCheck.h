// Checks a project description before anything is built, so that a user meets the mistakes
// that would otherwise surface only on the customer's machine, part-way through an install or
// an uninstall: unknown elements and parameters, values the engine refuses or ignores, missing
// parameters and source files, plug-ins and servers that are not packaged, and elements whose
// files are not there yet (at install) or no longer there (at uninstall) when they are reached.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ProjectFinding.h"

class TProjectCheck {
public:
    // baseFolder: where relative source paths start; empty for the project file's own folder.
    TProjectCheck(const std::filesystem::path& projectFile, const std::filesystem::path& baseFolder);

    // Reads and checks the project file; a file that cannot be read or is not well formed gives
    // one error. The findings come in document order.
    std::vector<TFinding> Run();
    // Checks markup given as text, as if it were the project file's content.
    std::vector<TFinding> RunOn(const std::string& markup);

    static int CountErrors(const std::vector<TFinding>& findings);

private:
    std::filesystem::path projectFile_;
    std::filesystem::path baseFolder_;
};
