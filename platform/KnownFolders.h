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

// The folders a script may name by macro, beyond the Windows and system folders. Each is asked
// of the known-folder API as it is now, without creating it.
enum class TKnownFolder {
    Programs,            // the user's Start menu programs folder
    CommonPrograms,      // all users' Start menu programs folder
    Desktop,             // the user's desktop
    RoamingAppData,      // the user's roaming application data
    LocalAppData,        // the user's local application data
    ProgramData,         // all users' application data
    UserProgramFiles,    // the user's programs folder, local application data\Programs
};

// The folder's path as the system reports it; empty when the system names no such folder.
std::string KnownFolder(TKnownFolder folder);
