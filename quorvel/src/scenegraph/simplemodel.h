#pragma once

#include "rend/mesh.h"
#include "scenegraph/drawable.h"
#include "scenegraph/state.h"

// Binds a mesh's vertex and index buffers without a vertex array object.
class Model : public State
{
public:
    explicit Model(const Reference<Mesh>& mesh);
    ~Model() override;
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;

private:
    Reference<Mesh> m_mesh;
};

// A self-contained drawable: binds its mesh's buffers itself and draws every
// bin, or one bin (indexBinIndex >= 0, indexed meshes only).
class SimpleModel : public Drawable
{
public:
    SimpleModel(const Reference<Mesh>& mesh, bool indexed, int indexBinIndex);
    ~SimpleModel() override;
    void onDraw(Reference<Device>& device, float time) override;

private:
    Reference<Mesh> m_mesh;
    bool m_indexed;
    int m_indexBinIndex;
};
