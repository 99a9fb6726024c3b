// Folders that no product owns: a drive or share root, and the folders of the system and of the
// user profiles themselves. Deleting "everything" in one of them would reach far beyond any
// product, so the engine judges a folder by what the system resolves it to, never by spelling.
#pragma once

#include <string>

// The folder as the system resolves it: full, "." and ".." resolved, forward and repeated
// slashes made single backslashes, short names of existing folders made long (PROGRA~1), the
// "\\?\" prefix dropped, trailing dots and blanks of every name dropped, and no trailing
// backslash except at a drive root ("C:\"). Empty when folder is not a full path (see
// IsFullPath).
std::string NormalisedFolder(const std::string& folder);

// True when the full path folder resolves to a drive root, a server or share root, or one of
// the system's own folders itself (the Windows and system folders, Program Files, Common Files,
// the profiles' folder, the user's profile and its well-known folders, the common profile's,
// the temporary folder). Their subfolders are not protected. A name that resolves to nothing
// sensible (only dots and blanks) counts as protected too.
bool IsUnownedFolder(const std::string& folder);
