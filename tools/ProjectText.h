// The project file's text. A project is written either in the script's ANSI code page, as the
// script itself is, or in UTF-8 (with or without a byte-order mark); UTF-8 texts are converted
// into the code page before they reach the script, since the engine reads single bytes only.
#pragma once

#include <filesystem>
#include <string>

struct TProjectText {
    std::string Markup;  // the bytes of the file, a UTF-8 byte-order mark dropped
    bool Utf8 = false;   // the file had a byte-order mark, or is valid UTF-8 beyond ASCII
};

TProjectText ReadProjectText(const std::string& bytes);

bool IsValidUtf8(const std::string& text);

// The ANSI code pages the builder can write; a project names another in the root's `codepage`.
constexpr int DefaultCodePage = 1252;
bool IsKnownCodePage(int codePage);
const char* KnownCodePages();  // for messages: "1250, 1251 or 1252"

// Converts valid UTF-8 into the code page. False when a character has no place in it; refused
// then names that character as "'é' (U+00E9)".
bool ToCodePage(const std::string& utf8, int codePage, std::string& converted, std::string& refused);

// A source path written in a project or found on disk: UTF-8 when it is valid UTF-8, else in
// the build machine's own narrow encoding.
std::filesystem::path SourcePathFromText(const std::string& text);

// The source file or folder a project names: "\" and "/" both separate folders, and a relative
// path starts at baseFolder.
std::filesystem::path ResolveSource(const std::filesystem::path& baseFolder, std::string text);
