/*
 * Keeps two registries, one of programs and one of shaders, as function-local statics built on
 * first use, and forwards every static ProgramRegistry and ShaderRegistry call to them. The two
 * tables share only their lifetime, which ProgramRegistry::terminate ends.
 */
#include "rend/programregistry.h"

#include "rend/program.h"
#include "rend/resourceregistry.h"
#include "rend/shader.h"

namespace
{
ResourceRegistry<Program>& programs()
{
    static ResourceRegistry<Program> registry;
    return registry;
}

ResourceRegistry<Shader>& shaders()
{
    static ResourceRegistry<Shader> registry;
    return registry;
}

// Null stages are skipped, so a program without a geometry shader logs two lines.
void logShader(const Reference<Shader>& shader)
{
    if (shader != nullptr)
        Logger::getInstance()->log("del " + shader->getName());
}
}

void ProgramRegistry::initiate() {}

void ProgramRegistry::terminate()
{
    // Shaders first, as programs hold their shaders.
    shaders().terminate();
    programs().terminate();
}

void ProgramRegistry::add(const std::string& name, const Reference<Program>& program)
{
    programs().add(name, program);
}

void ProgramRegistry::remove(const std::string& name)
{
    programs().remove(name);
}

Reference<Program>& ProgramRegistry::get(const std::string& name)
{
    return programs().get(name);
}

void ProgramRegistry::reportUnused()
{
    for (const auto& entry : programs().getMap())
    {
        // A count of 1 means the registry's own reference is the only holder.
        if (entry.second->getReferenceCount() != 1)
            continue;
        logShader(entry.second->getVertexShader());
        logShader(entry.second->getFragmentShader());
        logShader(entry.second->getGeometryShader());
    }
    // Shaders still held by a live program have a count above 1, so they are not listed here.
    shaders().reportUnheld("Unused shader: ");
    Logger::getInstance()->logf("Total programs: %d", programs().getCount());
}

void ShaderRegistry::add(const std::string& name, const Reference<Shader>& shader)
{
    shaders().add(name, shader);
}

void ShaderRegistry::remove(const std::string& name)
{
    shaders().remove(name);
}

Reference<Shader>& ShaderRegistry::get(const std::string& name)
{
    return shaders().get(name);
}
