/*
 * Turns a LightwaveScene into the text of a version 5 scene file and writes it, compressed or
 * plain. buildLightwaveSceneText hands the scene to SceneTextBuilder. Its build method first
 * checks every item and the frame rate, then writes the header and each item in scene order. Each
 * item-list line goes through line(), which asks findLightwaveKeyword which keyword the line
 * carries and refuses it unless that is the expected one; block contents go through blockLine. All
 * output passes append, which enforces the line length, and the first failure's message is kept
 * while the text is emptied.
 */
#include "lightwavescenewriter.h"

#include "filewriter.h"
#include "lightwavekeywords.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// The loader reads lines into a 256-byte buffer.
const size_t MAX_LINE_LENGTH = 254;

// Holds references to the caller's scene, text and error strings for a single build. m_ok turns
// false at the first failure and stays false. Later calls may still append text, but build then
// empties it and returns false.
class SceneTextBuilder
{
public:
    SceneTextBuilder(const LightwaveScene& scene, std::string& text, std::string& error)
        : m_scene(scene), m_text(text), m_error(error), m_ok(true)
    {
    }

    // Returns true with the whole file in m_text, or false with m_text empty and the first error
    // in m_error.
    bool build();

private:
    // A line of the item list: the loader must find exactly the expected
    // keyword in it (LK_NONE for lines it is meant to skip).
    void line(int expected, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // A line inside a block, read by the block's own reader.
    void blockLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void append(const char* text);
    void fail(const std::string& message);

    void writeItem(int index);
    void writeChannels(const LightwaveItem& item);
    void writeEnvelope(const LightwaveEnvelope& envelope);
    void writeLinks(const LightwaveItem& item);
    void writeLight(const LightwaveItem& item);

    bool checkName(const std::string& name, const char* what);
    bool checkItem(int index);
    std::string itemLabel(int index) const;
    float lastKeyTime() const;

    const LightwaveScene& m_scene;
    std::string& m_text;
    std::string& m_error;
    bool m_ok;
};

// Names an item for messages: index 2, kind LIK_OBJECT_LAYER and name Objects/ship.lwo give item 2
// (object layer "Objects/ship.lwo"). The range check is needed because checkItem builds the label
// before it has checked the kind.
std::string SceneTextBuilder::itemLabel(int index) const
{
    static const char* const KINDS[] = {"camera", "light", "object layer", "null object", "bone"};
    const LightwaveItem& item = m_scene.items[index];
    std::string kind = (item.kind >= 0 && item.kind <= LIK_BONE) ? KINDS[item.kind] : "item";
    return "item " + std::to_string(index) + " (" + kind + " \"" + item.name + "\")";
}

// Only the first message is stored, so the error names the first problem met; m_ok is cleared
// either way.
void SceneTextBuilder::fail(const std::string& message)
{
    if (m_ok)
        m_error = message;
    m_ok = false;
}

void SceneTextBuilder::append(const char* text)
{
    // 254 characters plus the newline and the loader's terminator fill its 256-byte buffer. A
    // refused line is not appended, and the message quotes its first 40 characters.
    if (std::strlen(text) > MAX_LINE_LENGTH)
    {
        fail(std::string("line too long for the loader: ") + std::string(text, 40) + "...");
        return;
    }
    m_text += text;
    m_text += '\n';
}

void SceneTextBuilder::line(int expected, const char* format, ...)
{
    // A result longer than the buffer is cut to 1023 characters by vsnprintf, which append still
    // refuses as too long.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // Checks the line the way the loader scans it. A line meant to carry no keyword must not match
    // one by accident, for example through a name, and a keyword line must match its own keyword
    // and not another.
    int found = findLightwaveKeyword(buffer, true, nullptr);
    if (found != expected)
    {
        fail(std::string("the loader would read the line \"") + buffer + "\" as " +
             (found == LK_NONE ? std::string("nothing") : std::string("\"") + getLightwaveKeyword(found) + "\""));
        return;
    }
    append(buffer);
}

// Block contents are parsed by the block's reader, so only the length limit applies here.
void SceneTextBuilder::blockLine(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    append(buffer);
}

// Each byte must be printable ASCII other than space, double quote or a brace, because names are
// written unquoted at the end of item lines and braces open and close blocks. For example, "Main
// Light" fails on its space.
bool SceneTextBuilder::checkName(const std::string& name, const char* what)
{
    if (name.empty())
    {
        fail(std::string("empty ") + what);
        return false;
    }
    for (char c : name)
    {
        unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ' || u >= 0x7f || c == '"' || c == '{' || c == '}')
        {
            fail(std::string(what) + " \"" + name + "\" holds a blank, a control character, a quote or a brace");
            return false;
        }
    }
    return true;
}

// Runs for every item before any text is written, so a bad item fails the build with no output.
// Accepting only -1 or another valid index for parent and target keeps getLightwaveItemId in
// writeLinks from returning 0.
bool SceneTextBuilder::checkItem(int index)
{
    const LightwaveItem& item = m_scene.items[index];
    std::string label = itemLabel(index);
    if (item.kind < LIK_CAMERA || item.kind > LIK_BONE)
    {
        fail(label + ": unknown kind");
        return false;
    }
    // Cameras may stay unnamed because writeItem then omits CameraName; every other kind needs a
    // valid name.
    if (item.kind != LIK_CAMERA && !checkName(item.name, "name"))
        return false;
    if (item.kind == LIK_CAMERA && !item.name.empty() && !checkName(item.name, "name"))
        return false;
    // Six or nine, nothing between: any scale channel requires all three.
    if (item.channels.size() != 6 && item.channels.size() != 9)
    {
        fail(label + ": needs channels 0 to 5 (position and rotation), or all nine with scale; it has " +
             std::to_string(item.channels.size()));
        return false;
    }
    int itemCount = static_cast<int>(m_scene.items.size());
    if (item.parent < -1 || item.parent >= itemCount || item.parent == index)
    {
        fail(label + ": parent " + std::to_string(item.parent) + " is not another item of the scene");
        return false;
    }
    if (item.target < -1 || item.target >= itemCount || item.target == index)
    {
        fail(label + ": target " + std::to_string(item.target) + " is not another item of the scene");
        return false;
    }
    if (item.kind == LIK_OBJECT_LAYER && item.layer < 1)
    {
        fail(label + ": layer numbers count from 1");
        return false;
    }
    if (item.kind == LIK_LIGHT && !item.projectionImage.empty())
    {
        if (!checkName(item.projectionImage, "projection image"))
            return false;
        // The part after the last slash must contain a dot and not start with one:
        // "Images/logo.png" passes, while "Images/logo" and "Images/.png" fail.
        size_t slash = item.projectionImage.find_last_of('/');
        std::string file = slash == std::string::npos ? item.projectionImage : item.projectionImage.substr(slash + 1);
        if (file.find('.') == std::string::npos || file[0] == '.')
        {
            fail(label + ": projection image \"" + item.projectionImage + "\" needs a file name with an extension");
            return false;
        }
        if (item.lightType != LLT_PROJECTIVE)
        {
            fail(label + ": a light with a projection image is read as type 5");
            return false;
        }
    }
    return true;
}

// Writes the begin keyword, the key count, one line per key, the behaviours line and a closing
// brace. The checks run inline, so a failure can leave a partly written block, which build
// discards with the rest of the text.
void SceneTextBuilder::writeEnvelope(const LightwaveEnvelope& envelope)
{
    if (envelope.keys.empty())
    {
        fail("an envelope needs at least one key");
        return;
    }
    if (envelope.preBehavior < LB_RESET || envelope.preBehavior > LB_LINEAR || envelope.postBehavior < LB_RESET ||
        envelope.postBehavior > LB_LINEAR)
    {
        fail("envelope behaviours are 0 to 5");
        return;
    }
    blockLine("%s", LIGHTWAVE_ENVELOPE_BEGIN);
    blockLine("  %d", static_cast<int>(envelope.keys.size()));
    for (const LightwaveKey& key : envelope.keys)
    {
        if (key.spanType < LST_TCB || key.spanType > LST_CATMULLROM)
        {
            fail("key span types are 0 to 6");
            return;
        }
        // 2D Bezier keys put the four handle values where other keys put tension, continuity and
        // bias, and pad with three zeros. Every key line therefore carries ten numbers after the
        // keyword.
        if (key.spanType == LST_BEZIER2)
        {
            // The handles come first, as LightWave writes them.
            if (key.tension != 0.0f || key.continuity != 0.0f || key.bias != 0.0f)
            {
                fail("2D Bezier keys have no tension, continuity or bias");
                return;
            }
            blockLine("  %s%.9g %.9g %d %.9g %.9g %.9g %.9g 0 0 0", LIGHTWAVE_ENVELOPE_KEY, key.value, key.time,
                      key.spanType, key.params[0], key.params[1], key.params[2], key.params[3]);
            continue;
        }
        // %.9g prints enough significant digits for a float to read back unchanged.
        blockLine("  %s%.9g %.9g %d %.9g %.9g %.9g %.9g %.9g %.9g %.9g", LIGHTWAVE_ENVELOPE_KEY, key.value, key.time,
                  key.spanType, key.tension, key.continuity, key.bias, key.params[0], key.params[1], key.params[2],
                  key.params[3]);
    }
    blockLine("  %s%d %d", LIGHTWAVE_ENVELOPE_BEHAVIORS, envelope.preBehavior, envelope.postBehavior);
    blockLine("}");
}

// Channels are numbered from 0 in vector order, and each Channel line comes right before its
// envelope.
void SceneTextBuilder::writeChannels(const LightwaveItem& item)
{
    line(LK_NUM_CHANNELS, "NumChannels %d", static_cast<int>(item.channels.size()));
    for (size_t i = 0; i < item.channels.size(); ++i)
    {
        line(LK_CHANNEL, "Channel %d", static_cast<int>(i));
        writeEnvelope(item.channels[i]);
    }
}

// Links are written as item ids, not indices; ids depend on scene order and on the family of the
// linked item.
void SceneTextBuilder::writeLinks(const LightwaveItem& item)
{
    if (item.parent >= 0)
        line(LK_PARENT_ITEM, "ParentItem %08X", getLightwaveItemId(m_scene, item.parent));
    if (item.target >= 0)
        line(LK_TARGET_ITEM, "TargetItem %08X", getLightwaveItemId(m_scene, item.target));
    if (item.pivot)
        line(LK_PIVOT_POSITION, "PivotPosition %.9g %.9g %.9g", item.pivot->x, item.pivot->y, item.pivot->z);
}

// Intensity is written either as an envelope or as a constant, never both. The projection image
// goes as a quoted path inside its own brace block.
void SceneTextBuilder::writeLight(const LightwaveItem& item)
{
    line(LK_LIGHT_COLOR, "LightColor %.9g %.9g %.9g", item.lightColor.x, item.lightColor.y, item.lightColor.z);
    if (item.intensityEnvelope)
    {
        line(LK_LIGHT_INTENSITY_ENVELOPE, "LightIntensity (envelope)");
        writeEnvelope(*item.intensityEnvelope);
    }
    else
        line(LK_LIGHT_INTENSITY, "LightIntensity %.9g", item.lightIntensity);
    line(LK_LIGHT_TYPE, "LightType %d", item.lightType);
    line(LK_LIGHT_FALLOFF_TYPE, "LightFalloffType %d", item.falloffType);
    line(LK_LIGHT_RANGE, "LightRange %.9g", item.lightRange);
    line(LK_LIGHT_CONE_ANGLE, "LightConeAngle %.9g", item.coneAngle);
    line(LK_LIGHT_EDGE_ANGLE, "LightEdgeAngle %.9g", item.edgeAngle);
    if (!item.projectionImage.empty())
    {
        line(LK_LIGHT_PROJ_IMAGE, "LightProjImage");
        blockLine("{");
        blockLine("  \"%s\"", item.projectionImage.c_str());
        blockLine("}");
    }
    line(LK_SHADOW_TYPE, "ShadowType %d", item.shadowType);
}

// Each item opens with its kind's keyword line carrying the id, then display and motion lines the
// loader skips. After that come channels, links, an optional dissolve envelope, light settings and
// a blank separator line. Object layers and null objects carry the name on the opening line;
// lights and bones use a separate name line.
void SceneTextBuilder::writeItem(int index)
{
    const LightwaveItem& item = m_scene.items[index];
    uint32_t id = getLightwaveItemId(m_scene, index);
    switch (item.kind)
    {
    case LIK_OBJECT_LAYER:
        line(LK_LOAD_OBJECT_LAYER, "LoadObjectLayer %d %08X %s", item.layer, id, item.name.c_str());
        line(LK_NONE, "ShowObject 6 7");
        line(LK_NONE, "ObjectMotion");
        break;
    case LIK_NULL_OBJECT:
        line(LK_ADD_NULL_OBJECT, "AddNullObject %08X %s", id, item.name.c_str());
        line(LK_NONE, "ShowObject 6 7");
        line(LK_NONE, "ObjectMotion");
        break;
    case LIK_BONE:
        line(LK_ADD_BONE, "AddBone %08X", id);
        line(LK_BONE_NAME, "BoneName %s", item.name.c_str());
        line(LK_BONE_REST_POSITION, "BoneRestPosition %.9g %.9g %.9g", item.boneRestPosition.x,
             item.boneRestPosition.y, item.boneRestPosition.z);
        line(LK_BONE_REST_DIRECTION, "BoneRestDirection %.9g %.9g %.9g", item.boneRestDirection.x,
             item.boneRestDirection.y, item.boneRestDirection.z);
        line(LK_BONE_REST_LENGTH, "BoneRestLength %.9g", item.boneRestLength);
        line(LK_BONE_STRENGTH, "BoneStrength %.9g", item.boneStrength);
        line(LK_SCALE_BONE_STRENGTH, "ScaleBoneStrength %.9g", item.scaleBoneStrength);
        line(LK_NONE, "BoneMotion");
        break;
    case LIK_LIGHT:
        line(LK_ADD_LIGHT, "AddLight %08X", id);
        line(LK_LIGHT_NAME, "LightName %s", item.name.c_str());
        line(LK_NONE, "ShowLight 1 5");
        line(LK_NONE, "LightMotion");
        break;
    case LIK_CAMERA:
        line(LK_ADD_CAMERA, "AddCamera %08X", id);
        if (!item.name.empty())
            line(LK_NONE, "CameraName %s", item.name.c_str());
        line(LK_NONE, "ShowCamera 1 2");
        line(LK_NONE, "CameraMotion");
        break;
    }
    writeChannels(item);
    writeLinks(item);
    // Written for any kind whose dissolve is set.
    if (item.dissolve)
    {
        line(LK_OBJECT_DISSOLVE_ENVELOPE, "ObjectDissolve (envelope)");
        writeEnvelope(*item.dissolve);
    }
    if (item.kind == LIK_LIGHT)
        writeLight(item);
    blockLine("%s", "");
}

// Latest key time over position, rotation and scale channels, never below 0; dissolve and
// intensity envelopes are not counted.
float SceneTextBuilder::lastKeyTime() const
{
    float last = 0.0f;
    for (const LightwaveItem& item : m_scene.items)
    {
        for (const LightwaveEnvelope& envelope : item.channels)
            for (const LightwaveKey& key : envelope.keys)
                last = std::fmax(last, key.time);
    }
    return last;
}

bool SceneTextBuilder::build()
{
    // Clearing both outputs first lets a caller reuse strings from an earlier build.
    m_text.clear();
    m_error.clear();
    for (int i = 0; i < static_cast<int>(m_scene.items.size()); ++i)
    {
        if (!checkItem(i))
            return false;
    }
    // The negated comparison also refuses NaN, which compares false with every number.
    if (!(m_scene.framesPerSecond > 0.0f))
    {
        fail("frames per second must be positive");
        return false;
    }
    blockLine("LWSC");
    blockLine("5");
    blockLine("%s", "");
    line(LK_NONE, "FirstFrame 0");
    // With the last key at 2.5 s and 30 fps, LastFrame is 75; at 2.51 s, 75.3 rounds up to 76.
    line(LK_NONE, "LastFrame %d", static_cast<int>(std::ceil(lastKeyTime() * m_scene.framesPerSecond)));
    line(LK_NONE, "FrameStep 1");
    line(LK_NONE, "FramesPerSecond %.9g", m_scene.framesPerSecond);
    blockLine("%s", "");
    // Stops at the first item that fails.
    for (int i = 0; i < static_cast<int>(m_scene.items.size()) && m_ok; ++i)
        writeItem(i);
    // Output is all or nothing: text from a failed build is never returned.
    if (!m_ok)
        m_text.clear();
    return m_ok;
}
}

// A single key at time 0 with a linear span; with the default constant behaviours the value holds
// before and after it.
LightwaveEnvelope LightwaveEnvelope::constant(float value)
{
    LightwaveEnvelope envelope;
    envelope.key(0.0f, value);
    return envelope;
}

// Keys keep call order, since nothing here sorts them by time; tension, continuity, bias and
// params stay 0.
LightwaveEnvelope& LightwaveEnvelope::key(float time, float value, int spanType)
{
    LightwaveKey k;
    k.time = time;
    k.value = value;
    k.spanType = spanType;
    keys.push_back(k);
    return *this;
}

// Example: 8 beats at 140 bpm is 8 × 60 / 140, about 3.43 seconds.
float lightwaveSecondsFromBeats(float beats, float bpm)
{
    return beats * 60.0f / bpm;
}

// Replaces any existing channels with nine one-key envelopes in channel order: position x, y, z,
// then heading, pitch, bank, then scale x, y, z.
void LightwaveItem::setStaticTransform(const Vector3<float>& position, const Vector3<float>& rotation,
                                       const Vector3<float>& scale)
{
    const float values[9] = {position.x, position.y, position.z, rotation.x, rotation.y,
                             rotation.z, scale.x,    scale.y,    scale.z};
    channels.clear();
    for (float v : values)
        channels.push_back(LightwaveEnvelope::constant(v));
}

// The returned index is what parent and target refer to. push_back copies the item, so later
// changes to the argument do not reach the scene.
int LightwaveScene::add(const LightwaveItem& item)
{
    items.push_back(item);
    return static_cast<int>(items.size()) - 1;
}

// The number counts earlier items of the same family, and object layers and null objects share one
// family and one count. For items [light, object layer, null object, light], index 2 gets
// 0x10000001 and index 3 gets 0x20000001. Inserting an item therefore renumbers later items of its
// family.
uint32_t getLightwaveItemId(const LightwaveScene& scene, int index)
{
    if (index < 0 || index >= static_cast<int>(scene.items.size()))
        return 0;
    LightwaveItemKind kind = scene.items[index].kind;
    bool object = kind == LIK_OBJECT_LAYER || kind == LIK_NULL_OBJECT;
    uint32_t number = 0;
    for (int i = 0; i < index; ++i)
    {
        LightwaveItemKind other = scene.items[i].kind;
        if (other == kind || (object && (other == LIK_OBJECT_LAYER || other == LIK_NULL_OBJECT)))
            ++number;
    }
    uint32_t family = 1;
    switch (kind)
    {
    case LIK_OBJECT_LAYER:
    case LIK_NULL_OBJECT:
        family = 1;
        break;
    case LIK_LIGHT:
        family = 2;
        break;
    case LIK_CAMERA:
        family = 3;
        break;
    case LIK_BONE:
        family = 4;
        break;
    }
    // The family fills the top four bits and the count the low 28.
    return (family << 28) | number;
}

bool buildLightwaveSceneText(const LightwaveScene& scene, std::string& text, std::string& error)
{
    SceneTextBuilder builder(scene, text, error);
    return builder.build();
}

// On a refused scene the message goes to stderr, prefixed by the path, and no file is written. The
// case-sensitive ".lwz" suffix test sets the compressed flag passed to writeBinaryFile.
bool writeLightwaveScene(const LightwaveScene& scene, const std::string& path)
{
    std::string text;
    std::string error;
    if (!buildLightwaveSceneText(scene, text, error))
    {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    bool compressed = path.size() >= 4 && path.compare(path.size() - 4, 4, ".lwz") == 0;
    return writeBinaryFile(path, text.data(), text.size(), compressed);
}
