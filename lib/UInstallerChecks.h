// Refusals that keep a script from reaching what is not its product's: device names as file
// names and folders that no product owns.
#pragma once

#include <string>

// Raises "Cannot create file %s" with target when a name in fileName (the file's text, which
// may hold folders) addresses a device: writing it would write to the device, not a file.
void RefuseDeviceFileName(const std::string& fileName, const std::string& target);

// Raises an error when "everything" in folder may not be deleted: the folder is empty or not a
// full path, or it resolves to a root or a system folder (see IsUnownedFolder).
void RefuseUnownedFolder(const std::string& folder);
