/*
 * A recursive mutex as an Object: the owning thread may enter again, and must then leave as many
 * times.
 */
#pragma once

#include "core/object.h"

#include <mutex>

// The lock of the thread pool's queue.
class CriticalSection : public Object
{
public:
    CriticalSection();
    ~CriticalSection() override;

    bool create();
    bool destroy();
    void enter();
    bool tryEnter();
    void leave();

    bool isInitiated() const { return m_initiated; }

private:
    std::recursive_mutex m_section;
    bool m_initiated;
};
