/*
 * Wraps a recursive mutex whose enter, tryEnter and leave assert that create has run; create and
 * destroy only set and clear that flag, while the mutex lives as long as the object.
 */
#include "core/criticalsection.h"

#include "core/assert.h"

CriticalSection::CriticalSection() : m_initiated(false) {}

CriticalSection::~CriticalSection()
{
    if (m_initiated)
        destroy();
}

bool CriticalSection::create()
{
    QV_ASSERT(!m_initiated);
    if (m_initiated)
        return false;
    m_initiated = true;
    return true;
}

bool CriticalSection::destroy()
{
    if (!m_initiated)
        return false;
    m_initiated = false;
    return true;
}

void CriticalSection::enter()
{
    QV_ASSERT(m_initiated);
    m_section.lock();
}

bool CriticalSection::tryEnter()
{
    QV_ASSERT(m_initiated);
    return m_section.try_lock();
}

void CriticalSection::leave()
{
    QV_ASSERT(m_initiated);
    m_section.unlock();
}
