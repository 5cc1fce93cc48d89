#include "io/shadersource.h"

#include "core/logger.h"

#include <fstream>
#include <iterator>
#include <map>
#include <vector>

namespace
{
const char INCLUDE_DIRECTIVE[] = "#include <";
const size_t INCLUDE_DIRECTIVE_LENGTH = sizeof(INCLUDE_DIRECTIVE) - 1;
// Repeated includes multiply: a few levels of files that each include the next
// twice would otherwise grow without practical bound.
const size_t MAX_EXPANDED_LENGTH = 64u << 20;

struct Expansion
{
    std::string basePath;
    std::vector<std::string> chain;         // the file being expanded and its includers
    std::map<std::string, std::string> read; // include files read so far, by path
    std::string out;
};

bool expand(const std::string& text, Expansion& e)
{
    size_t position = 0;
    for (;;)
    {
        size_t directive = text.find(INCLUDE_DIRECTIVE, position);
        if (directive == std::string::npos)
        {
            e.out.append(text, position, std::string::npos);
            return true;
        }
        size_t nameStart = directive + INCLUDE_DIRECTIVE_LENGTH;
        size_t close = text.find('>', nameStart);
        if (close == std::string::npos)
        {
            Logger::getInstance()->log("Shader include without '>' in: " + e.chain.back());
            return false;
        }
        std::string path = e.basePath + text.substr(nameStart, close - nameStart);

        bool cycle = static_cast<int>(e.chain.size()) > MAX_SHADER_INCLUDE_DEPTH;
        for (const std::string& open : e.chain)
            cycle = cycle || open == path;
        if (cycle)
        {
            Logger::getInstance()->log("Shader include cycle: " + path + " included from " + e.chain.back());
            return false;
        }

        std::map<std::string, std::string>::iterator cached = e.read.find(path);
        if (cached == e.read.end())
            cached = e.read.emplace(path, readShaderFile(path)).first;
        if (cached->second.empty())
        {
            Logger::getInstance()->log("Unable to open shader include: " + path);
            return false;
        }

        e.out.append(text, position, directive - position);
        e.chain.push_back(path);
        bool ok = expand(cached->second, e);
        e.chain.pop_back();
        if (!ok)
            return false;
        if (e.out.size() > MAX_EXPANDED_LENGTH)
        {
            Logger::getInstance()->log("Shader source too large after includes: " + e.chain.front());
            return false;
        }
        position = close + 1;
    }
}
}

std::string readShaderFile(const std::string& path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    if (!file)
        return std::string();
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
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
    expanded.swap(e.out);
    return true;
}
