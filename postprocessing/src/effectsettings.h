#pragma once

#include "math/vector2.h"
#include "math/vector4.h"

#include <istream>
#include <ostream>

// The stored settings of the effect engines, one record each in a part's
// parameter file: a four-character tag, then the fields as raw little-endian
// floats, back to back. The records need no OpenGL, so a whole settings block
// can be read into copies and handed to the engines only once all of it is good.
//
// read() takes the record into a copy: only when the tag matches and every
// field arrived is the copy kept and true returned; otherwise the settings stay
// as they were (the bytes that were read are consumed either way).
// write() writes the tag and the fields; false when the stream fails.

// Separable depth-of-field blur: the bare tag.
struct BlurSettings
{
    static constexpr const char* TAG = "BLUR";
    static constexpr int RECORD_SIZE = 4;

    bool read(std::istream& stream);
    bool write(std::ostream& stream) const;
};

// Glow: the bright-pass colour ("color" of the first draw).
struct GlowSettings
{
    static constexpr const char* TAG = "GLOW";
    static constexpr int RECORD_SIZE = 20;

    GlowSettings();
    bool read(std::istream& stream);
    bool write(std::ostream& stream) const;

    Vector4<float> color;
};

// Light streaks: the bright-pass colour, then the two streak directions and
// their four tap weights.
struct LightStreaksSettings
{
    static constexpr const char* TAG = "LSTK";
    static constexpr int RECORD_SIZE = 68;

    LightStreaksSettings();
    bool read(std::istream& stream);
    bool write(std::ostream& stream) const;

    Vector4<float> color;
    Vector2<float> directions[2];
    Vector4<float> weights[2];
};

// Radial blur: the bright-pass colour, the origin in texture coordinates
// and the two blur parameters (start and length of the rays).
struct RadialBlurSettings
{
    static constexpr const char* TAG = "RADB";
    static constexpr int RECORD_SIZE = 36;

    RadialBlurSettings();
    bool read(std::istream& stream);
    bool write(std::ostream& stream) const;

    Vector4<float> color;
    Vector2<float> origin;
    Vector2<float> params;
};

// Motion blur: the bare tag (the matrices come from the camera each frame).
struct MotionBlurSettings
{
    static constexpr const char* TAG = "MOTB";
    static constexpr int RECORD_SIZE = 4;

    bool read(std::istream& stream);
    bool write(std::ostream& stream) const;
};

// Edge detection: the bare tag (the camera range comes from the camera).
struct EdgeDetectionSettings
{
    static constexpr const char* TAG = "EDGE";
    static constexpr int RECORD_SIZE = 4;

    bool read(std::istream& stream);
    bool write(std::ostream& stream) const;
};

// Morphological anti-aliasing: the bare tag.
struct MLAASettings
{
    static constexpr const char* TAG = "MLAA";
    static constexpr int RECORD_SIZE = 4;

    bool read(std::istream& stream);
    bool write(std::ostream& stream) const;
};
