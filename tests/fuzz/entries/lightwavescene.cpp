// LightWave scenes: the text (plain or gzip) read into records, the records'
// chain checks and nodes, and their curves evaluated as the controllers do.
// Accepted when the scene opens and all its records make one chain.
#include "../fuzzentries.h"

#include "lightwavesceneloader.h"
#include "scenegraph/camera.h"
#include "scenegraph/group.h"
#include "scenegraph/scene.h"

namespace
{
const float BPM = 140.0f;
const float SAMPLE_TIMES[] = {-10.0f, 0.0f, 0.5f, 3.0f, 64.0f, 1000.0f};

class GroupCreator : public LightwaveSceneLoader::NodeCreator
{
public:
    Reference<Node> create(const LightwaveSceneLoader::Node&) override { return Reference<Node>(new Group()); }
};

void evaluate(const Reference<Envelope>& envelope)
{
    if (envelope == nullptr)
        return;
    for (float time : SAMPLE_TIMES)
        envelope->evaluate(time);
}
}

bool fuzzLightwaveScene(const uint8_t* data, size_t size)
{
    std::string path = writeFuzzFile("scene.lws", data, size);
    LightwaveSceneLoader loader(BPM);
    if (!loader.open(path))
        return false;

    for (const LightwaveSceneLoader::Node& record : loader.getNodes())
    {
        for (int channel = 0; channel < LightwaveSceneLoader::MAX_CHANNELS; ++channel)
            evaluate(record.channels[channel]);
        evaluate(record.dissolveEnvelope);
        evaluate(record.intensityEnvelope);
    }

    Reference<Node> root(new Group());
    std::vector<Reference<Node>> cameras;
    loader.loadCameras(root, cameras, 45.0f, 0.25f, 512.0f, nullptr);
    loader.loadLights(root, true, nullptr, nullptr);
    GroupCreator creator;
    const unsigned count = static_cast<unsigned>(loader.getNodes().size());
    bool chained = loader.loadChain(root, 0, count, true, 1u, &creator);
    for (float time : SAMPLE_TIMES)
        root->update(time);
    releaseNodeTree(root);
    return chained;
}
