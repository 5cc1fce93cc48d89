#pragma once

#include <cstddef>
#include <string>

// Writes the bytes as the whole file, gzip-compressed when compressed is set.
// False with a message on stderr on failure.
bool writeBinaryFile(const std::string& path, const void* data, size_t size, bool compressed = false);
