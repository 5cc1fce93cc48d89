/*
 * Reads and writes the engines' records. The tag-only records just check or write their tag; glow,
 * light streaks and radial blur read their vectors into a copy of themselves and assign it back
 * only when every field arrived, so a short record leaves the settings as they were.
 */
#include "effectsettings.h"

#include "core/streamhelpers.h"

// Vectors are read and written as single raw fields, so each must be exactly its packed floats; a
// light-streaks record is then 4 + 16 + 2 × 8 + 2 × 16 = 68 bytes, matching RECORD_SIZE.
static_assert(sizeof(Vector2<float>) == 8, "records store a Vector2<float> as two packed floats");
static_assert(sizeof(Vector4<float>) == 16, "records store a Vector4<float> as four packed floats");

namespace
{
bool writeTagOnly(std::ostream& stream, const char* tag)
{
    return static_cast<bool>(writeTag(stream, tag));
}

// One raw field; true when all of its bytes arrived.
template <typename T>
bool readField(std::istream& stream, T& value)
{
    return static_cast<bool>(readRaw(stream, value));
}
}

bool BlurSettings::read(std::istream& stream)
{
    return readTag(stream, TAG);
}

bool BlurSettings::write(std::ostream& stream) const
{
    return writeTagOnly(stream, TAG);
}

GlowSettings::GlowSettings() : color(0.5f, 0.5f, 0.5f, 0.5f) {}

bool GlowSettings::read(std::istream& stream)
{
    if (!readTag(stream, TAG))
        return false;
    GlowSettings copy(*this);
    if (!readField(stream, copy.color))
        return false;
    *this = copy;
    return true;
}

bool GlowSettings::write(std::ostream& stream) const
{
    writeTag(stream, TAG);
    writeRaw(stream, color);
    return static_cast<bool>(stream);
}

LightStreaksSettings::LightStreaksSettings() : color(0.5f, 0.5f, 0.5f, 2.0f)
{
    // The two streaks run along the diagonals, and both take the same falling tap weights, from
    // 0.25 down to 0.06.
    directions[0].set(1.0f, 1.0f);
    directions[1].set(-1.0f, 1.0f);
    weights[0].set(0.25f, 0.1875f, 0.125f, 0.06f);
    weights[1] = weights[0];
}

bool LightStreaksSettings::read(std::istream& stream)
{
    if (!readTag(stream, TAG))
        return false;
    LightStreaksSettings copy(*this);
    // The && chain stops at the first missing field, so the later fields of the copy keep their
    // old values, but the copy is then discarded.
    bool ok = readField(stream, copy.color) && readField(stream, copy.directions[0]) &&
              readField(stream, copy.directions[1]) && readField(stream, copy.weights[0]) &&
              readField(stream, copy.weights[1]);
    if (!ok)
        return false;
    *this = copy;
    return true;
}

bool LightStreaksSettings::write(std::ostream& stream) const
{
    writeTag(stream, TAG);
    writeRaw(stream, color);
    writeRaw(stream, directions[0]);
    writeRaw(stream, directions[1]);
    writeRaw(stream, weights[0]);
    writeRaw(stream, weights[1]);
    return static_cast<bool>(stream);
}

// By default the origin sits at the texture's centre, with rays starting at 0 and of length 1.
RadialBlurSettings::RadialBlurSettings() : color(0.5f, 0.5f, 0.5f, 2.0f), origin(0.5f, 0.5f), params(0.0f, 1.0f) {}

bool RadialBlurSettings::read(std::istream& stream)
{
    if (!readTag(stream, TAG))
        return false;
    RadialBlurSettings copy(*this);
    bool ok = readField(stream, copy.color) && readField(stream, copy.origin) && readField(stream, copy.params);
    if (!ok)
        return false;
    *this = copy;
    return true;
}

bool RadialBlurSettings::write(std::ostream& stream) const
{
    writeTag(stream, TAG);
    writeRaw(stream, color);
    writeRaw(stream, origin);
    writeRaw(stream, params);
    return static_cast<bool>(stream);
}

bool MotionBlurSettings::read(std::istream& stream)
{
    return readTag(stream, TAG);
}

bool MotionBlurSettings::write(std::ostream& stream) const
{
    return writeTagOnly(stream, TAG);
}

bool EdgeDetectionSettings::read(std::istream& stream)
{
    return readTag(stream, TAG);
}

bool EdgeDetectionSettings::write(std::ostream& stream) const
{
    return writeTagOnly(stream, TAG);
}

bool MLAASettings::read(std::istream& stream)
{
    return readTag(stream, TAG);
}

bool MLAASettings::write(std::ostream& stream) const
{
    return writeTagOnly(stream, TAG);
}
