#pragma once

// Type code of a scene node, fixed at construction. The draw walk recognises
// state nodes by the exact code NT_STATE and drawables by the NT_DRAWABLE bit;
// light codes are NT_LIGHT_BIT plus the light type 0..7.
typedef int NodeType;

enum
{
    NT_GROUP = 0x101,
    NT_STATE = 0x103,
    NT_BONE = 0x104,
    NT_CAMERA = 0x200,
    NT_DRAWABLE = 0x400,
    NT_DIRECTIONALLIGHT = 0x800,
    NT_POINTLIGHT = 0x801,
    NT_SPOTLIGHT = 0x802,
    NT_AREALIGHT = 0x803,
    NT_LINEARLIGHT = 0x804,
    NT_CUBELIGHT = 0x805,
    NT_AMBIENTLIGHT = 0x806,
    NT_PROJECTIVELIGHT = 0x807
};

// Bit shared by every light code.
const int NT_LIGHT_BIT = 0x800;
// Number of light types; a light's type is its code & 0xff.
const int MAX_LIGHT_TYPES = 8;

inline bool isLightType(NodeType type) { return (type & NT_LIGHT_BIT) != 0; }
inline int getLightType(NodeType type) { return type & 0xff; }
inline bool isDrawableType(NodeType type) { return (type & NT_DRAWABLE) != 0; }
