// Falling debris for the last part: eight pieces of the "debris" mesh thrown
// up from a point, each keyed frame by frame until it reaches the floor.
#include "thefight/thefight.h"
#include "partsetup/scenenodes.h"

#include "envelopecontrollers.h"

#include "core/logger.h"
#include "math/envelope.h"
#include "math/envelopekey.h"
#include "math/randomgenerator.h"
#include "rend/mesh.h"
#include "scenegraph/node.h"

namespace
{
const int DEBRIS_PIECES = 8;
const float DEBRIS_STEP = 1.0f / 30.0f;
const float DEBRIS_DELAY = 0.125f;
// A piece thrown from up to about 147 units above the floor lands within
// this many keys (546 beats). The cap keeps an origin far out of the room, or
// one so far up that a step no longer moves it, from keying without end.
const int DEBRIS_MAX_KEYS = 16384;

void addKey(const Reference<Envelope>& envelope, float value, float time)
{
    envelope->addKey(EnvelopeKey::createTCB(value, time, 0.0f, 0.0f, 0.0f));
}

Vector3<float> nextVector(RandomGenerator& rng, float scale)
{
    float x = rng.nextFloat();
    float y = rng.nextFloat();
    float z = rng.nextFloat();
    return Vector3<float>(x, y, z) * scale;
}
}

void TheFight::createDebris(std::vector<Reference<Node>>& out, const Vector3<float>& origin, float time)
{
    Reference<Mesh> mesh = findPartMesh("debris", 1, "TheFight::createDebris()");
    if (!mesh)
        return;
    const float dt2 = DEBRIS_STEP * DEBRIS_STEP;
    RandomGenerator rng(1);
    for (int i = 0; i < DEBRIS_PIECES; ++i)
    {
        Vector3<float> p = origin + nextVector(rng, 0.1f);
        float vx = rng.nextFloat();
        float vz = rng.nextFloat();
        Vector3<float> v(0.5f * vx, 1.0f, 0.5f * vz);
        Reference<Node> piece = createSubModelNode(mesh, rng.nextInt() % mesh->getIndexBinCount());

        Reference<Envelope> channels[6];
        for (Reference<Envelope>& channel : channels)
            channel = new Envelope();
        float t = time + DEBRIS_DELAY;
        int keys = 0;
        do
        {
            addKey(channels[0], p.x, t);
            addKey(channels[1], p.y, t);
            addKey(channels[2], p.z, t);
            p += v * dt2;
            v += Vector3<float>(0.0f, -1.0f, 0.0f) * dt2;
            t += DEBRIS_STEP;
            ++keys;
        } while (p.y > 0.0f && keys < DEBRIS_MAX_KEYS);
        if (p.y > 0.0f)
            Logger::getInstance()->logf("TheFight::createDebris() piece %d is still above the floor after %d keys; it "
                                        "stops there",
                                        i, keys);

        Vector3<float> r = nextVector(rng, 0.1f);
        addKey(channels[3], r.x, time);
        addKey(channels[4], r.y, time);
        addKey(channels[5], r.z, time);
        r += nextVector(rng, 0.1f);
        addKey(channels[3], r.x, t);
        addKey(channels[4], r.y, t);
        addKey(channels[5], r.z, t);

        piece->addController(new PositionRotationController(channels));
        piece->getTransform().m_scale = Vector3<float>(1.0f, 1.0f, 1.0f);
        piece->getTransform().m_flags = TF_TRANSLATION | TF_ROTATION | TF_SCALE | TF_ANIMATED;
        piece->addController(new StartStopController(time, t));
        out.push_back(piece);
    }
}
