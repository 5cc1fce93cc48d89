#pragma once

// Small helpers of the GL tests: textures and framebuffers made directly, and
// float pictures read back from the graphics processor saved as PNG files.

#include "core/reference.h"
#include "rend/framebuffer.h"
#include "rend/pixelformat.h"
#include "rend/texture.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
// A 2D texture (pixels may be null), clamped at the edges, without depth
// comparison, filtered linearly or by nearest texel.
Reference<Texture> makeTexture2D(int width, int height, PixelFormat format, const void* pixels, bool linear);
// A framebuffer of registered textures; null when it cannot be made.
Reference<Framebuffer> makeFramebuffer(std::initializer_list<std::pair<AttachmentType, const char*>> attachments);
// Writes RGBA floats (bottom row first, as read back) as an upright RGB PNG,
// each channel clamped to [0, 1].
bool saveRgbaPng(const std::string& path, const std::vector<float>& rgba, int width, int height);
}
