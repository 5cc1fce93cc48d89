#include "fighterwalk.h"

#include "../fighter/fightermesh.h"
#include "preparetofightlayout.h"

#include "scenegraph/transform.h"

#include <algorithm>
#include <cmath>

namespace fighterwalk
{
using namespace fightermesh;
using namespace preparetofightlayout;

namespace
{
const float PI = 3.14159265f;
// Stride (model units) between two touch-downs of the same sole; each step
// moves the body half of it.
const float STRIDE = 0.9f;
const float LEG = HIP_JOINT_HEIGHT;
const float DROP = 26.0f;
const float ARRIVAL_START = 132.0f;

float smooth(float t)
{
    t = std::min(1.0f, std::max(0.0f, t));
    return t * t * (3.0f - 2.0f * t);
}

// Forward place of touch-down k (model units along the walk).
float footPlace(int k)
{
    return float(k) * STRIDE * 0.5f;
}

// Forward place of the body at a beat: between touch-downs it moves evenly
// from half a step behind the sole that just landed to half a step ahead.
float bodyPlace(float beat)
{
    const float* beats = TOUCH_DOWN_BEATS;
    if (beat <= beats[0])
        return footPlace(0) - STRIDE * 0.25f;
    for (int k = 0; k + 1 < TOUCH_DOWN_COUNT; ++k)
        if (beat < beats[k + 1])
        {
            float u = (beat - beats[k]) / (beats[k + 1] - beats[k]);
            return footPlace(k) - STRIDE * 0.25f + u * STRIDE * 0.5f;
        }
    return footPlace(TOUCH_DOWN_COUNT - 1) - STRIDE * 0.25f;
}

// The latest touch-down at or before the beat, -1 before the first.
int lastTouchDown(float beat)
{
    int k = -1;
    for (int i = 0; i < TOUCH_DOWN_COUNT; ++i)
        if (TOUCH_DOWN_BEATS[i] <= beat)
            k = i;
    return k;
}

// Leg angle from the vertical (positive: the sole ahead of the hip) of a
// straight leg from a hip at forward place b to a sole at place f.
float legAngle(float f, float b)
{
    return std::asin(std::max(-0.95f, std::min(0.95f, (f - b) / LEG)));
}

// One leg's thigh and knee angles (forward swing positive, knee bend
// positive) at a beat; side 0 the right leg (even touch-downs), 1 the left.
void legPose(float beat, int side, float& swing, float& knee)
{
    const float* beats = TOUCH_DOWN_BEATS;
    float b = bodyPlace(beat);
    int k = lastTouchDown(beat);
    // This leg's last touch-down at or before the beat, and its next one.
    int own = k;
    while (own >= 0 && (own % 2) != side)
        --own;
    int next = own < 0 ? side : own + 2;
    bool planted = own >= 0 && (k == own || own == TOUCH_DOWN_COUNT - 1 || own == TOUCH_DOWN_COUNT - 2);
    if (planted || next >= TOUCH_DOWN_COUNT)
    {
        swing = legAngle(footPlace(own < 0 ? 0 : own), b);
        knee = 0.0f;
        return;
    }
    // In the air: from the lift (the other sole's touch-down, or the start
    // of the descent) to this sole's next touch-down.
    float liftBeat = own < 0 ? (next == 0 ? ARRIVAL_START : beats[0]) : beats[own + 1];
    float liftSwing, liftKnee;
    if (own < 0)
    {
        liftSwing = next == 0 ? 0.15f : -0.3f;
        liftKnee = next == 0 ? 0.3f : 0.7f;
        if (next == 1 && beat < beats[0])
        {
            // Hanging back while the fighter comes down.
            swing = liftSwing;
            knee = liftKnee;
            return;
        }
        if (next == 1)
            liftBeat = beats[0];
    }
    else
    {
        liftSwing = legAngle(footPlace(own), bodyPlace(liftBeat));
        liftKnee = 0.0f;
    }
    float landBeat = beats[next];
    float landSwing = legAngle(footPlace(next), bodyPlace(landBeat));
    float u = (beat - liftBeat) / std::max(0.01f, landBeat - liftBeat);
    u = std::min(1.0f, std::max(0.0f, u));
    swing = liftSwing + (landSwing - liftSwing) * smooth(u);
    knee = liftKnee * (1.0f - u) + 1.1f * std::sin(PI * u) * (next == 0 ? 0.3f : 1.0f);
}

// Height of the hip joints above the ground: the planted leg's reach, or
// the descent before the first touch-down.
float hipHeight(float beat)
{
    const float* beats = TOUCH_DOWN_BEATS;
    if (beat < beats[0])
    {
        float e = (beat - ARRIVAL_START) / (beats[0] - ARRIVAL_START);
        e = std::min(1.0f, std::max(0.0f, e));
        float landed = LEG * std::cos(legAngle(footPlace(0), bodyPlace(beats[0])));
        return landed + DROP * (1.0f - e) * (1.0f - e);
    }
    int k = lastTouchDown(beat);
    float b = bodyPlace(beat);
    // The sole that landed last carries the body until the next lands; after
    // the last one both stand and the higher reach is the lower of the two.
    float height = LEG * std::cos(legAngle(footPlace(k), b));
    if (k == TOUCH_DOWN_COUNT - 1)
        height = std::min(height, LEG * std::cos(legAngle(footPlace(k - 1), b)));
    return height;
}

Transform partTransform(const FighterPose& pose, int layer)
{
    Transform transform;
    V3 joint = partJoint(layer);
    const V3& angles = pose.partAngles[layer];
    transform.m_flags = TF_TRANSLATION | TF_ROTATION | TF_PIVOT;
    transform.m_translation = joint;
    transform.m_pivot = joint;
    transform.m_rotation = V3(-angles.x, -angles.y, -angles.z);
    transform.updateLocalMatrix();
    return transform;
}

Transform rootTransform(const FighterPose& pose)
{
    Transform transform;
    transform.m_flags = TF_TRANSLATION | TF_ROTATION | TF_SCALE;
    transform.m_translation = pose.rootPosition;
    transform.m_rotation = V3(-pose.rootHeading, 0.0f, 0.0f);
    transform.m_scale = V3(FIGHTER_SCALE, FIGHTER_SCALE, FIGHTER_SCALE);
    transform.updateLocalMatrix();
    return transform;
}
}

int parentLayer(int layer)
{
    switch (layer)
    {
    case FL_HIP:
        return 0;
    case FL_TORSO:
    case FL_LEFT_THIGH:
    case FL_RIGHT_THIGH:
        return FL_HIP;
    case FL_LEFT_SHIN:
        return FL_LEFT_THIGH;
    case FL_RIGHT_SHIN:
        return FL_RIGHT_THIGH;
    case FL_LEFT_FOREARM:
        return FL_LEFT_UPPER_ARM;
    case FL_RIGHT_FOREARM:
        return FL_RIGHT_UPPER_ARM;
    default:
        return FL_TORSO; // upper arms, crest, back unit
    }
}

FighterPose fighterPose(float beat)
{
    FighterPose pose;
    for (V3& angles : pose.partAngles)
        angles = V3(0.0f, 0.0f, 0.0f);
    // Facing -z in the world: the mesh's front (+z) turned half round.
    pose.rootHeading = PI;
    float forward = bodyPlace(beat) * FIGHTER_SCALE;
    float lift = (hipHeight(beat) - HIP_JOINT_HEIGHT) * FIGHTER_SCALE;
    pose.rootPosition = FIGHTER_LANDING + V3(0.0f, lift, -forward);

    // Legs: a forward swing is a negative pitch (pitch turns a hanging leg backwards).
    float swing, knee;
    legPose(beat, 0, swing, knee);
    pose.partAngles[FL_RIGHT_THIGH].y = -swing - knee * 0.5f;
    pose.partAngles[FL_RIGHT_SHIN].y = knee;
    legPose(beat, 1, swing, knee);
    pose.partAngles[FL_LEFT_THIGH].y = -swing - knee * 0.5f;
    pose.partAngles[FL_LEFT_SHIN].y = knee;

    // The body leans into the walk and the wing arms rock with the steps;
    // from 226 the arms swing forwards and the guns level for the blasters.
    float walking = smooth((beat - 155.0f) / 4.0f) * (1.0f - smooth((beat - 223.0f) / 3.0f));
    float rock = std::sin(PI * bodyPlace(beat) / (STRIDE * 0.5f));
    pose.partAngles[FL_TORSO].y = 0.06f * walking + 0.02f * rock * walking;
    pose.partAngles[FL_TORSO].z = 0.03f * rock * walking;
    float aim = smooth((beat - 224.0f) / 4.0f);
    float hang = 1.0f - smooth((beat - 150.0f) / 6.0f);
    pose.partAngles[FL_LEFT_UPPER_ARM] = V3(1.05f * aim, 0.0f, -0.35f * hang + 0.08f * rock * walking);
    pose.partAngles[FL_RIGHT_UPPER_ARM] = V3(-1.05f * aim, 0.0f, 0.35f * hang + 0.08f * rock * walking);
    pose.partAngles[FL_LEFT_FOREARM] = V3(0.45f * aim, 0.0f, 0.0f);
    pose.partAngles[FL_RIGHT_FOREARM] = V3(-0.45f * aim, 0.0f, 0.0f);
    return pose;
}

Matrix4<float> partWorldMatrix(const FighterPose& pose, int layer)
{
    Matrix4<float> world = rootTransform(pose).m_localMatrix;
    // The chain from the root down to the part.
    int chain[6];
    int depth = 0;
    for (int l = layer; l != 0 && depth < 6; l = parentLayer(l))
        chain[depth++] = l;
    for (int i = depth - 1; i >= 0; --i)
        world = world * partTransform(pose, chain[i]).m_localMatrix;
    return world;
}

V3 soleContact(const FighterPose& pose, int shinLayer)
{
    V3 local = partJoint(shinLayer);
    local.y = -0.1f;
    return transformPoint(partWorldMatrix(pose, shinLayer), local);
}

V3 muzzle(const FighterPose& pose, int forearmLayer)
{
    const PartBox& box = partBox(forearmLayer);
    float side = box.centre.x < 0.0f ? -1.0f : 1.0f;
    V3 local = box.centre + V3(side * box.halfExtents.x, 0.0f, 0.0f);
    return transformPoint(partWorldMatrix(pose, forearmLayer), local);
}
}
