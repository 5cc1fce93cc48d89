#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "rend/program.h"
#include "rend/texture.h"

#include <string>
#include <vector>


// Which texture goes on which texture unit for one program, in the order the
// mappings were added; the Device binds them in one step.
class SamplerSet : public Object
{
public:
    struct SamplerMapping
    {
        Reference<Texture> texture;
        int unit;
    };

    SamplerSet();
    ~SamplerSet() override;

    bool add(int unit, const Reference<Texture>& texture);
    const std::vector<SamplerMapping>& getMappings() const { return m_mappings; }

private:
    std::vector<SamplerMapping> m_mappings;
};

// Fills sampler sets for one program: sampler names resolve to the program's
// units, texture names through the texture registry.
class SamplerSetBuilder
{
public:
    SamplerSetBuilder();
    ~SamplerSetBuilder();

    // Stores the program and starts a new, empty set.
    void setProgram(const Reference<Program>& program);
    // Starts a new, empty set for the same program; sets handed out stay as they are.
    void createSamplerSet();
    bool mapSampler(const std::string& samplerName, const Reference<Texture>& tex);
    bool mapSampler(const std::string& samplerName, const std::string& textureName);
    Reference<SamplerSet> getSamplerSet() const { return m_samplerSet; }

private:
    Reference<Program> m_program;
    Reference<SamplerSet> m_samplerSet;
};
