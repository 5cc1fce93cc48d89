// Lights made from the light records of a LightWave scene.
#include "lightwavesceneloader.h"

#include "core/assert.h"
#include "core/logger.h"
#include "math/mathutil.h"
#include "rend/texture.h"
#include "rend/textureregistry.h"
#include "scenegraph/lights.h"
#include "scenegraph/nodeutils.h"

bool LightwaveSceneLoader::loadLights(Reference<::Node>& root, bool animate, NodeOp* op, const int* typeRemap)
{
    if (m_nodes.empty())
        return false;
    const char* function = "LightwaveSceneLoader::loadLights";
    if (root == nullptr)
    {
        assertionFailed(__FILE__, function, __LINE__, "root != 0", true);
        return false;
    }
    // Lights parented to another item are not created.
    for (const Node& record : m_nodes)
    {
        if (record.kind == NK_LIGHT && record.parentId == -1 && !checkChannels(record, animate, function))
            return false;
    }

    for (const Node& record : m_nodes)
    {
        if (record.kind != NK_LIGHT || record.parentId != -1)
            continue;
        int type = record.lightType;
        // The remap table has an entry for each LightWave type 0 to 6; other
        // types are not created either way.
        if (typeRemap != nullptr && type >= 0 && type <= MAX_LIGHTWAVE_LIGHT_TYPE)
            type = typeRemap[type];

        Reference<::Node> light;
        switch (type)
        {
        case 0:
            light = new DirectionalLight(record.lightColor, record.lightIntensity, 1.0f / 6.0f, 256.0f);
            break;
        case 1:
            light = new PointLight(record.lightColor, record.lightIntensity, record.lightRange);
            break;
        case 2:
            light = new SpotLight(record.lightColor, record.lightIntensity, record.lightRange, record.coneAngle,
                                  record.edgeAngle);
            break;
        case 3:
            light = new LinearLight(record.lightColor, record.lightIntensity, record.lightRange,
                                    record.lightRange / 2.0f);
            break;
        case 5:
        case 6:
        {
            Reference<Texture> texture;
            if (type == 6)
                texture = m_alternateProjectionTexture;
            else if (record.projectionImage.empty())
                texture = m_defaultProjectionTexture;
            else
                texture = TextureRegistry::get(record.projectionImage);
            // The image is named by the file: a missing one is bad data, logged
            // here, not a broken invariant.
            if (texture == nullptr)
            {
                // A projective light without its texture cannot be drawn.
                Logger::getInstance()->logError(__FILE__, function, __LINE__,
                                                "light " + record.name + " has no projection texture (\"" +
                                                    record.projectionImage + "\"); it is not created");
                continue;
            }
            light = new ProjectiveLight(record.lightColor, record.lightIntensity, 1.5f * record.lightRange,
                                        radToDeg(record.coneAngle), record.coneAngle, record.edgeAngle, texture);
            break;
        }
        default:
            // Area lights (4) and unknown types are not created.
            continue;
        }

        setupNodeTransformControllers(light, record, animate);
        light->getTransform().m_flags &= ~static_cast<uint32_t>(TF_SCALE);
        if (record.intensityEnvelope != nullptr)
            light->addController(new LightIntensityController(record.intensityEnvelope));
        if (op != nullptr)
            (*op)(light, record);
        NodeConnector::insertSibling(root, light, true);
    }
    return true;
}
