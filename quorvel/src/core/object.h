#pragma once

#include <atomic>
#include <cstdint>

// Root of every shared engine object: an intrusive reference count that
// deletes the object when the last Reference lets go of it.
// Counts are plain ints: references to one object stay on one thread at a time.
class Object
{
public:
    Object();
    virtual ~Object();

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() { ++m_refCount; }
    void release()
    {
        if (--m_refCount == 0)
            delete this;
    }
    int32_t getReferenceCount() const { return m_refCount; }

    // Live objects in the process.
    static int32_t getNumObjects() { return s_numObjects.load(); }

    static std::atomic<int32_t> s_numObjects;

private:
    int32_t m_refCount;
};
