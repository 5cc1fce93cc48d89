#pragma once

#include "rend/indexbin.h"
#include "scenegraph/drawable.h"
#include "scenegraph/state.h"

class VertexArrayObject;

// Binds a vertex array object (vertex and index buffers of a mesh) for its
// whole subtree; the default vertex array object is bound again afterwards.
class VAOModel : public State
{
public:
    explicit VAOModel(const Reference<VertexArrayObject>& vao);
    ~VAOModel() override;
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;
    Reference<VertexArrayObject>& getVertexArrayObject() { return m_vao; }

private:
    Reference<VertexArrayObject> m_vao;
};

// Draws one index bin of the mesh bound above it.
class SubModel : public Drawable
{
public:
    explicit SubModel(const IndexBin& bin);
    void onDraw(Reference<Device>& device, float time) override;
    const IndexBin& getIndexBin() const { return m_indexBin; }

private:
    IndexBin m_indexBin;
};

class InstancedSubModel : public Drawable
{
public:
    InstancedSubModel(const IndexBin& bin, int numInstances);
    void onDraw(Reference<Device>& device, float time) override;

private:
    IndexBin m_indexBin;
    int m_numInstances;
};

// Draws a bin's first index and count as a range of vertices.
class ArraySubModel : public Drawable
{
public:
    explicit ArraySubModel(const IndexBin& bin);
    void onDraw(Reference<Device>& device, float time) override;

private:
    IndexBin m_indexBin;
};

class InstancedArraySubModel : public Drawable
{
public:
    InstancedArraySubModel(const IndexBin& bin, int numInstances);
    void onDraw(Reference<Device>& device, float time) override;

private:
    IndexBin m_indexBin;
    int m_numInstances;
};
