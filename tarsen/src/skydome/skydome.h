#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "math/matrix4.h"
#include "rend/device.h"
#include "rend/mesh.h"
#include "rend/program.h"
#include "rend/samplerset.h"
#include "rend/vertexarrayobject.h"

// The sky: the mesh "dome" drawn with the program "terrain/dome", which reads
// a cloud picture ("clouds" unless a part names another) and the scene's
// "normal_depth" so the sky shows only where no geometry was drawn. The parts draw it from their forward hook
// with the render state the hook has set; the dome sets none.
class SkyDome : public Object
{
public:
    SkyDome();
    ~SkyDome() override;

    // False, with a log line, when the mesh (or its first index bin), the
    // program or one of the two textures is not registered; nothing is built then.
    bool initiate();
    // The same with another picture over the dome in place of "clouds".
    bool initiate(const char* cloudTexture);
    void terminate();

    // viewport: two floats (1 / width, 1 / height); projCoeffs: five floats,
    // the deferred scene's values. Draws the mesh's first index bin; leaves no
    // vertex array object bound. Does nothing before a successful initiate.
    void draw(const Reference<Device>& device, const Matrix4<float>& modelView, const float* viewport,
              const float* projCoeffs, float intensity);

private:
    Reference<Program> m_program;
    Reference<SamplerSet> m_samplerSet;
    Reference<Mesh> m_mesh;
    Reference<VertexArrayObject> m_vao;
};
