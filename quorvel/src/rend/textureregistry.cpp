/*
 * Forwards each static call to a single function-local ResourceRegistry of textures, made on first
 * use and shared by the whole process. initiate does nothing, and terminate hands the cleanup to
 * that registry.
 */
#include "rend/textureregistry.h"

#include "rend/resourceregistry.h"
#include "rend/texture.h"

namespace
{
ResourceRegistry<Texture>& textures()
{
    static ResourceRegistry<Texture> registry;
    return registry;
}
}

void TextureRegistry::initiate() {}

void TextureRegistry::terminate()
{
    textures().terminate();
}

void TextureRegistry::add(const std::string& name, const Reference<Texture>& texture)
{
    textures().add(name, texture);
}

void TextureRegistry::remove(const std::string& name)
{
    textures().remove(name);
}

Reference<Texture>& TextureRegistry::get(const std::string& name)
{
    return textures().get(name);
}

void TextureRegistry::reportUnused()
{
    textures().reportUnheld("del ");
    Logger::getInstance()->logf("Total textures: %d", textures().getCount());
}
