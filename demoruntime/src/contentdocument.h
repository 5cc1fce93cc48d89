#pragma once

#include <cstddef>
#include <string>

class TiXmlDocument;

// The position of the first byte of text that is not well-formed UTF-8 (a
// stray continuation byte, a lead byte without all its continuation bytes,
// an overlong form or a code point past U+10FFFF), or npos when all of it is.
size_t findInvalidUtf8(const std::string& text);

// Loads the content list into document. The XML parser reads past the end of
// its buffer on a multi-byte character cut short, so the bytes are checked to
// be UTF-8 first. False, with the file and the reason in the log, when the
// file cannot be read (or is not a regular file), is not UTF-8 text, or is
// not well-formed XML.
bool loadContentDocument(const std::string& file, TiXmlDocument& document);
