/*
 * Builds shaders from GLSL files: the file is read, its includes are expanded against the base
 * path, the expanded text is optionally written to the dump directory, and the result is wrapped
 * in a new Shader named after the file.
 */
#include "io/shaderloader.h"

#include "core/assert.h"
#include "core/logger.h"
#include "io/shadersource.h"

#include <fstream>

ShaderLoader::ShaderLoader() : Loader("vert:frag:geom:"), m_dump(false) {}

ShaderLoader::~ShaderLoader() {}

void ShaderLoader::setDumpPath(const std::string& path)
{
    m_dumpPath = path;
    m_dump = true;
}

Reference<Shader> ShaderLoader::load(const void*, int, ShaderType)
{
    QV_ASSERT(false);
    return Reference<Shader>();
}

Reference<Shader> ShaderLoader::load(std::istream&, ShaderType)
{
    QV_ASSERT(false);
    return Reference<Shader>();
}

Reference<Shader> ShaderLoader::load(const std::string& fileName, ShaderType type)
{
    // An unreadable file and an empty one both come back as empty text, so both are refused here.
    std::string text = readShaderFile(fileName);
    if (text.empty())
    {
        Logger::getInstance()->log("Unable to open shader: " + fileName);
        return Reference<Shader>();
    }
    std::string expanded;
    if (!expandShaderIncludes(fileName, text, m_basePath, expanded))
        return Reference<Shader>();

    if (m_dump)
    {
        // Only the part after the last '/' is kept, so "shaders/a.vert" is dumped to m_dumpPath +
        // "a.vert".
        size_t slash = fileName.rfind('/');
        std::string dumpName = m_dumpPath + (slash == std::string::npos ? fileName : fileName.substr(slash + 1));
        std::ofstream dump(dumpName, std::ios::out | std::ios::binary | std::ios::trunc);
        if (dump)
            dump.write(expanded.data(), static_cast<std::streamsize>(expanded.size()));
    }

    Reference<Shader> shader(new Shader(type));
    shader->setName(fileName);
    shader->setSource(expanded);
    return shader;
}
