// The texts of the markup reader and the package reader, each written once. The engine passes
// them on as a run's error and pkgbuild prints them, so they stay word for word as they are.
#pragma once

// The tokeniser (UTokeniser.h)
inline constexpr const char* SValueNotQuoted = "Parameter values must be enclosed in double quotes";

// The tag tree (UXMLTag.h). The missing blank of "XMLError" is part of the text users know.
inline constexpr const char* SOpeningTagExpected = "XML Error: Opening tag expected";
inline constexpr const char* STagExpected = "XML Error: Tag <%s> expected";
inline constexpr const char* SUnexpectedEndOfFile = "XMLError: Unexpected end of file while reading tag <%s>";
inline constexpr const char* SClosingTagMismatch = "XML Error: Closing tag </%s> expected but found </%s>";
inline constexpr const char* STagsNestedTooDeeply = "XML Error: Tag <%s> is nested more than %s levels deep";
inline constexpr const char* SInvalidInteger = "'%s' is not a valid integer value";
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";

// The inflating reader (UInflateReader.h): zlib's own word for a stream it cannot inflate.
inline constexpr const char* SInflateError = "error";
