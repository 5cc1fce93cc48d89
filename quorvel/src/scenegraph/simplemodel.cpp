/*
 * Two ways to draw a mesh without a vertex array object. Model is a state node that binds the
 * mesh's vertex and index buffers for its subtree. SimpleModel is a drawable that binds them
 * itself and then issues one draw call per index bin.
 */
#include "scenegraph/simplemodel.h"

#include "core/assert.h"
#include "rend/device.h"
#include "rend/primitivetype.h"

Model::Model(const Reference<Mesh>& mesh) : m_mesh(mesh) {}

Model::~Model() { m_mesh = nullptr; }

void Model::pushState(StateSet* states)
{
    QV_ASSERT(m_mesh != 0);
    if (!m_mesh)
        return;
    Reference<Device>& device = states->getDevice();
    device->setVertexBuffer(m_mesh->getVertexBuffer());
    device->setIndexBuffer(m_mesh->getIndexBuffer());
}

// Nothing is unbound on pop; the mesh's buffers stay bound on the device after the subtree.
void Model::popState(StateSet*) {}

SimpleModel::SimpleModel(const Reference<Mesh>& mesh, bool indexed, int indexBinIndex)
    : m_mesh(mesh), m_indexed(indexed), m_indexBinIndex(indexBinIndex)
{
}

SimpleModel::~SimpleModel() { m_mesh = nullptr; }

void SimpleModel::onDraw(Reference<Device>& device, float)
{
    QV_ASSERT(m_mesh != 0);
    if (!m_mesh)
        return;
    device->setVertexBuffer(m_mesh->getVertexBuffer());
    const IndexBin* bins = m_mesh->getIndexBins();
    const int binCount = m_mesh->getIndexBinCount();
    if (m_indexed)
    {
        device->setIndexBuffer(m_mesh->getIndexBuffer());
        int first = 0;
        int last = binCount - 1;
        // A non-negative index narrows the loop to that one bin; an index past the last bin draws
        // nothing.
        if (m_indexBinIndex >= 0)
        {
            QV_ASSERT(m_indexBinIndex < m_mesh->getIndexBinCount());
            if (m_indexBinIndex >= binCount)
                return;
            first = last = m_indexBinIndex;
        }
        for (int i = first; i <= last; ++i)
            device->drawRangeElements(static_cast<PrimitiveType>(bins[i].primitiveType), bins[i].minVertex,
                                      bins[i].maxVertex, bins[i].indexCount, bins[i].firstIndex);
    }
    else
    {
        // Without indices each bin draws its range of vertices, and m_indexBinIndex is not
        // consulted.
        for (int i = 0; i < binCount; ++i)
            device->drawArrays(static_cast<PrimitiveType>(bins[i].primitiveType), bins[i].firstIndex,
                               bins[i].indexCount);
    }
}
