// Shader sources with includes: the input holds the main file and up to four
// include files, separated by NUL bytes (which no shader text can hold).
#include "../fuzzentries.h"

#include "io/shaderloader.h"

#include <filesystem>
#include <system_error>

namespace
{
// Names of the include files, in the order the input's pieces after the main source are written.
// "lib/../noise.glsl" resolves through the lib folder and lands in the shaders folder itself,
// where seed 1's "#include <noise.glsl>" finds it.
const char* const INCLUDE_NAMES[] = {"common.glsl", "lib/light.glsl", "lib/../noise.glsl", "deep/a/b.glsl"};
const int INCLUDE_COUNT = 4;
}

bool fuzzShader(const uint8_t* data, size_t size)
{
    const std::string folder = getFuzzFolder() + "shaders/";
    std::error_code error;
    // The subfolders must exist before writeFuzzFile opens files in them, because a failed write
    // there aborts the run. Errors are ignored here because the folders may already exist from an
    // earlier input.
    std::filesystem::create_directories(folder + "lib", error);
    std::filesystem::create_directories(folder + "deep/a", error);

    const char* bytes = reinterpret_cast<const char*>(data);
    size_t start = 0;
    std::string pieces[INCLUDE_COUNT + 1];
    // Splits the input at NUL bytes: piece 0 is the main source and pieces 1 to 4 the includes.
    // For example, "a\0b" gives "a" and "b" and leaves the last three pieces empty. A trailing NUL
    // yields one more empty piece, and bytes after the fifth piece are dropped. Missing pieces
    // stay empty, so all four include files are still written, as empty files.
    for (int piece = 0; piece <= INCLUDE_COUNT && start <= size; ++piece)
    {
        size_t end = start;
        while (end < size && bytes[end] != '\0')
            ++end;
        pieces[piece].assign(bytes + start, end - start);
        start = end + 1;
    }
    for (int i = 0; i < INCLUDE_COUNT; ++i)
        writeFuzzFile(std::string("shaders/") + INCLUDE_NAMES[i],
                      reinterpret_cast<const uint8_t*>(pieces[i + 1].data()), pieces[i + 1].size());
    std::string main = writeFuzzFile("shaders/main.vert", reinterpret_cast<const uint8_t*>(pieces[0].data()),
                                     pieces[0].size());

    ShaderLoader loader;
    loader.setBasePath(folder);
    // Accepted when the loader gives back a shader for the main file.
    return loader.load(main, SHADER_VERTEX) != nullptr;
}
