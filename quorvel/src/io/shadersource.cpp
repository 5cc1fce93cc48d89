/*
 * Reads shader text and splices included files into it. readShaderFile returns a file's bytes up
 * to the first NUL, with a size cap. expandShaderIncludes seeds an Expansion with the root name
 * and hands it to expand. expand copies the text between directives into one shared output buffer
 * and recurses into each include. The chain of open files guards against cycles and excess depth,
 * the read map keeps each include's text so a repeated include is read from disk once, and append
 * enforces the output cap on every copy.
 */
#include "io/shadersource.h"

#include "core/logger.h"
#include "core/regularfile.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <vector>

namespace
{
const char INCLUDE_DIRECTIVE[] = "#include <";
const size_t INCLUDE_DIRECTIVE_LENGTH = sizeof(INCLUDE_DIRECTIVE) - 1;
// Bytes requested per read call, 64 KiB.
const size_t READ_CHUNK = 64u << 10;

struct Expansion
{
    std::string basePath;
    std::vector<std::string> chain;         // the file being expanded and its includers
    std::map<std::string, std::string> read; // include files read so far, by path
    std::string out;
};

// 1-based line of a position in text.
size_t lineOf(const std::string& text, size_t position)
{
    return 1 + static_cast<size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(position), '\n'));
}

void logDirective(const Expansion& e, const std::string& text, size_t directive)
{
    Logger::getInstance()->log("Included from " + e.chain.back() + " line " + std::to_string(lineOf(text, directive)));
}

// Appends count characters of text from position; refuses to grow the output
// beyond the cap, since repeated includes multiply (a few levels of files
// that each include the next twice grow without practical bound).
bool append(Expansion& e, const std::string& text, size_t position, size_t count)
{
    // Clamps npos, meaning "copy to the end", to what is left of text.
    count = std::min(count, text.size() - position);
    if (e.out.size() + count > MAX_SHADER_SOURCE_LENGTH)
    {
        Logger::getInstance()->log("Shader source too large after includes: " + e.chain.front());
        return false;
    }
    e.out.append(text, position, count);
    return true;
}

bool expand(const std::string& text, Expansion& e)
{
    size_t position = 0;
    for (;;)
    {
        size_t directive = text.find(INCLUDE_DIRECTIVE, position);
        if (directive == std::string::npos)
            return append(e, text, position, std::string::npos);
        size_t nameStart = directive + INCLUDE_DIRECTIVE_LENGTH;
        size_t close = text.find('>', nameStart);
        if (close == std::string::npos)
        {
            Logger::getInstance()->log("Shader include without '>' in: " + e.chain.back());
            logDirective(e, text, directive);
            return false;
        }
        std::string name = text.substr(nameStart, close - nameStart);
        if (!isIncludeNameInsideBase(name))
        {
            Logger::getInstance()->log("Shader include outside the shader folder: " + name);
            logDirective(e, text, directive);
            return false;
        }
        std::string path = e.basePath + name;

        // The chain holds the root file plus each open include. Once the root and 32 includes are
        // open, any further directive is refused as a cycle, even if no name repeats.
        bool cycle = static_cast<int>(e.chain.size()) > MAX_SHADER_INCLUDE_DEPTH;
        for (const std::string& open : e.chain)
            cycle = cycle || open == path;
        if (cycle)
        {
            Logger::getInstance()->log("Shader include cycle: " + path + " included from " + e.chain.back());
            logDirective(e, text, directive);
            return false;
        }

        std::map<std::string, std::string>::iterator cached = e.read.find(path);
        if (cached == e.read.end())
            cached = e.read.emplace(path, readShaderFile(path)).first;
        if (cached->second.empty())
        {
            Logger::getInstance()->log("Unable to open shader include: " + path);
            logDirective(e, text, directive);
            return false;
        }

        // The text before the directive goes out first, so the included text lands where the
        // directive stood.
        if (!append(e, text, position, directive - position))
            return false;
        e.chain.push_back(path);
        bool ok = expand(cached->second, e);
        e.chain.pop_back();
        if (!ok)
        {
            // The way down from the shader's own file, one line per level.
            logDirective(e, text, directive);
            return false;
        }
        // Resumes just after '>', keeping whatever followed the directive on its line.
        position = close + 1;
    }
}
}

bool isIncludeNameInsideBase(const std::string& name)
{
    if (!name.empty() && name[0] == '/')
        return false;
    int depth = 0;
    size_t start = 0;
    // Walks each '/'-separated part, including an empty last one after a trailing slash; depth
    // counts the folders entered. For "a/../../b" depth goes 1, 0, -1 and the name is refused.
    // Empty and "." parts change nothing.
    while (start <= name.size())
    {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        std::string part = name.substr(start, slash - start);
        if (part == "..")
        {
            if (--depth < 0)
                return false;
        }
        else if (!part.empty() && part != ".")
            ++depth;
        start = slash + 1;
    }
    return true;
}

std::string readShaderFile(const std::string& path)
{
    // Only regular files: a directory fails on read, a device or a pipe may
    // never end or block the open itself.
    if (refuseNonRegularFile(path))
        return std::string();
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file)
        return std::string();
    std::string text;
    std::vector<char> chunk(READ_CHUNK);
    for (;;)
    {
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        size_t got = static_cast<size_t>(file.gcount());
        if (got == 0)
            break;
        // Anything from the first NUL onward is dropped, and the loop ends after this chunk.
        const char* end = std::find(chunk.data(), chunk.data() + got, '\0');
        text.append(chunk.data(), static_cast<size_t>(end - chunk.data()));
        // Checked after each chunk, so at most one chunk past the cap is held before the file is
        // refused.
        if (text.size() > MAX_SHADER_SOURCE_LENGTH)
        {
            Logger::getInstance()->log("Shader file too large: " + path);
            return std::string();
        }
        // A short read sets eofbit and failbit, which ends the loop; bad() below tells a read
        // error apart from the end of the file.
        if (end != chunk.data() + got || !file)
            break;
    }
    // A read error part way (the stream reports it instead of throwing) keeps nothing.
    if (file.bad())
        return std::string();
    return text;
}

bool expandShaderIncludes(const std::string& fileName, const std::string& text, const std::string& basePath,
                          std::string& expanded)
{
    Expansion e;
    e.basePath = basePath;
    e.chain.push_back(fileName);
    if (!expand(text, e))
        return false;
    // The result is moved into expanded only on success; on failure expanded keeps its previous
    // contents.
    expanded.swap(e.out);
    return true;
}
