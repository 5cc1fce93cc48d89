/*
 * Parses a LightWave scene text file, plain or gzip-compressed, into a flat vector of item
 * records. open reads it line by line with readSceneLine, asks findLightwaveKeyword for each
 * line's row, starts a new record on Add/Load rows and writes later rows into the most recent
 * record. Envelope and projection-image blocks are read inline from the same stream. Records are
 * found by their file id through m_nodeMapping, and parent, child and sibling pointers are made
 * only after parsing ends, because push_back may move the records. Any failure closes the file and
 * clears every record.
 */
#include "lightwavesceneloader.h"

#include "lightwavekeywords.h"

#include "core/logger.h"
#include "core/regularfile.h"
#include "rend/texture.h"
#include "math/mathutil.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Outcome of readEnvelopeBlock; open turns every error case into a logged failure, while
// ERR_NOT_AN_ENVELOPE is passed over like ERR_OK.
enum EnvelopeReadResult
{
    ERR_OK,
    ERR_NOT_AN_ENVELOPE,
    ERR_TRUNCATED,
    ERR_BAD_SPAN_TYPE,
    ERR_BAD_KEY_TIME,
    ERR_BAD_KEY_VALUE,
    ERR_BAD_KEY_PARAMETER
};

// Reads one envelope block; lineNumber counts the lines read.
EnvelopeReadResult readEnvelopeBlock(gzFile file, Envelope& envelope, float timeScale, int& lineNumber)
{
    // Each read adds one to lineNumber first, so the caller's line count stays in step with the
    // stream across the block.
    char line[LightwaveSceneLoader::LINE_BUFFER_SIZE];
    ++lineNumber;
    if (readSceneLine(file, line, sizeof(line)) <= 0)
        return ERR_TRUNCATED;
    if (std::strstr(line, LIGHTWAVE_ENVELOPE_BEGIN) == nullptr)
        return ERR_NOT_AN_ENVELOPE;

    // The key count; the keys are counted as they come.
    ++lineNumber;
    // This line holds the key count, which is read only to consume it.
    if (readSceneLine(file, line, sizeof(line)) <= 0)
        return ERR_TRUNCATED;

    // File times are in frames at 60 per second; with timeScale 2 a key at frame 30 lands at 30 *
    // 2 / 60 = 1.0.
    const float factor = timeScale / 60.0f;
    for (;;)
    {
        ++lineNumber;
        if (readSceneLine(file, line, sizeof(line)) <= 0)
            return ERR_TRUNCATED;
        if (const char* at = std::strstr(line, LIGHTWAVE_ENVELOPE_KEY))
        {
            EnvelopeKey key;
            // The preset span type and the zeroed parameters stay in place for any field that
            // sscanf cannot read from a short Key line.
            short spanType = static_cast<short>(key.m_spantype);
            float p[EnvelopeKey::FILE_PARAMETER_COUNT] = {};
            // The Key line gives the value before the time, then the span type and up to seven
            // shape parameters.
            std::sscanf(at, "%*s %f %f %hd %f %f %f %f %f %f %f", &key.m_value, &key.m_time, &spanType, &p[0],
                        &p[1], &p[2], &p[3], &p[4], &p[5], &p[6]);
            if (spanType < EnvelopeKey::ST_TCB || spanType > EnvelopeKey::ST_CATMULLROM)
                return ERR_BAD_SPAN_TYPE;
            key.m_spantype = spanType;
            key.m_time *= factor;
            // Keys stay in time order and spans have a length only with finite times.
            if (!std::isfinite(key.m_time))
                return ERR_BAD_KEY_TIME;
            // A value or shape parameter that is not finite spoils every point of the curve near the key.
            if (!std::isfinite(key.m_value))
                return ERR_BAD_KEY_VALUE;
            // The parameters get the same time factor as the key time.
            key.setFileParameters(p, factor);
            if (!key.hasFiniteParameters())
                return ERR_BAD_KEY_PARAMETER;
            // Each key is added in file order as a copy on the heap.
            envelope.addKey(new EnvelopeKey(key));
        }
        else if (const char* at = std::strstr(line, LIGHTWAVE_ENVELOPE_BEHAVIORS))
        {
            // Starting from the current behaviours means a Behaviors line with missing numbers
            // leaves them unchanged.
            short pre = static_cast<short>(envelope.getPreBehavior());
            short post = static_cast<short>(envelope.getPostBehavior());
            std::sscanf(at, "%*s %hd %hd", &pre, &post);
            envelope.setBehaviors(pre, post);
        }
        else if (std::strchr(line, '}') != nullptr)
            return ERR_OK;
    }
}

// The image name of a projection-image block line: after the last slash (or
// the first double quote, or from the start), up to the last full stop after
// that point (or to the end).
std::string projectionImageName(const char* line)
{
    // For the line "images/lamp.tga" in quotes, the start is after the slash and the end at the
    // last full stop, giving lamp.
    std::string text(line);
    size_t start = 0;
    size_t slash = text.find_last_of('/');
    if (slash != std::string::npos)
        start = slash + 1;
    else
    {
        size_t quote = text.find('"');
        if (quote != std::string::npos)
            start = quote + 1;
    }
    size_t end = text.find_last_of('.');
    // A full stop that lies before the start, such as one in a directory name, is ignored and the
    // name runs to the end.
    if (end == std::string::npos || end < start)
        end = text.size();
    return text.substr(start, end - start);
}

// Scans format from text into the values; true when all count values were read.
template <typename... Args>
bool scan(const char* text, int count, const char* format, Args... values)
{
    // sscanf returns EOF or a smaller count when fields are missing, so a partly read line never
    // counts as success.
    return std::sscanf(text, format, values...) == count;
}
}

// A parentId or targetId of -1 means none; lights start white with zero intensity, and bones start
// at unit length and strength.
LightwaveSceneLoader::Node::Node()
    : parentId(-1),
      layer(-1),
      channelCount(0),
      pivot(0.0f, 0.0f, 0.0f),
      lightColor(1.0f, 1.0f, 1.0f),
      lightIntensity(0.0f),
      lightRange(0.0f),
      coneAngle(0.0f),
      edgeAngle(0.0f),
      lightType(0),
      falloffType(0),
      shadowType(0),
      boneRestLength(1.0f),
      boneStrength(1.0f),
      scaleBoneStrength(1.0f),
      targetId(-1),
      kind(NK_NONE),
      parent(nullptr),
      firstChild(nullptr),
      nextSibling(nullptr)
{
    for (int i = 0; i < 3; ++i)
    {
        animated[i] = false;
        boneRestPosition[i] = 0.0f;
        boneRestDirection[i] = 0.0f;
    }
}

// timeScale is kept for every envelope block that open reads.
LightwaveSceneLoader::LightwaveSceneLoader(float timeScale) : m_file(nullptr), m_timeScale(timeScale) {}

LightwaveSceneLoader::~LightwaveSceneLoader()
{
    // The projection textures are released and the records cleared before the file, if one is
    // still open, is closed.
    m_defaultProjectionTexture = nullptr;
    m_alternateProjectionTexture = nullptr;
    clearNodes();
    if (m_file != nullptr)
        gzclose(m_file);
}

void LightwaveSceneLoader::clearNodes()
{
    m_nodes.clear();
    m_nodeMapping.clear();
}

// Searching from startIndex lets a caller find later records with the same name by resuming at the
// index after the last hit; -1 means no match.
int LightwaveSceneLoader::findNodeByName(const std::string& name, unsigned startIndex) const
{
    for (size_t i = startIndex; i < m_nodes.size(); ++i)
    {
        if (m_nodes[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

int LightwaveSceneLoader::findParentIndex(const Node& record) const
{
    if (record.parentId == -1)
        return -1;
    // The mapping goes from the file's item id to the record's index in m_nodes; a record whose
    // parent id is unknown gets -1.
    auto it = m_nodeMapping.find(static_cast<uint32_t>(record.parentId));
    return it == m_nodeMapping.end() ? -1 : static_cast<int>(it->second);
}

void LightwaveSceneLoader::linkNodes()
{
    // Records of an earlier open may have moved with the vector: every link
    // is made anew.
    for (Node& record : m_nodes)
    {
        record.parent = nullptr;
        record.firstChild = nullptr;
        record.nextSibling = nullptr;
    }
    // Pointers into m_nodes are only taken here, after the vector has stopped growing.
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        Node& record = m_nodes[i];
        if (record.parentId == -1)
            continue;
        int parentIndex = findParentIndex(record);
        if (parentIndex < 0)
        {
            Logger::getInstance()->logError(__FILE__, "LightwaveSceneLoader::linkNodes", __LINE__,
                                            "item " + record.name + " names a parent id that is no item");
            continue;
        }
        // An item that names itself as parent is left unlinked so it cannot form a loop with
        // itself.
        if (static_cast<size_t>(parentIndex) == i)
            continue;
        Node* parent = &m_nodes[parentIndex];
        record.parent = parent;
        if (parent->firstChild == nullptr)
            parent->firstChild = &record;
        else
        {
            // Children are appended at the end of the sibling chain, so they keep their order in
            // the file.
            Node* last = parent->firstChild;
            while (last->nextSibling != nullptr)
                last = last->nextSibling;
            last->nextSibling = &record;
        }
    }
}

bool LightwaveSceneLoader::open(const std::string& path)
{
    // Files that are not regular files are turned away before gzopen, which reads gzip and
    // uncompressed input alike.
    if (refuseNonRegularFile(path))
        return false;
    m_file = gzopen(path.c_str(), "rb");
    if (m_file == nullptr)
        return false;

    Logger* logger = Logger::getInstance();
    char line[LINE_BUFFER_SIZE];
    // Closes the file and clears every record, so a failed open leaves no half-read scene; an
    // empty message is not logged.
    auto fail = [&](const std::string& message) {
        if (!message.empty())
            logger->logError(__FILE__, "LightwaveSceneLoader::open", __LINE__, message);
        gzclose(m_file);
        m_file = nullptr;
        clearNodes();
        return false;
    };

    // The first line must begin with LWSC and the second with 5; a file failing either is refused
    // without a log entry.
    if (readSceneLine(m_file, line, sizeof(line)) <= 0 || std::strncmp(line, "LWSC", 4) != 0)
        return fail("");
    if (readSceneLine(m_file, line, sizeof(line)) <= 0 || line[0] != '5')
        return fail("");

    // current is the index of the record that later rows write into, or -1 before the first
    // Add/Load row.
    int current = -1;
    bool haveItem = false;
    int lineNumber = 2;
    auto where = [&]() { return path + ": line " + std::to_string(lineNumber) + ": "; };

    for (;;)
    {
        ++lineNumber;
        int length = readSceneLine(m_file, line, sizeof(line));
        if (length < 0)
        {
            int error = Z_OK;
            const char* message = gzerror(m_file, &error);
            return fail(where() + "read error: " + (message != nullptr ? message : ""));
        }

        int position = 0;
        // An empty read is end of file and gets no keyword row; LightColor is only matched once a
        // record exists.
        int row = length > 0 ? findLightwaveKeyword(line, current >= 0, &position) : LK_NONE;
        const char* at = line + position;
        // The pointer is taken anew on every line because an earlier push_back may have moved the
        // records.
        Node* item = current >= 0 ? &m_nodes[current] : nullptr;

        auto addItem = [&](uint32_t id, int kind) {
            m_nodes.push_back(Node());
            current = static_cast<int>(m_nodes.size()) - 1;
            // A repeated file id maps to the newest record, so later lookups by that id find it.
            m_nodeMapping[id] = static_cast<size_t>(current);
            haveItem = true;
            item = &m_nodes[current];
            item->kind = static_cast<NodeKind>(kind);
        };

        switch (row)
        {
        case LK_ADD_NULL_OBJECT:
        {
            unsigned id = 0;
            char name[LINE_BUFFER_SIZE] = "";
            // The id is hexadecimal and the name is one blank-free word of at most 255 characters;
            // a missing name leaves it empty.
            std::sscanf(at, "%*s %X %255s", &id, name);
            addItem(id, NK_NULL_OBJECT);
            item->name = name;
            item->sourceLine = at;
            break;
        }
        case LK_ADD_BONE:
        {
            unsigned id = 0;
            std::sscanf(at, "%*s %X", &id);
            addItem(id, NK_BONE);
            break;
        }
        case LK_ADD_LIGHT:
        {
            unsigned id = 0;
            std::sscanf(at, "%*s %X", &id);
            addItem(id, NK_LIGHT);
            item->name = "Light";
            break;
        }
        case LK_ADD_CAMERA:
        {
            unsigned id = 0;
            std::sscanf(at, "%*s %X", &id);
            addItem(id, NK_CAMERA);
            item->name = "Camera";
            break;
        }
        case LK_LOAD_OBJECT_LAYER:
        {
            int layer = 0;
            unsigned id = 0;
            // A result below 1 includes EOF, so a line with no number keeps layer 0 and id 0.
            if (std::sscanf(at, "%*s %d %X", &layer, &id) < 1)
                layer = 0;
            addItem(id, NK_OBJECT_LAYER);
            item->layer = layer;
            // For "LoadObjectLayer 1 10000000 Objects/ship.lwo" the name is ship.lwo, taken after
            // the last slash, or else after the last blank.
            const char* name = std::strrchr(line, '/');
            if (name == nullptr)
                name = std::strrchr(line, ' ');
            item->name = name != nullptr ? name + 1 : "";
            item->sourceLine = item->name;
            break;
        }
        default:
            break;
        }

        // The remaining rows refer to the current item; before the first item
        // they are skipped.
        if (item != nullptr)
        {
            // These rows only ever write into the most recent record, so a row counts for the last
            // item added before it.
            switch (row)
            {
            case LK_BONE_NAME:
            {
                char name[LINE_BUFFER_SIZE];
                if (scan(at, 1, "%*s %255s", name))
                    item->name = name;
                break;
            }
            case LK_BONE_REST_POSITION:
            {
                float v[3];
                if (scan(at, 3, "%*s %f %f %f", &v[0], &v[1], &v[2]))
                    std::memcpy(item->boneRestPosition, v, sizeof(v));
                break;
            }
            case LK_BONE_REST_DIRECTION:
            {
                float v[3];
                if (scan(at, 3, "%*s %f %f %f", &v[0], &v[1], &v[2]))
                {
                    // Rest directions are stored in radians; 90 degrees becomes about 1.5708.
                    for (int i = 0; i < 3; ++i)
                        item->boneRestDirection[i] = degToRad(v[i]);
                }
                break;
            }
            case LK_BONE_REST_LENGTH:
                scan(at, 1, "%*s %f", &item->boneRestLength);
                break;
            case LK_SCALE_BONE_STRENGTH:
                scan(at, 1, "%*s %f", &item->scaleBoneStrength);
                break;
            case LK_BONE_STRENGTH:
                scan(at, 1, "%*s %f", &item->boneStrength);
                break;
            case LK_LIGHT_NAME:
            {
                char name[LINE_BUFFER_SIZE];
                if (scan(at, 1, "%*s %255s", name))
                    item->name = name;
                item->sourceLine = at;
                break;
            }
            case LK_SHADOW_TYPE:
            {
                int type = 0;
                // A Shadow line whose number cannot be read resets the type to 0.
                item->shadowType = scan(at, 1, "%*s %d", &type) ? type : 0;
                break;
            }
            case LK_LIGHT_COLOR:
            {
                float v[3];
                if (scan(at, 3, "%*s %f %f %f", &v[0], &v[1], &v[2]))
                    item->lightColor.set(v[0], v[1], v[2]);
                break;
            }
            case LK_LIGHT_INTENSITY_ENVELOPE:
            case LK_OBJECT_DISSOLVE_ENVELOPE:
            case LK_CHANNEL:
            {
                int channel = 0;
                if (row == LK_CHANNEL)
                {
                    if (!scan(at, 1, "%*s %d", &channel))
                        channel = 0;
                    // Channels index the nine-entry array, so a number outside it fails the whole
                    // open.
                    if (channel < 0 || channel >= MAX_CHANNELS)
                        return fail(where() + "channel " + std::to_string(channel) + " outside 0 to 8");
                }
                Reference<Envelope> envelope = new Envelope();
                // The block start is captured before the block moves lineNumber, so a truncation
                // is reported where the block began, and key errors where the bad key is.
                std::string blockStart = where();
                switch (readEnvelopeBlock(m_file, *envelope, m_timeScale, lineNumber))
                {
                case ERR_TRUNCATED:
                    return fail(blockStart + "the file ends inside an envelope block");
                case ERR_BAD_SPAN_TYPE:
                    return fail(where() + "key span type outside 0 to 6");
                case ERR_BAD_KEY_TIME:
                    return fail(where() + "key time is not a finite number");
                case ERR_BAD_KEY_VALUE:
                    return fail(where() + "key value is not a finite number");
                case ERR_BAD_KEY_PARAMETER:
                    return fail(where() + "key parameter is not a finite number");
                case ERR_OK:
                case ERR_NOT_AN_ENVELOPE:
                    break;
                }
                if (row == LK_LIGHT_INTENSITY_ENVELOPE)
                    item->intensityEnvelope = envelope;
                else if (row == LK_OBJECT_DISSOLVE_ENVELOPE)
                    item->dissolveEnvelope = envelope;
                else
                {
                    item->channels[channel] = envelope;
                    // More than one key marks the group animated; channel 4 sets animated[1], the
                    // rotation group.
                    if (envelope->getNumKeys() > 1)
                        item->animated[channel / 3] = true;
                }
                break;
            }
            case LK_LIGHT_INTENSITY:
                scan(at, 1, "%*s %f", &item->lightIntensity);
                break;
            case LK_LIGHT_TYPE:
                scan(at, 1, "%*s %d", &item->lightType);
                break;
            case LK_LIGHT_FALLOFF_TYPE:
                scan(at, 1, "%*s %d", &item->falloffType);
                break;
            case LK_LIGHT_RANGE:
                scan(at, 1, "%*s %f", &item->lightRange);
                break;
            case LK_LIGHT_CONE_ANGLE:
            {
                float angle = 0.0f;
                if (scan(at, 1, "%*s %f", &angle))
                    item->coneAngle = degToRad(angle);
                break;
            }
            case LK_LIGHT_EDGE_ANGLE:
            {
                float angle = 0.0f;
                if (scan(at, 1, "%*s %f", &angle))
                    item->edgeAngle = degToRad(angle);
                break;
            }
            case LK_LIGHT_PROJ_IMAGE:
            {
                int depth = 0;
                std::string blockStart = where();
                for (;;)
                {
                    // The block is read here from the same stream, so lineNumber must move with
                    // each line.
                    ++lineNumber;
                    if (readSceneLine(m_file, line, sizeof(line)) <= 0)
                        return fail(blockStart + "the file ends inside a projection-image block");
                    // A line with a double quote gives the image name; braces count nesting, and a
                    // closing brace that brings the depth to 0 or below ends the block.
                    if (std::strchr(line, '"') != nullptr)
                        item->projectionImage = projectionImageName(line);
                    else if (std::strchr(line, '{') != nullptr)
                        ++depth;
                    else if (std::strchr(line, '}') != nullptr && --depth <= 0)
                        break;
                }
                // Naming an image makes the light type 5, so loadLights builds it as a projective
                // light.
                if (!item->projectionImage.empty())
                    item->lightType = 5;
                break;
            }
            case LK_NUM_CHANNELS:
                if (haveItem)
                    scan(at, 1, "%*s %d", &item->channelCount);
                break;
            case LK_TARGET_ITEM:
            {
                unsigned id = 0;
                // The hexadecimal id is cast to a signed value, so FFFFFFFF becomes -1, which
                // means no target.
                if (scan(at, 1, "%*s %X", &id))
                    item->targetId = static_cast<int32_t>(id);
                break;
            }
            case LK_PARENT_ITEM:
            {
                unsigned id = 0;
                if (scan(at, 1, "%*s %X", &id))
                    item->parentId = static_cast<int32_t>(id);
                break;
            }
            case LK_PIVOT_POSITION:
            {
                float v[3];
                if (haveItem && scan(at, 3, "%*s %f %f %f", &v[0], &v[1], &v[2]))
                    item->pivot.set(v[0], v[1], v[2]);
                break;
            }
            default:
                break;
            }
        }

        int error = Z_OK;
        const char* message = gzerror(m_file, &error);
        // Z_STREAM_END is the normal end of a gzip stream and does not count as an error.
        if (error != Z_OK && error != Z_STREAM_END)
            return fail(where() + (message != nullptr ? message : "zlib error"));
        // A line of length 0 is the end of the file, whatever gzeof says.
        if (length == 0 || gzeof(m_file))
        {
            // The file is closed here, and links are made only once parsing ends.
            gzclose(m_file);
            m_file = nullptr;
            linkNodes();
            return true;
        }
    }
}

int readSceneLine(gzFile file, char* buffer, int size)
{
    if (buffer == nullptr || size < 1)
        return 0;
    // Zeroing the buffer keeps it terminated whatever is stored.
    std::memset(buffer, 0, static_cast<size_t>(size));
    int consumed = 0;
    int stored = 0;
    for (;;)
    {
        unsigned char c = 0;
        int result = gzread(file, &c, 1);
        if (result <= 0)
        {
            if (result < 0)
                return -1;
            break;
        }
        ++consumed;
        if (c == '\n')
            break;
        // Bytes beyond size - 1 are consumed but dropped, so an overlong line is cut short rather
        // than split into two lines.
        if (stored < size - 1)
            buffer[stored++] = static_cast<char>(c);
        if (gzeof(file))
            break;
    }
    // Cutting at the carriage return handles CRLF files: "Key 1" followed by CR and LF returns 7
    // with the buffer holding "Key 1".
    if (char* cr = std::strchr(buffer, '\r'))
        *cr = '\0';
    // The count includes the newline, so a blank line returns 1 and only the end of the file
    // returns 0; a read error returns -1.
    return consumed;
}

bool readLightwaveEnvelope(gzFile file, Reference<Envelope>& envelope, float timeScale)
{
    // A null envelope is refused before any line is read from the file.
    if (envelope == nullptr)
        return false;
    int lineNumber = 0;
    // Here only ERR_OK counts as success, so a block that does not begin an envelope returns
    // false.
    return readEnvelopeBlock(file, *envelope, timeScale, lineNumber) == ERR_OK;
}

bool isNearZero(const Vector3<float>& v)
{
    const float e = 1e-5f;
    // The tolerance is per component: (0, 0.00002, 0) is not near zero.
    return std::fabs(v.x) <= e && std::fabs(v.y) <= e && std::fabs(v.z) <= e;
}

bool isNearOne(const Vector3<float>& v)
{
    const float e = 1e-5f;
    // Each component must lie within 1e-5 of one; (1, 1.00002, 1) fails.
    return std::fabs(1.0f - v.x) <= e && std::fabs(1.0f - v.y) <= e && std::fabs(1.0f - v.z) <= e;
}

LightwaveSceneLoader::NodeOp::~NodeOp() {}

// The default does nothing, so passing a base NodeOp leaves each created light as it is.
void LightwaveSceneLoader::NodeOp::operator()(Reference<::Node>&, const Node&) {}

LightwaveSceneLoader::NodeCreator::~NodeCreator() {}
