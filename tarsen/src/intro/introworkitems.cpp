/*
 * Wraps the intro's per-frame jobs for the thread pool: one advances the scene to the item's time,
 * and the other rewrites a swept mesh, but only while its buffer is mapped.
 */
#include "introworkitems.h"

#include "shapeextrude.h"

#include "scenegraph/scene.h"

IntroSceneWorkItem::IntroSceneWorkItem(const Reference<Scene>& scene) : m_scene(scene)
{
}

IntroSceneWorkItem::~IntroSceneWorkItem()
{
}

void IntroSceneWorkItem::run()
{
    if (m_scene != nullptr)
        m_scene->update(m_time);
}

IntroExtrudeWorkItem::IntroExtrudeWorkItem(const Reference<ShapeExtrude>& extrude) : m_extrude(extrude)
{
}

IntroExtrudeWorkItem::~IntroExtrudeWorkItem()
{
}

void IntroExtrudeWorkItem::run()
{
    if (m_extrude != nullptr && m_extrude->isMapped())
        m_extrude->update(m_time);
}
