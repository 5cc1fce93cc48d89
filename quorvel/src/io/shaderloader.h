#pragma once

#include "core/reference.h"
#include "io/loader.h"
#include "rend/shader.h"

#include <string>

// GLSL sources to uncompiled shaders: reads a file, expands its
// "#include <name>" directives from the base path, optionally writes the
// expanded text to the dump directory, and names the shader after the file.
class ShaderLoader : public Loader
{
public:
    ShaderLoader();
    ~ShaderLoader() override;

    // A plain prefix of include names (and, by convention, of shader files):
    // give it with its final '/'.
    void setBasePath(const std::string& path) { m_basePath = path; }
    const std::string& getBasePath() const { return m_basePath; }
    // Switches dumping on: every loaded source is written, expanded, to
    // path + the file's own name. A dump that cannot be written is skipped.
    void setDumpPath(const std::string& path);

    // Loading without a file name is not supported.
    virtual Reference<Shader> load(const void* data, int size, ShaderType type);
    virtual Reference<Shader> load(std::istream& stream, ShaderType type);
    // Null on failure (missing or empty file, a failing include), with the reason in the log.
    virtual Reference<Shader> load(const std::string& fileName, ShaderType type);

private:
    std::string m_basePath;
    bool m_dump;
    std::string m_dumpPath;
};
