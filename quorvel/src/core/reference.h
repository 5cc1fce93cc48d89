#pragma once

#include <cstddef>

// Intrusive smart pointer over Object subclasses. Retains the incoming object
// before releasing the outgoing one, so self-assignment is always safe.
template <class T>
class Reference
{
public:
    Reference() : m_ptr(nullptr) {}
    Reference(T* ptr) : m_ptr(ptr)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    Reference(const Reference& other) : m_ptr(other.m_ptr)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    ~Reference()
    {
        if (m_ptr)
            m_ptr->release();
        m_ptr = nullptr;
    }

    Reference& operator=(T* ptr)
    {
        if (ptr)
            ptr->retain();
        T* old = m_ptr;
        m_ptr = ptr;
        if (old)
            old->release();
        return *this;
    }
    Reference& operator=(const Reference& other) { return *this = other.m_ptr; }

    T* get() const { return m_ptr; }
    T* operator->() const { return m_ptr; }
    T& operator*() const { return *m_ptr; }

    bool operator==(const T* ptr) const { return m_ptr == ptr; }
    bool operator!=(const T* ptr) const { return m_ptr != ptr; }
    bool operator==(std::nullptr_t) const { return m_ptr == nullptr; }
    bool operator!=(std::nullptr_t) const { return m_ptr != nullptr; }
    // Comparison with a literal 0, as with a plain pointer ("tex != 0").
    bool operator==(int zero) const { return zero == 0 && m_ptr == nullptr; }
    bool operator!=(int zero) const { return !(*this == zero); }
    bool operator==(const Reference& other) const { return m_ptr == other.m_ptr; }
    bool operator!=(const Reference& other) const { return m_ptr != other.m_ptr; }
    bool operator!() const { return m_ptr == nullptr; }
    // Ordering by address, so references can key ordered containers.
    bool operator<(const Reference& other) const { return m_ptr < other.m_ptr; }

private:
    T* m_ptr;
};
