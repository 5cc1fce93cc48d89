#pragma once

#include "rend/bufferobject.h"

// A uniform buffer cut into equal blocks used as a ring.
class UniformBuffer : public BufferObject
{
public:
    UniformBuffer() : BufferObject(BT_UNIFORM), m_blockSize(0), m_blockCount(0), m_currentBlock(0) {}

    void setBlocks(int blockSize, int blockCount)
    {
        m_blockSize = blockSize;
        m_blockCount = blockCount;
        m_currentBlock = 0;
    }
    int getBlockSize() const { return m_blockSize; }
    int getBlockCount() const { return m_blockCount; }
    int getCurrentBlock() const { return m_currentBlock; }

    void getCurrentBlockRange(int& offset, int& size) const
    {
        offset = m_currentBlock * m_blockSize;
        size = m_blockSize;
    }

    // Moves to the next block, back to the first after the last.
    void nextBlock()
    {
        if (++m_currentBlock >= m_blockCount)
            m_currentBlock = 0;
    }

private:
    int m_blockSize;
    int m_blockCount;
    int m_currentBlock;
};
