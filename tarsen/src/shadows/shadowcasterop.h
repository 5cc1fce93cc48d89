#pragma once

#include "lightwavesceneloader.h"

#include "core/reference.h"
#include "rend/framebuffer.h"
#include "scenegraph/node.h"

#include <vector>

// Picks the shadow casters of a scene while it loads: spot and projective
// lights whose record asks for shadows, the first four in file order, get the
// shadow maps "spotlight_sm_01" to "spotlight_sm_04" (framebuffer and texture
// of that name). The lights and their framebuffers are collected for the
// part's shadow passes; entry i of one belongs to entry i of the other.
class ShadowCasterOp : public LightwaveSceneLoader::NodeOp
{
public:
    enum
    {
        MAX_SHADOW_CASTERS = 4
    };

    ShadowCasterOp(std::vector<Reference<Node>>* lights, std::vector<Reference<Framebuffer>>* framebuffers);
    ~ShadowCasterOp() override;

    void operator()(Reference<Node>& node, const LightwaveSceneLoader::Node& record) override;

    // False once a caster's shadow map was not registered: the light was left
    // without shadows, a log line names the map, and the part should give up
    // its set-up.
    bool isComplete() const { return m_complete; }

private:
    std::vector<Reference<Node>>* m_lights;
    std::vector<Reference<Framebuffer>>* m_framebuffers;
    int m_count;
    bool m_complete;
};
