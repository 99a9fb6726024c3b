// The platform layer's texts, each written once. They reach the user as they stand (through the
// engine's error result, the front ends' output or pkgbuild's), and tests compare them byte for
// byte, so a change of wording is a change of the product. Layers above use these texts rather
// than a copy of their own.
#pragma once

// Streams (Stream.h, FileStream.h, NewFile.h)
inline constexpr const char* SStreamReadError = "Stream read error";
inline constexpr const char* SStreamWriteError = "Stream write error";
inline constexpr const char* SFOpenError = "Cannot open file %s";
inline constexpr const char* SFCreateError = "Cannot create file %s";
inline constexpr const char* SCannotWriteFile = "Cannot write file %s";
inline constexpr const char* SCannotCloseFile = "Cannot close file %s";

// Memory (Exception.h)
inline constexpr const char* SOutOfMemory = "Out of memory";

// Registry (Registry.h, EnvironmentKey.h)
inline constexpr const char* SCantOpenRegKey = "Can't open registry key %s";
inline constexpr const char* SRegSetDataFailed = "Failed to set data for '%s'";

// Shell (ShellLink.h)
inline constexpr const char* SCannotSaveShortcut = "Cannot create shortcut %s";

// Private folders (PrivateFolder.h)
inline constexpr const char* SCannotCreateFolder = "Cannot create folder %s";
inline constexpr const char* SNoTemporaryFolder = "Cannot find the temporary folder";

// Console (Console.h): SConsoleError names the operation that failed.
inline constexpr const char* SConsoleError = "Console %s error";
inline constexpr const char* SConsoleRead = "read";
inline constexpr const char* SConsoleWrite = "write";
