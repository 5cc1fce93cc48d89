#pragma once

#include <string>

// Paints the loading-screen picture and writes it as "loading/loading.jpg"
// into the data directory.
bool buildLoadingImage(const std::string& dataDirectory);
