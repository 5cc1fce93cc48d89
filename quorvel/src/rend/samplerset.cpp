/*
 * Builds a SamplerSet that pairs textures with the units a linked program gave its samplers.
 * setProgram must come first, since it creates the empty set. mapSampler then looks up each
 * sampler name on the program and appends that unit with the texture.
 */
#include "rend/samplerset.h"

#include "core/assert.h"
#include "core/logger.h"
#include "rend/texture.h"
#include "rend/textureregistry.h"

SamplerSet::SamplerSet() {}

SamplerSet::~SamplerSet() {}

bool SamplerSet::add(int unit, const Reference<Texture>& texture)
{
    // Duplicates are not checked, so mapping one unit twice appends two entries.
    m_mappings.push_back(SamplerMapping{texture, unit});
    return true;
}

SamplerSetBuilder::SamplerSetBuilder() {}

SamplerSetBuilder::~SamplerSetBuilder()
{
    m_samplerSet = nullptr;
    m_program = nullptr;
}

void SamplerSetBuilder::setProgram(const Reference<Program>& program)
{
    QV_ASSERT(program != 0);
    // Each call starts a fresh set, dropping mappings made for an earlier program.
    m_program = program;
    createSamplerSet();
}

void SamplerSetBuilder::createSamplerSet()
{
    m_samplerSet = new SamplerSet();
}

bool SamplerSetBuilder::mapSampler(const std::string& samplerName, const Reference<Texture>& tex)
{
    QV_ASSERT(!samplerName.empty());
    QV_ASSERT(tex != 0);
    QV_ASSERT(m_program != 0);
    QV_ASSERT(m_samplerSet != 0);
    if (m_program == nullptr || tex == nullptr || m_samplerSet == nullptr)
        return false;
    if (!m_program->haveSampler(samplerName))
    {
        Logger::getInstance()->logf("\t%s: missing texture sampler %s", m_program->getName().c_str(),
                                    samplerName.c_str());
        return false;
    }
    return m_samplerSet->add(m_program->getSampler(samplerName).unit, tex);
}

bool SamplerSetBuilder::mapSampler(const std::string& samplerName, const std::string& textureName)
{
    QV_ASSERT(!textureName.empty());
    // An unknown texture name gives a null reference, which the overload above rejects.
    return mapSampler(samplerName, TextureRegistry::get(textureName));
}
