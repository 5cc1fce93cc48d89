#pragma once

#include "part.h"

#include "core/reference.h"
#include "rend/drawstate.h"
#include "rend/program.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"

#include <string>
#include <vector>

// One full-screen image of the overlay, shown from start to stop (beats,
// stop exclusive). fadeIn is the fraction of the window by which it has faded
// in, fadeOut the fraction from which it fades out again.
struct OverlayImage
{
    OverlayImage(const std::string& name, float start, float stop, float fadeIn, float fadeOut);

    std::string name; // a texture of the registry
    float start;
    float stop;
    float fadeIn;
    float fadeOut;
};

// The image's fade at a time: smoothstep(0, fadeIn, u) - smoothstep(fadeOut, 1, u)
// with u the time's place in the image's window (0 at start, 1 at stop).
float getOverlayFade(const OverlayImage& image, float time);

// Draws timed full-screen images over whatever the scene parts drew this
// frame, added to it (black adds nothing), with a smooth fade in and out. It
// is attached after the scene parts so that it draws last. It has no scene,
// post-processing or settings of its own.
class Overlay : public Part
{
public:
    explicit Overlay(std::vector<OverlayImage> images);
    ~Overlay() override;

    // False, with a log line, when the program "misc/overlay" or an image's
    // texture is not registered.
    bool initiate() override;
    void terminate() override;
    void onUpdate(float time, float delta) override;
    void onDraw(Reference<Device>& device, float time, float delta) override;

    // What onUpdate chose for this frame: the image's sampler set (null when
    // no image is left) and its fade.
    const Reference<SamplerSet>& getCurrent() const { return m_current; }
    float getFade() const { return m_fade; }
    const std::vector<OverlayImage>& getImages() const { return m_images; }

private:
    BlendState m_blend;
    DepthStencilState m_depthStencil;
    RasterizerState m_rasterizer;
    Reference<Program> m_program;
    Reference<SamplerSet> m_current;
    Reference<VertexArrayObject> m_vertexArray;
    Reference<VertexBuffer> m_quad;
    std::vector<OverlayImage> m_images;
    std::vector<Reference<SamplerSet>> m_samplerSets;
    float m_fade;
};
