// Refusals that keep a script from reaching what is not its product's: device names and
// folders as file names, paths that depend on the current folder, folders that no product owns
// and folders reached through links.
#pragma once

#include <string>

#include "UMessages.h"

// Raises "Cannot create file %s" with target when a name in fileName (the file's text, which
// may hold folders) addresses a device: writing it would write to the device, not a file.
void RefuseDeviceFileName(const std::string& fileName, const std::string& target);

// Raises an error when "everything" in folder may not be deleted: the folder is empty or not a
// full path, or it resolves to a root or a system folder (see IsUnownedFolder).
void RefuseUnownedFolder(const std::string& folder);

// What the full-path refusals name: SGroupFolderWhat and its neighbours in UMessages.h.

// Raises "<What> must be a full path: %s" with path when it is not a full path (see IsFullPath):
// a relative path lands wherever the current folder happens to be.
void RequireFullPath(const char* what, const std::string& path);
// The same test, as the message for a warning; empty when path is a full path.
std::string NotFullPathWarning(const char* what, const std::string& path);

// Raises an error when a file's name (the element's text) is not a plain name inside its
// group's folder: it holds a folder separator, or it is only dots and blanks ("..", ". ."),
// which the system resolves to the folder or its parent.
void RefuseNameOutsideFolder(const std::string& fileName);

// The first junction or symbolic link on the way to folder: folder itself, or a folder between
// it and base when folder lies below base. Empty when there is none (a missing folder is none).
std::string LinkOnTheWay(const std::string& folder, const std::string& base);
