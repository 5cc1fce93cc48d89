#pragma once

#include "internal/anchors.h"
#include "threadpool.h"

#include "core/reference.h"
#include "math/vector3.h"
#include "springsystem.h"

#include <vector>

// Steps the tentacle chains of a spring system from pins the main thread
// took for it: before queueing, the main thread copies each anchor node's
// world position into the pin list (takePins); the item pins each anchor's
// first particle there, steps the system by its delta and writes the chains'
// particle positions into the keys of channels 0 to 2. It reads no scene
// node, so the main thread may update the scene while it runs.
class PinnedSpringWorkItem : public WorkItem
{
public:
    // The anchors and the pin list belong to the caller and must outlive the item.
    PinnedSpringWorkItem(const Reference<SpringSystem>& springSystem, const std::vector<SpringAnchor>* anchors,
                         const std::vector<Vector3<float>>* pins);
    ~PinnedSpringWorkItem() override;
    void run() override;

    // Main thread, before the item is queued: pin i = world position of anchor
    // i's node as the last scene update left it (the origin for an anchor
    // without a node). The list is sized to the anchors.
    static void takePins(const std::vector<SpringAnchor>& anchors, std::vector<Vector3<float>>& pins);

private:
    Reference<SpringSystem> m_springSystem;
    const std::vector<SpringAnchor>* m_anchors;
    const std::vector<Vector3<float>>* m_pins;
};
