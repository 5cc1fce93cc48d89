/*
 * Counts live Objects process-wide: each construction adds one and each destruction removes one.
 */
#include "core/object.h"

std::atomic<int32_t> Object::s_numObjects(0);

Object::Object() : m_refCount(0)
{
    ++s_numObjects;
}

Object::~Object()
{
    --s_numObjects;
}
