#pragma once

#include "core/object.h"
#include "core/reference.h"

class Device;
class Program;
class SamplerSet;
class VertexArrayObject;
class VertexBuffer;

// The picture shown while the content loads: "data/loading/loading.jpg"
// drawn by the program "loading" as one rectangle whose brightness the
// caller sets per frame.
class LoadingScreen : public Object
{
public:
    LoadingScreen();
    ~LoadingScreen() override;

    // Loads the picture and the program; false when either fails.
    bool initiate();
    // Draws the picture once at brightness level (0 black .. 1 full).
    void onDraw(Reference<Device>& device, float level);
    // Drops everything and takes the picture and program out of the registries.
    // (Not named release: that would hide the reference count's release from Reference.)
    void releaseResources();

private:
    Reference<Program> m_program;
    Reference<SamplerSet> m_samplerSet;
    Reference<VertexBuffer> m_vbo;
    Reference<VertexArrayObject> m_vao;
};
