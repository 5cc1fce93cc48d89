// The touch-down strands: where the fighter's soles meet the ground on the
// beats of its walk, and step by step along two tracks, three curved strands
// grow from the point, each its own small extrusion rewritten by its own work
// item while its window lasts.
#include "preparetofight/preparetofight.h"

#include "internal/envelopeshapefunctor.h"
#include "internal/workitems.h"
#include "shapeextrude.h"

#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/gradientnoise.h"
#include "math/mathutil.h"
#include "math/randomgenerator.h"
#include "math/vector2.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

#include <cmath>

namespace
{
const float TWO_PI = 6.2831855f;
const float HALF_PI = 1.5707964f;
const float WINDOW = 8.0f;

void addRoundOutline(ShapeExtrude& extrude)
{
    extrude.beginShape();
    for (int i = 0; i < 8; ++i)
    {
        float theta = float(7 - i) / 7.0f * TWO_PI;
        Vector2<float> n(std::cos(theta) + std::sin(theta), std::cos(theta) - std::sin(theta));
        extrude.addPointToShape(n * 0.025f, n);
    }
    extrude.endShape();
}

// The strand's scale along it: up from 0.05 to 1.05 by a quarter, down to 0.25 at its end.
float strandScale(float u)
{
    return 0.05f + smoothstep(0.0f, 0.25f, u) - 0.8f * smoothstep(0.5f, 1.0f, u);
}

// Three strands from the touch-down's point. Fighter soles get long drooping
// strands; track points shorter ones that curl and waver.
void buildStrands(PrepareToFight::FighterTouchDown& touchDown, RandomGenerator& rng, bool track)
{
    Reference<ShapeExtrude> extrude(new ShapeExtrude());
    extrude->setTextureScale(1.0f, 4.0f);
    extrude->setCapTextureScale(1.0f, 1.0f);
    extrude->setSegments(track ? 24 : 16);
    addRoundOutline(*extrude);
    const Vector3<float>& p = touchDown.position;
    const float step = (touchDown.stop - touchDown.start) / 16.0f;
    const float a = 2.0f, b = track ? 0.25f : 1.0f;
    const int keys = track ? 16 : 24;
    for (int s = 0; s < 3; ++s)
    {
        Reference<Envelope> channels[ANCHOR_CHANNEL_COUNT];
        for (Reference<Envelope>& channel : channels)
            channel = new Envelope();
        Vector2<float> direction = track ? Vector2<float>(sign(p.x) * std::fabs(rng.nextFloat()), -1.0f)
                                         : Vector2<float>(2.0f * rng.nextFloat(), -1.0f);
        direction.normalize();
        float phi = degToRad(60.0f) + degToRad((track ? 20.0f : 10.0f) * rng.nextFloat());
        for (int n = 0; n < keys; ++n)
        {
            float u = float(n) / 7.0f;
            float beat = touchDown.start + u * step;
            float x = p.x + std::cos(phi) * a * u * direction.x;
            float y = p.y + std::sin(phi) * a * u - b * u * u;
            float z = p.z + std::cos(phi) * a * u * direction.y;
            if (track)
            {
                x += std::sin(HALF_PI * u) * u * u;
                z += std::cos(HALF_PI * u) * u * u;
                x += GradientNoise::noise2D(x, y) * u * 0.2f;
                z += GradientNoise::noise2D(z, y) * u * 0.2f;
            }
            channels[0]->addKey(EnvelopeKey::createTCB(x, beat, 0.0f, 0.0f, 0.0f));
            channels[1]->addKey(EnvelopeKey::createTCB(y, beat, 0.0f, 0.0f, 0.0f));
            channels[2]->addKey(EnvelopeKey::createTCB(z, beat, 0.0f, 0.0f, 0.0f));
            channels[6]->addKey(EnvelopeKey::createTCB(strandScale(u), beat, 0.0f, 0.0f, 0.0f));
        }
        if (s > 0)
            extrude->copyShape(0);
        extrude->attachExtrudeFunction(new EnvelopeShapeFunctor(channels, 1.0f), channels[0]->getStartTime(),
                                       channels[0]->getEndTime());
    }
    touchDown.extrude = extrude;
    touchDown.workItem = new ShapeExtrudeWorkItem(extrude);
}
}

void PrepareToFight::setupFighterTouchDowns(const Reference<Node>& fighterRoot,
                                            const std::vector<Reference<Node>>& meshNodes)
{
    m_touchDowns.clear();
    // The fighter's soles: the first leg on the odd beats of the table, the
    // second on the even ones, each posed at its beat.
    for (size_t i = 0; i < meshNodes.size(); ++i)
    {
        const Node* node = meshNodes[i].get();
        if (node == nullptr || fighterRoot == nullptr)
            continue;
        for (int j = (i % 2 == 0) ? 1 : 0; j < TOUCH_DOWN_BEAT_COUNT; j += 2)
        {
            float t = TOUCH_DOWN_BEATS[j];
            updateNodeTree(fighterRoot.get(), t);
            const Transform& transform = node->getTransform();
            Vector3<float> local = transform.m_pivot;
            local.y = -0.1f;
            FighterTouchDown touchDown;
            touchDown.position = transformPoint(transform.m_worldMatrix, local);
            touchDown.start = t;
            touchDown.stop = t + WINDOW;
            m_touchDowns.push_back(touchDown);
        }
    }
    const size_t fighterCount = m_touchDowns.size();
    // The two tracks climbing the slope, a step every four beats.
    for (int d = 164; d <= 232; d += 4)
    {
        float f = float(d - 164) / 68.0f;
        float y = lerp<float>(0.0f, 14.7f, f) - 0.2f;
        float z = lerp<float>(-21.0f, -4.2f, f);
        FighterTouchDown left, right;
        left.position = Vector3<float>(-2.0f, y, z);
        left.start = float(d);
        left.stop = float(d) + WINDOW;
        right.position = Vector3<float>(2.0f, y, z);
        right.start = float(d) + 4.0f;
        right.stop = float(d) + 4.0f + WINDOW;
        m_touchDowns.push_back(left);
        m_touchDowns.push_back(right);
    }
    RandomGenerator rng(0x12345678u);
    for (size_t i = 0; i < m_touchDowns.size(); ++i)
        buildStrands(m_touchDowns[i], rng, i >= fighterCount);
}
