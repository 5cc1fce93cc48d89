#pragma once

#include "envelopecontrollers.h"

#include "core/object.h"
#include "core/reference.h"
#include "math/envelope.h"
#include "math/vector3.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

class Node;
class Mesh;
class Texture;

// Reads a LightWave scene file ("LWSC", format version 5; gzip-compressed or
// plain text) into a flat list of item records with their keyframed channels,
// key times converted from seconds to beats, and turns ranges of the records
// into scene-graph nodes with envelope controllers.
class LightwaveSceneLoader : public Object
{
public:
    enum NodeKind
    {
        NK_CAMERA = 0,
        NK_LIGHT = 1,
        NK_OBJECT_LAYER = 2,
        NK_NULL_OBJECT = 3,
        NK_BONE = 4,
        NK_NONE = 5
    };

    enum
    {
        MAX_CHANNELS = 9,
        // Light types of the file 0 to 6 (a typeRemap table has an entry for each).
        MAX_LIGHTWAVE_LIGHT_TYPE = 6,
        LINE_BUFFER_SIZE = 256
    };

    // One item of the scene file.
    struct Node
    {
        Node();

        std::string name;
        std::string sourceLine;
        int32_t parentId;
        int32_t layer; // object layers: counted from 1
        Reference<Envelope> dissolveEnvelope;
        int32_t channelCount;
        // 0..2 position x, y, z; 3..5 heading, pitch, bank (radians); 6..8 scale x, y, z.
        Reference<Envelope> channels[MAX_CHANNELS];
        bool animated[3]; // position, rotation, scale: a channel of the group has more than one key
        Vector3<float> pivot;
        Vector3<float> lightColor;
        float lightIntensity;
        Reference<Envelope> intensityEnvelope;
        float lightRange;
        float coneAngle; // radians
        float edgeAngle; // radians
        int32_t lightType;
        int32_t falloffType;
        std::string projectionImage;
        int32_t shadowType;
        float boneRestPosition[3];
        float boneRestDirection[3]; // radians
        float boneRestLength;
        float boneStrength;
        float scaleBoneStrength;
        int32_t targetId;
        NodeKind kind;
        Node* parent;
        Node* firstChild;
        Node* nextSibling;
    };

    // Sees every node the loader creates, with its record, after the node's
    // transform and controllers are set up and before it is linked into the tree.
    class NodeOp
    {
    public:
        virtual ~NodeOp();
        virtual void operator()(Reference<::Node>& node, const Node& record);
    };

    // Makes the node of a record for loadChain.
    class NodeCreator
    {
    public:
        virtual ~NodeCreator();
        virtual Reference<::Node> create(const Node& record) = 0;
    };

    // timeScale: beats per minute of the song; key times are multiplied by timeScale / 60.
    explicit LightwaveSceneLoader(float timeScale);
    ~LightwaveSceneLoader() override;

    // Adds the items of the file to the records. False when the file cannot be
    // opened (a path that names no regular file is logged), is not a version 5
    // scene, is damaged or malformed (with a log entry for the last two);
    // except for the first case every record, earlier ones included, is then
    // dropped.
    bool open(const std::string& path);

    // Index of the first record at or after startIndex named name, -1 if none.
    int findNodeByName(const std::string& name, unsigned startIndex) const;

    // Every camera record becomes a Camera with a CameraController, appended
    // after the last sibling of root and to cameras.
    bool loadCameras(Reference<::Node>& root, std::vector<Reference<::Node>>& cameras, float fieldOfView,
                     float nearDistance, float farDistance, NodeOp* op);
    // Every light record without a parent becomes a light of its type (typeRemap,
    // when given, maps the file's type first), appended after the last sibling of root.
    bool loadLights(Reference<::Node>& root, bool animate, NodeOp* op, const int* typeRemap);
    // Records first..last-1 become SubModels of the mesh's bins (object layers)
    // or Groups (other kinds), linked below root by their parents.
    bool loadMeshChain(Reference<::Node>& root, Reference<Mesh>& mesh, unsigned first, unsigned last, bool animate,
                       unsigned passMask, NodeOp* op);
    // As loadMeshChain with nodes made by creator.
    bool loadChain(Reference<::Node>& root, unsigned first, unsigned last, bool animate, unsigned passMask,
                   NodeCreator* creator);

    const std::vector<Node>& getNodes() const { return m_nodes; }
    float getTimeScale() const { return m_timeScale; }

    // The node's transform at time 0 from the record, and with animate the
    // controllers of its keyed channel groups.
    bool setupNodeTransformControllers(Reference<::Node>& graphNode, const Node& record, bool animate);

private:
    void linkNodes();
    void linkChain(Reference<::Node>& root, std::vector<Reference<::Node>>& graphNodes, unsigned first,
                   unsigned last);
    void clearNodes();

    // Checks made before any node is created (reported in the log).
    bool checkRange(unsigned first, unsigned last, const char* function) const;
    bool checkChannels(const Node& record, bool animate, const char* function) const;
    bool checkChainParents(unsigned first, unsigned last, const char* function) const;
    // The range, parent and channel checks of a chain load.
    bool checkChain(unsigned first, unsigned last, bool animate, const char* function) const;
    // Records first..last-1 as nodes made by creator, each with the pass mask,
    // its transform and controllers, then shown to op (when given), and linked
    // below root by their parents. False (logged) when creator makes no node.
    bool createChain(Reference<::Node>& root, unsigned first, unsigned last, bool animate, unsigned passMask,
                     NodeCreator& creator, NodeOp* op, const char* function);
    int findParentIndex(const Node& record) const;

    gzFile m_file;
    std::vector<Node> m_nodes;
    std::map<uint32_t, size_t> m_nodeMapping;
    float m_timeScale;
    Reference<Texture> m_defaultProjectionTexture;
    Reference<Texture> m_alternateProjectionTexture;
};

// Reads one line of at most size - 1 bytes into buffer, always terminated;
// the rest of a longer line is skipped. The newline and the first carriage
// return end the text. Returns the number of bytes consumed, 0 at the end of
// the file (or for a null buffer or size < 1) and -1 on a read error.
int readSceneLine(gzFile file, char* buffer, int size);

// Reads an envelope block ("{ Envelope", key count, "Key " and "Behaviors "
// lines, "}") into envelope, key times (and the handle times of 2D Bezier
// keys) multiplied by timeScale / 60. False
// when the block does not open with "{ Envelope", ends before its "}", or has
// a key with a span type outside 0 to 6 or a time (in beats), value or
// parameter that is not a finite number (the key is not added).
bool readLightwaveEnvelope(gzFile file, Reference<Envelope>& envelope, float timeScale);

bool isNearZero(const Vector3<float>& v);
bool isNearOne(const Vector3<float>& v);
