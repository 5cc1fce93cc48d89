#pragma once

#include "math/vector3.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Builds LightWave scene files ("LWSC", version 5) from a description in code,
// in the subset the demo's scene loader reads. Key times are in seconds as in
// the file; the loader turns them into beats.

// Span types of a key (the shape of the span that ends at the key).
enum LightwaveSpanType
{
    LST_TCB = 0,
    LST_HERMITE = 1,
    LST_BEZIER = 2,
    LST_LINEAR = 3,
    LST_STEPPED = 4,
    LST_BEZIER2 = 5,
    LST_CATMULLROM = 6
};

// Behaviours before the first and after the last key.
enum LightwaveBehavior
{
    LB_RESET = 0,
    LB_CONSTANT = 1,
    LB_REPEAT = 2,
    LB_OSCILLATE = 3,
    LB_OFFSET_REPEAT = 4,
    LB_LINEAR = 5
};

struct LightwaveKey
{
    float value = 0.0f;
    float time = 0.0f; // seconds
    int spanType = LST_LINEAR;
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    // A 2D Bezier key's in- and out-handles: time offset (seconds), value
    // offset, time offset (seconds), value offset; it has no tension,
    // continuity or bias. Other keys' shape parameters otherwise.
    float params[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

struct LightwaveEnvelope
{
    std::vector<LightwaveKey> keys;
    int preBehavior = LB_CONSTANT;
    int postBehavior = LB_CONSTANT;

    // One key at time 0.
    static LightwaveEnvelope constant(float value);
    // Appends a key; returns *this for chaining.
    LightwaveEnvelope& key(float time, float value, int spanType = LST_LINEAR);
};

// Seconds of the file for a time in beats of a song at bpm beats per minute.
float lightwaveSecondsFromBeats(float beats, float bpm = 140.0f);

enum LightwaveItemKind
{
    LIK_CAMERA = 0,
    LIK_LIGHT = 1,
    LIK_OBJECT_LAYER = 2,
    LIK_NULL_OBJECT = 3,
    LIK_BONE = 4
};

// LightWave light types as the loader maps them.
enum LightwaveLightType
{
    LLT_DIRECTIONAL = 0,
    LLT_POINT = 1,
    LLT_SPOT = 2,
    LLT_LINEAR = 3,
    LLT_AREA = 4,
    LLT_PROJECTIVE = 5,
    LLT_PROJECTIVE_ALTERNATE = 6
};

// One item of a scene. Channels: 0..2 position x, y, z; 3..5 heading, pitch,
// bank in radians; 6..8 scale x, y, z. An item needs channels 0 to 5; with
// any scale channel it needs all nine.
struct LightwaveItem
{
    LightwaveItemKind kind = LIK_NULL_OBJECT;
    // Null object, light and bone name; for an object layer the object's
    // path ("Objects/ship.lwo"), of which the loader keeps the file name.
    // No white space.
    std::string name;
    int layer = 1;   // object layers: layer number, from 1
    int parent = -1; // index of the parent item in the scene, -1 for none
    int target = -1; // index of the target item, -1 for none
    std::vector<LightwaveEnvelope> channels;
    std::optional<Vector3<float>> pivot;
    std::optional<LightwaveEnvelope> dissolve; // object layers and null objects

    // Lights.
    Vector3<float> lightColor = Vector3<float>(1.0f, 1.0f, 1.0f);
    float lightIntensity = 1.0f;
    std::optional<LightwaveEnvelope> intensityEnvelope; // replaces lightIntensity
    int lightType = LLT_POINT;
    int falloffType = 0;
    float lightRange = 10.0f;
    float coneAngle = 30.0f; // degrees
    float edgeAngle = 5.0f;  // degrees
    int shadowType = 0;
    std::string projectionImage; // image path such as "Images/logo.png", empty for none

    // Bones.
    Vector3<float> boneRestPosition = Vector3<float>(0.0f, 0.0f, 0.0f);
    Vector3<float> boneRestDirection = Vector3<float>(0.0f, 0.0f, 0.0f); // degrees
    float boneRestLength = 1.0f;
    float boneStrength = 1.0f;
    float scaleBoneStrength = 1.0f;

    // Nine constant channels: position, rotation (radians), scale.
    void setStaticTransform(const Vector3<float>& position, const Vector3<float>& rotation,
                            const Vector3<float>& scale = Vector3<float>(1.0f, 1.0f, 1.0f));
};

struct LightwaveScene
{
    std::vector<LightwaveItem> items;
    float framesPerSecond = 30.0f;

    // Appends an item and returns its index.
    int add(const LightwaveItem& item);
};

// The item id written into the file for item index (hexadecimal in the
// file): object layers and null objects 1xxxxxxx, lights 2xxxxxxx, cameras
// 3xxxxxxx, bones 4xxxxxxx, numbered per family in scene order. 0 for an
// index outside the scene.
uint32_t getLightwaveItemId(const LightwaveScene& scene, int index);

// The scene as text. False, with the reason in error, when the description
// cannot be written so that the loader reads it back as described: an empty
// or blank-holding name, a name holding a keyword, channels 0 to 5 missing,
// an incomplete set of scale channels, an envelope without keys, a 2D Bezier
// key with tension, continuity or bias, a parent or
// target outside the scene, a layer below 1, or a line of 255 characters or more.
bool buildLightwaveSceneText(const LightwaveScene& scene, std::string& text, std::string& error);

// Writes the scene to path: gzip-compressed when path ends in ".lwz", plain
// text otherwise. False, with a message on stderr, when the description is
// refused or the file cannot be written.
bool writeLightwaveScene(const LightwaveScene& scene, const std::string& path);
