/*
 * For each name in the null-ended gradient list, loads the file's colours, uploads them into a new
 * 256-texel RGB Texture1D, and sets linear filtering with clamped edges. The texture is then
 * registered under its name. The loop stops with false at the first texture that cannot be
 * created, and the gradients registered before it stay registered.
 */
#include "gradienttextures.h"

#include "gradientfile.h"

#include "core/logger.h"
#include "core/reference.h"
#include "rend/texture1d.h"
#include "rend/textureregistry.h"

#include <vector>

const char* const TARSEN_GRADIENTS[] = {"intro_gradient", nullptr};

bool createGradientTextures(const std::string& directory)
{
    for (int i = 0; TARSEN_GRADIENTS[i] != nullptr; ++i)
    {
        std::string name = TARSEN_GRADIENTS[i];
        // loadGradient always returns the full 768 bytes, using a ramp or zeros when needed, so
        // the upload never reads short.
        std::vector<unsigned char> colours = loadGradient(directory + name + ".grad");

        Reference<Texture1D> texture(new Texture1D());
        if (!texture->create(GRADIENT_ENTRIES, PF_RGB_888))
        {
            Logger::getInstance()->logf("Unable to create gradient texture %s", name.c_str());
            return false;
        }
        texture->bind();
        texture->uploadData(0, colours.data(), 0);
        // The current state is read back and then edited, so any fields not set here keep their
        // values.
        TextureState state = texture->getTextureState();
        state.magFilter = LINEAR;
        state.minFilter = LINEAR;
        state.wrapS = CLAMP_TO_EDGE;
        state.wrapT = CLAMP_TO_EDGE;
        state.wrapR = CLAMP_TO_EDGE;
        texture->setTextureState(state);
        texture->unbind();
        TextureRegistry::add(name, Reference<Texture>(texture.get()));
    }
    return true;
}
