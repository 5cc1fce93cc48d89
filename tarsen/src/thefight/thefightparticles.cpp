// The particle flow of the last part: attractors on the fighters and then on
// the floor balls, the update pass and the emission passes from the tubes
// and the floor ring, and the model that draws the live particles.
#include "thefight/thefight.h"

#include "particleflow/particleflow.h"

#include "core/assert.h"
#include "math/matrix4.h"
#include "rend/device.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/state.h"

#include <cmath>

namespace
{
// Time from which the particles are drawn to the floor balls instead of the fighters; the fighter
// model's controller ends at this same 524 and the ball material's controller starts there.
const float FLOOR_BALLS_FROM = 524.0f;
}

// Scans the schedule in order and takes the first entry whose time has strictly passed and which
// is not yet taken, marking it taken. Only one entry is taken per call, so two entries that fall
// due together are drawn on two successive frames. Returns -1 when none is due.
int TheFight::takeDueEmission(float time)
{
    for (size_t j = 0; j < m_emissionSchedule.size(); ++j)
    {
        std::pair<float, bool>& entry = m_emissionSchedule[j];
        if (entry.first < time && !entry.second)
        {
            entry.second = true;
            return int(j);
        }
    }
    return -1;
}

void TheFight::updateParticleFlow(Reference<Device>& device, float time, float delta)
{
    if (time < FLOOR_BALLS_FROM)
    {
        // Three body parts per fighter give the six spheres: fighter 1's part goes to slot 2i and
        // fighter 2's to slot 2i+1.
        const int boxes[3] = {7, 9, 11};
        for (int i = 0; i < 3; ++i)
        {
            int k = boxes[i];
            // A part index past any of the three lists is skipped, and its two slots keep whatever
            // they held before.
            if (size_t(k) >= m_fighterBoxCentres.size() || size_t(k) >= m_fighter1Nodes.size() ||
                size_t(k) >= m_fighter2Nodes.size())
                continue;
            Vector3<float> p = m_fighterBoxCentres[k];
            // Only the first two parts are lowered, by 0.4 in the part's own space before the
            // world transform.
            if (i < 2)
                p.y -= 0.4f;
            // 0.4 squared, 0.16, the same squared form the floor balls use below.
            float w = std::pow(0.4f, 2.0f);
            Vector3<float> a = transformPoint(m_fighter1Nodes[k]->getTransform().m_worldMatrix, p);
            Vector3<float> b = transformPoint(m_fighter2Nodes[k]->getTransform().m_worldMatrix, p);
            m_spheres[2 * i] = Vector4<float>(a.x, a.y, a.z, w);
            m_spheres[2 * i + 1] = Vector4<float>(b.x, b.y, b.z, w);
        }
        m_attractForce = m_fighterAttractForce;
        m_floorDamping = m_fighterFloorDamping;
    }
    else
    {
        QV_ASSERT(m_floorBalls.size() == 6);
        for (size_t i = 0; i < 6 && i < m_floorBalls.size(); ++i)
        {
            const Vector3<float>& c = m_floorBalls[i]->getTransform().m_worldPosition;
            // Each ball's centre is lowered by 0.25 and its fourth component is 0.65 squared,
            // 0.4225.
            m_spheres[i] = Vector4<float>(c.x, c.y - 0.25f, c.z, 0.65f * 0.65f);
        }
        m_attractForce = m_ballAttractForce;
        m_floorDamping = m_ballFloorDamping;
    }
    // Set before the null check: the update uniforms map this member, along with the spheres,
    // force and damping written above.
    m_deltaTime = delta;
    if (m_particleFlow == nullptr)
        return;

    m_particleFlow->updateParticleFlow(device, m_updateProgram, m_updateUniforms);
    int entry = takeDueEmission(time);
    m_particleFlow->beginGeometry(device, m_geometryProgram, m_geometryUniforms);
    if (entry >= 0 && m_scene != nullptr && m_stateSet != nullptr)
    {
        // Schedule entry j was built with the mask 1 << (j + 3), so entry 0, the room emitter,
        // gives 8 and a first tube entry gives 16.
        unsigned mask = 1u << (entry + 3);
        bool emitter = mask == 8u && m_emitter != nullptr;
        // The room emitter is kept disabled and is switched on only for its own emission draw.
        if (emitter)
            m_emitter->setEnabled(true);
        Reference<StateSet> states = m_stateSet;
        states->setDevice(device);
        states->reset();
        // With programs and samplers off, the override program is the one the scene's nodes are
        // drawn with; both are switched back on and the override cleared after the draw.
        device->setProgramsEnabled(false);
        device->setSamplersEnabled(false);
        states->setOverrideProgram(m_geometryProgram);
        Matrix4<float> identity;
        setIdentity(identity);
        m_scene->draw(identity, states, mask);
        device->setProgramsEnabled(true);
        device->setSamplersEnabled(true);
        states->setOverrideProgram(Reference<Program>());
        if (emitter)
            m_emitter->setEnabled(false);
    }
    // Called on every frame, whether or not an emission was drawn, to pair with beginGeometry.
    m_particleFlow->endGeometry();
}

ParticleFlowModel::ParticleFlowModel(const Reference<ParticleFlow>& flow) : m_particleFlow(flow) {}

ParticleFlowModel::~ParticleFlowModel()
{
    m_particleFlow = nullptr;
}

void ParticleFlowModel::onDraw(Reference<Device>& device, float /*time*/)
{
    if (m_particleFlow == nullptr)
        return;
    // With no live particles nothing is bound or drawn.
    unsigned count = m_particleFlow->getParticleCount();
    if (count == 0)
        return;
    device->setVertexArrayObject(m_particleFlow->getVertexArrayObject());
    device->drawArrays(PT_POINTS, 0, int(count));
    // The empty reference unbinds the particle buffers after the draw.
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}
