// The folders that Windows and the user's profile own, as the shell reports them. Kept apart
// from SystemFolders: only a caller of these links shell32.
#pragma once

#include <string>
#include <vector>

// Every folder of the system and of the profiles that the shell can name on this machine
// (SHGetFolderPathA): the Windows and system folders, Program Files and Common Files of both
// views, the current user's profile and the folder holding it, the well-known folders of the
// user's and of the common profile, the temporary folder (GetTempPathA) and the Windows folder's
// Temp; then every folder of the system's known-folder list (IKnownFolderManager) with every
// folder above it. The names are as the system reports them; folders the system cannot name are
// left out.
std::vector<std::string> SystemOwnedFolders();
