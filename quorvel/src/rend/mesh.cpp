/*
 * Frees a mesh's index-bin array with delete[], both on destruction and when it is replaced.
 */
#include "rend/mesh.h"

Mesh::Mesh() : m_indexBins(nullptr), m_indexBinCount(0) {}

Mesh::~Mesh()
{
    delete[] m_indexBins;
}

void Mesh::setIndexBins(IndexBin* bins, int count)
{
    // Passing the array already held keeps it alive, so only the count changes.
    if (bins != m_indexBins)
        delete[] m_indexBins;
    m_indexBins = bins;
    m_indexBinCount = count;
}
