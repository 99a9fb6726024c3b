// The Windows folder and the system folder, as the system reports them: no trailing backslash
// except at a drive root. Empty when the system cannot report the folder.
#pragma once

#include <string>

std::string WindowsFolder();  // GetWindowsDirectoryA
std::string SystemFolder();   // GetSystemDirectoryA
