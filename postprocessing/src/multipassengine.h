#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "rend/framebuffer.h"
#include "rend/program.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"
#include "sharedquad.h"

#include <functional>
#include <istream>
#include <ostream>
#include <vector>

class Device;

// Base of the screen-space effects of the post-processing chain. An engine
// draws full-screen passes with one program from sampler sets into an
// intermediate framebuffer (m_temp) and a destination (m_dest), ping-ponging
// between them when it runs several passes. The framebuffers and sampler sets
// belong to the caller (the blit engine); an engine owns only its vertex array.
//
// Every engine draws the same full-screen quad: one process-wide vertex buffer
// of four 2D vertices in triangle-strip order over the unit square, made by
// the first initiate that needs it and dropped when the last engine holding it
// lets go. It must be gone before the OpenGL context is: call
// releaseSharedQuad() at shutdown while the context is still current.
class MultiPassEngine : public Object
{
public:
    MultiPassEngine();
    ~MultiPassEngine() override;

    // Stores the framebuffers and takes a reference to the shared quad (made
    // when there is none). Asserts and fails for a null dest.
    virtual bool initiate(const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest);
    // Lets go of the framebuffers, the vertex array and the shared quad (which
    // is dropped when no other engine holds it).
    virtual void terminate();
    virtual void apply(Reference<Device>& device, std::vector<Reference<SamplerSet>>& samplerSets,
                       int numPasses) = 0;
    // The engine's tagged settings record.
    virtual bool readFromStream(std::istream& stream) = 0;
    virtual bool writeToStream(std::ostream& stream) = 0;

    const Reference<Framebuffer>& getTemp() const { return m_temp; }
    const Reference<Framebuffer>& getDest() const { return m_dest; }
    const Reference<VertexArrayObject>& getVertexArrayObject() const { return m_vao; }

    // The shared quad, or null when no engine holds it.
    static VertexBuffer* getSharedQuad() { return s_sharedQuad.get(); }
    // Deletes the shared quad's buffer now and forgets it; engines that still
    // hold it keep an empty object and the next initiate makes a new quad.
    // Call at shutdown with the context current; harmless when there is none.
    static void releaseSharedQuad();

    // Vertex count of the full-screen triangle strip.
    static constexpr int QUAD_VERTEX_COUNT = 4;

protected:
    // Base initiate for engines with one program: checks the program and the
    // framebuffers the engine needs (multi-pass engines a temp, single-pass
    // engines none), logging what is missing and failing without touching the
    // vertex array builder; then the base initiate and the program's vertex
    // array over the shared quad.
    bool initiateWithProgram(const char* engineName, const Reference<Program>& program, const char* programName,
                             bool needsTemp, const Reference<Framebuffer>& temp, const Reference<Framebuffer>& dest);

    // One full-screen draw in two halves, with the pass's uniforms set in
    // between: beginPass binds target and program and returns false (binding
    // nothing) when the target, program or sampler set is null; finishPass
    // binds the sampler set and the vertex array, draws and unbinds the array.
    bool beginPass(Reference<Device>& device, const Reference<Framebuffer>& target, const Reference<Program>& program,
                   const Reference<SamplerSet>& samplerSet);
    void finishPass(Reference<Device>& device, const Reference<SamplerSet>& samplerSet);

    // The default blend state (no blending) on the device.
    static void setDefaultBlend(Reference<Device>& device);

    // The start of a single-pass engine's draw: the default blend state, then
    // beginPass into the destination with sampler set 0 and the program's
    // "TexelSize" uniform set to the destination's texel. The sampler set to
    // finish the pass with, or null when the pass began nothing.
    Reference<SamplerSet> beginSinglePass(Reference<Device>& device,
                                          const std::vector<Reference<SamplerSet>>& samplerSets,
                                          const Reference<Program>& program);

    // The draws of a separable blur with sampler sets for "tex" (0 the source
    // image, 1 the temp's texture, 2 the destination's texture): every pass
    // draws into the temp (from set 0 the first time, from set 2 afterwards),
    // then from set 1 into the destination. setUniforms runs between the
    // halves of each draw that began, with firstDraw true only for the very
    // first draw and toDest true for the draws into the destination. The
    // caller sets the blend state first.
    void applySeparable(Reference<Device>& device, const std::vector<Reference<SamplerSet>>& samplerSets,
                        const Reference<Program>& program, int numPasses,
                        const std::function<void(bool firstDraw, bool toDest)>& setUniforms);

    // The element of samplerSets at index, or null when the index is outside it.
    static Reference<SamplerSet> samplerSetAt(const std::vector<Reference<SamplerSet>>& samplerSets, size_t index);
    // The same, reporting expression through the assertion handler (as the
    // caller's function) when the set is missing.
    static Reference<SamplerSet> requireSamplerSet(const std::vector<Reference<SamplerSet>>& samplerSets, size_t index,
                                                   const char* function, const char* expression);

    Reference<Framebuffer> m_temp;
    Reference<Framebuffer> m_dest;
    Reference<VertexBuffer> m_vbo;
    Reference<VertexArrayObject> m_vao;

private:
    // Drops this engine's hold on the shared quad, and the quad itself when
    // only the shared slot holds it any more.
    void releaseQuadReference();

    static SharedQuad s_sharedQuad;
};

// (1 / width, 1 / height) of a framebuffer, (0, 0) for a null one or an empty size.
void getTexelSize(const Reference<Framebuffer>& framebuffer, float& x, float& y);
