// The licence text as the edit control needs it.
#pragma once

#include <string>

// Every line end becomes CR LF: a multi-line edit control breaks lines only there, and shows
// a lone LF (Unix files) or a lone CR (old Macintosh files) as nothing at all.
std::string NormaliseLineEnds(const std::string& text);

// The whole file's bytes; raises the platform's stream errors when it cannot be read.
std::string ReadLicenseFile(const std::string& fileName);
