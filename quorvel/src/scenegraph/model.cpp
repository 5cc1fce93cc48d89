/*
 * Scene nodes for drawing mesh data. VAOModel is a state node that binds a vertex array object
 * while the walk is inside its subtree. The four sub-model drawables each issue one draw call from
 * a stored IndexBin against whatever is bound at that moment. They hold no buffers of their own,
 * so each must sit below a node that binds them; the instanced variants repeat the call
 * m_numInstances times.
 */
#include "scenegraph/model.h"

#include "core/assert.h"
#include "rend/device.h"
#include "rend/primitivetype.h"
#include "rend/vertexarrayobject.h"

VAOModel::VAOModel(const Reference<VertexArrayObject>& vao) : m_vao(vao) {}

VAOModel::~VAOModel() { m_vao = nullptr; }

void VAOModel::pushState(StateSet* states)
{
    QV_ASSERT(m_vao != 0);
    // On a null reference nothing is bound, but popState still runs and binds the empty reference.
    if (!m_vao)
        return;
    states->getDevice()->setVertexArrayObject(m_vao);
}

void VAOModel::popState(StateSet* states) { states->getDevice()->setVertexArrayObject(Reference<VertexArrayObject>()); }

SubModel::SubModel(const IndexBin& bin) : m_indexBin(bin) {}

void SubModel::onDraw(Reference<Device>& device, float)
{
    // The min and max vertex bound the vertices the indices may reach; the instanced call below
    // passes no such range.
    device->drawRangeElements(static_cast<PrimitiveType>(m_indexBin.primitiveType), m_indexBin.minVertex,
                              m_indexBin.maxVertex, m_indexBin.indexCount, m_indexBin.firstIndex);
}

InstancedSubModel::InstancedSubModel(const IndexBin& bin, int numInstances)
    : m_indexBin(bin), m_numInstances(numInstances)
{
}

void InstancedSubModel::onDraw(Reference<Device>& device, float)
{
    device->drawElementsInstanced(static_cast<PrimitiveType>(m_indexBin.primitiveType), m_indexBin.indexCount,
                                  m_indexBin.firstIndex, m_numInstances);
}

ArraySubModel::ArraySubModel(const IndexBin& bin) : m_indexBin(bin) {}

void ArraySubModel::onDraw(Reference<Device>& device, float)
{
    device->drawArrays(static_cast<PrimitiveType>(m_indexBin.primitiveType), m_indexBin.firstIndex,
                       m_indexBin.indexCount);
}

InstancedArraySubModel::InstancedArraySubModel(const IndexBin& bin, int numInstances)
    : m_indexBin(bin), m_numInstances(numInstances)
{
}

void InstancedArraySubModel::onDraw(Reference<Device>& device, float)
{
    device->drawArraysInstanced(static_cast<PrimitiveType>(m_indexBin.primitiveType), m_indexBin.firstIndex,
                                m_indexBin.indexCount, m_numInstances);
}
