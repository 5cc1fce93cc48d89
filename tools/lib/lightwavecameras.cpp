/*
 * Builds scene items: it turns a direction into angles, unwraps headings, keys camera items with
 * TCB spans at beat times, and makes plain light items. addCameraKey carries the previous heading
 * through its reference argument. Keys therefore need to be added in time order, starting from a
 * heading of 0.
 */
#include "lightwavecameras.h"

#include <cmath>

namespace
{
const float PI = 3.14159265f;
}

Vector3<float> lookAngles(Vector3<float> direction)
{
    direction.normalize();
    float pitch = std::asin(direction.y);
    // Heading is the angle about the vertical axis measured from +z, and pitch comes from the
    // vertical component; both are negated before they are returned.
    float heading = std::atan2(-direction.x, direction.z);
    return Vector3<float>(-heading, -pitch, 0.0f);
}

float unwrapAngle(float angle, float previous)
{
    // For example, an angle of 3.0 after a previous -3.0 differs by 6.0, which is more than pi. It
    // becomes 3.0 - 6.283 = -3.283, only 0.283 away.
    while (angle - previous > PI)
        angle -= 2.0f * PI;
    while (angle - previous < -PI)
        angle += 2.0f * PI;
    return angle;
}

LightwaveItem makeCameraItem(const char* name)
{
    LightwaveItem item;
    item.kind = LIK_CAMERA;
    item.name = name;
    item.channels.resize(9);
    // Channels 0 to 5 stay empty for addCameraKey to key, and channels 6 to 8 are held at 1.
    for (int c = 6; c < 9; ++c)
        item.channels[c] = LightwaveEnvelope::constant(1.0f);
    return item;
}

void addCameraKey(LightwaveItem& camera, float beat, const Vector3<float>& eye, const Vector3<float>& target,
                  float& heading)
{
    Vector3<float> angles = lookAngles(target - eye);
    heading = unwrapAngle(angles.x, heading);
    // The channel order is position x, y and z, then heading, pitch and a roll of 0.
    float values[6] = {eye.x, eye.y, eye.z, heading, angles.y, 0.0f};
    float seconds = lightwaveSecondsFromBeats(beat);
    for (int c = 0; c < 6; ++c)
        camera.channels[c].key(seconds, values[c], LST_TCB);
}

LightwaveItem makeLinearCamera(const char* name, const LinearCameraMove& move)
{
    LightwaveItem item = makeCameraItem(name);
    float heading = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        // Keys go at f = 0, 0.5 and 1 (start, midpoint and stop), with eye and target interpolated
        // to each.
        float f = float(k) * 0.5f;
        float t = move.start + (move.stop - move.start) * f;
        addCameraKey(item, t, lerp(move.eyeFrom, move.eyeTo, f), lerp(move.targetFrom, move.targetTo, f), heading);
    }
    return item;
}

LightwaveItem makeLightItem(const char* name, int type, const Vector3<float>& colour, float intensity, float range)
{
    LightwaveItem item;
    item.kind = LIK_LIGHT;
    item.name = name;
    item.lightType = type;
    item.lightColor = colour;
    item.lightIntensity = intensity;
    item.lightRange = range;
    return item;
}
