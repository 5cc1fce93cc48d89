/*
 * Wraps a typed pointer so code can walk and index the memory returned by a buffer mapping. Steps
 * and offsets move by whole elements of T. There is no decrement and no bounds check, so the
 * caller must stay inside the mapped range.
 */
#pragma once

#include <cstddef>

// A one-pointer iterator over mapped buffer memory, stepping by the size of
// its element type. It owns nothing: the mapping must outlive its use.
template <class T>
class BufferIterator
{
public:
    BufferIterator() : m_ptr(nullptr) {}
    BufferIterator(void* memory) : m_ptr(static_cast<T*>(memory)) {}
    BufferIterator(const BufferIterator& other) : m_ptr(other.m_ptr) {}
    // Clearing the pointer affects only this iterator, never the memory.
    ~BufferIterator() { m_ptr = nullptr; }

    BufferIterator& operator=(const BufferIterator& other)
    {
        m_ptr = other.m_ptr;
        return *this;
    }
    BufferIterator& operator=(T* ptr)
    {
        m_ptr = ptr;
        return *this;
    }

    bool operator==(const BufferIterator& other) const { return m_ptr == other.m_ptr; }
    bool operator!=(const BufferIterator& other) const { return m_ptr != other.m_ptr; }
    bool operator==(const T* ptr) const { return m_ptr == ptr; }
    bool operator!=(const T* ptr) const { return m_ptr != ptr; }

    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }
    // Indexing is relative to the current position, not to the start of the mapping.
    T& operator[](ptrdiff_t n) const { return m_ptr[n]; }

    BufferIterator& operator++()
    {
        ++m_ptr;
        return *this;
    }
    BufferIterator& operator+=(ptrdiff_t n)
    {
        m_ptr += n;
        return *this;
    }
    BufferIterator operator+(ptrdiff_t n) const
    {
        BufferIterator copy(*this);
        copy += n;
        return copy;
    }

    T* get() const { return m_ptr; }

private:
    T* m_ptr;
};
