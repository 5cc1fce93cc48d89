#pragma once

#include "workitems/anchors.h"
#include "threadpool.h"

#include "core/reference.h"
#include "scenegraph/scene.h"
#include "shapeextrude.h"
#include "springsystem.h"

#include <vector>

// The per-frame simulation work of the parts, run by the thread pool. A part
// builds its chains once; every frame it queues them in onUpdate
// (queueWorkChain) and waits for them at the start of onDraw. While a chain
// is queued or running, the part must leave alone everything the chain's
// items write: their spring system with the key values of their anchors'
// channels 0 to 2 (and, for SpringSystemWorkItem, the anchor nodes'
// transforms), their extrusion's mapped vertices, their scene's nodes. Two
// chains of one frame must not write the same object; items that depend on
// each other go into one chain, in order. The items copy no references while
// they run, so no reference count changes off the main thread.

// Pins each anchor's first particle to its node (updated here, at the item's
// time), steps the spring system by the item's delta and writes the chains'
// particle positions into the keys of channels 0 to 2.
class SpringSystemWorkItem : public WorkItem
{
public:
    // The anchors belong to the part and must outlive the item.
    SpringSystemWorkItem(const Reference<SpringSystem>& springSystem, std::vector<SpringAnchor>* anchors);
    ~SpringSystemWorkItem() override;
    void run() override;

private:
    Reference<SpringSystem> m_springSystem;
    std::vector<SpringAnchor>* m_anchors;
};

// After an anchor's start time, pins its particles to its nodes' world
// positions as the last scene update left them (the nodes are not updated
// here); until then resets the chain to its rest shape. Then steps the spring
// system and writes the chains into the keys as SpringSystemWorkItem does.
class TentacleSystemWorkItem : public WorkItem
{
public:
    TentacleSystemWorkItem(const Reference<SpringSystem>& springSystem, std::vector<TentacleAnchor>* anchors);
    ~TentacleSystemWorkItem() override;
    void run() override;

private:
    Reference<SpringSystem> m_springSystem;
    std::vector<TentacleAnchor>* m_anchors;
};

// Rewrites a dynamic extrusion's mapped vertex buffer at the item's time.
class ShapeExtrudeWorkItem : public WorkItem
{
public:
    explicit ShapeExtrudeWorkItem(const Reference<ShapeExtrude>& shapeExtrude);
    ~ShapeExtrudeWorkItem() override;
    void run() override;

private:
    Reference<ShapeExtrude> m_shapeExtrude;
};

// Updates every node of a scene at the item's time.
class SceneWorkItem : public WorkItem
{
public:
    explicit SceneWorkItem(const Reference<Scene>& scene);
    ~SceneWorkItem() override;
    void run() override;

private:
    Reference<Scene> m_scene;
};

// Gives every item of the chain the time (beats) and delta (seconds) and
// queues the chain. Main thread.
void queueWorkChain(const Reference<WorkItem>& head, float time, float delta);
