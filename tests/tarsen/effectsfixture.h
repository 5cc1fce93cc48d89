#pragma once

// A real context with the registries the production's effects look their
// content up in, programs built from the repository's shader sources, and
// helpers to read back and save what was drawn.

#include "glcontext.h"

#include "core/reference.h"
#include "rend/device.h"
#include "rend/framebuffer.h"
#include "rend/pixelformat.h"
#include "rend/program.h"
#include "rend/texture.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace effectstest
{
Reference<Texture> makeTexture2D(int width, int height, PixelFormat format, const void* pixels, bool linear);
// A framebuffer of registered textures.
Reference<Framebuffer> makeFramebuffer(std::initializer_list<std::pair<AttachmentType, const char*>> attachments);

class EffectsTest : public testsupport::GLTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and registers a program of data/shaders as the content list does:
    // vertex + fragment, with a geometry stage when its file exists, or, with
    // varyings, vertex + geometry capturing them interleaved. Null on failure.
    Reference<Program> loadProgram(const std::string& name, std::vector<const char*> varyings = {});

    // RGBA floats of the bound framebuffer's colour attachment, bottom row first.
    std::vector<float> readColor(int width, int height, GLenum attachment = GL_COLOR_ATTACHMENT0);
    // Writes RGBA floats (bottom row first, clamped to 0..1) as a PNG in the
    // test's directory; returns the path.
    std::string savePicture(const std::string& name, const std::vector<float>& rgba, int width, int height) const;

    Reference<Device> m_device;
};
}
