// The gun's collision shapes: boxes and spheres placed by named records of
// the scene file, and the spring physics that keeps the tentacles out of them.
#include "thegun.h"
#include "thegunsprings.h"

#include "lightwavesceneloader.h"

#include "core/logger.h"
#include "math/envelope.h"

#include <cmath>
#include <string>

namespace
{
// Shapes are grown by this much so that a tube's skin, not only its axis, stays outside.
const float SHAPE_MARGIN = 0.025f;

// The channel's value at time 0; false when the record lacks the channel.
bool channelAtZero(const LightwaveSceneLoader::Node& record, int channel, float& value)
{
    if (channel >= record.channelCount || record.channels[channel] == nullptr)
        return false;
    value = record.channels[channel]->evaluate(0.0f);
    return std::isfinite(value);
}

// A point inside a box or sphere goes out through the nearest face (or
// straight out of the sphere), offset beyond it. False for a point outside.
bool pushOut(const Intersector& shape, float offset, Vector3<float>& position)
{
    if (const BoxIntersector* box = dynamic_cast<const BoxIntersector*>(&shape))
    {
        Vector3<float> d = position - box->getCentre();
        int nearest = -1;
        float nearestDepth = 0.0f, side = 1.0f;
        const float half[3] = {box->getHalfExtents().x, box->getHalfExtents().y, box->getHalfExtents().z};
        for (int i = 0; i < 3; ++i)
        {
            float along = dot(d, box->getAxis(i));
            float depth = half[i] - std::fabs(along);
            if (!(depth > 0.0f))
                return false;
            if (nearest < 0 || depth < nearestDepth)
            {
                nearest = i;
                nearestDepth = depth;
                side = along < 0.0f ? -1.0f : 1.0f;
            }
        }
        position = position + box->getAxis(nearest) * (side * (nearestDepth + offset));
        return true;
    }
    if (const SphereIntersector* sphere = dynamic_cast<const SphereIntersector*>(&shape))
    {
        Vector3<float> d = position - sphere->getCentre();
        float length = d.length();
        if (!(length < sphere->getRadius()))
            return false;
        Vector3<float> out = length > 1.0e-6f ? d * (1.0f / length) : Vector3<float>(0.0f, 1.0f, 0.0f);
        position = sphere->getCentre() + out * (sphere->getRadius() + offset);
        return true;
    }
    return false;
}

bool channelsAtZero(const LightwaveSceneLoader::Node& record, int first, Vector3<float>& value)
{
    return channelAtZero(record, first, value.x) && channelAtZero(record, first + 1, value.y) &&
           channelAtZero(record, first + 2, value.z);
}
}

void TheGun::setupIntersectors(LightwaveSceneLoader& loader)
{
    for (const LightwaveSceneLoader::Node& record : loader.getNodes())
    {
        bool box = record.name.find("intersectionbox") != std::string::npos;
        bool sphere = !box && record.name.find("intersectionsphere") != std::string::npos;
        if (!box && !sphere)
            continue;
        Vector3<float> centre, scale;
        bool placed = channelsAtZero(record, 0, centre);
        placed = placed && (box ? channelsAtZero(record, 6, scale) : channelAtZero(record, 6, scale.x));
        if (!placed)
        {
            Logger::getInstance()->logf("TheGun::setupIntersectors() %s lacks its position or scale channels",
                                        record.name.c_str());
            continue;
        }
        if (box)
        {
            Vector3<float> halfExtents(scale.x + SHAPE_MARGIN, scale.y + SHAPE_MARGIN, scale.z + SHAPE_MARGIN);
            Reference<BoxIntersector> shape(new BoxIntersector(centre, halfExtents));
            shape->setAxes(Vector3<float>(1.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 1.0f, 0.0f),
                           Vector3<float>(0.0f, 0.0f, 1.0f));
            m_intersectors.push_back(Reference<Intersector>(shape.get()));
        }
        else
        {
            m_intersectors.push_back(Reference<Intersector>(new SphereIntersector(centre, scale.x + SHAPE_MARGIN)));
        }
    }
}

TheGunSpringPhysicsFunc::TheGunSpringPhysicsFunc(const std::vector<Reference<Intersector>>* intersectors)
    : m_intersectors(intersectors)
{
}

bool TheGunSpringPhysicsFunc::evaluate(const Vector3<float>& previous, Vector3<float>& position)
{
    if (m_intersectors == nullptr)
        return false;
    int corrections = 0;
    for (const Reference<Intersector>& intersector : *m_intersectors)
    {
        Contacts contacts;
        if (intersector == nullptr || !intersector->intersect(previous, position, contacts) || contacts.count < 1)
            continue;
        Vector3<float> contact = contacts.points[0];
        if (contacts.count >= 2)
        {
            float best = 1.0e10f;
            for (int i = 0; i < 2; ++i)
            {
                float distance = (contacts.points[i] - position).length();
                if (distance < best)
                {
                    best = distance;
                    contact = contacts.points[i];
                }
            }
        }
        // Out past the contact, away from where the particle ended. A particle
        // that ended on the contact itself goes back the way it came.
        Vector3<float> away = contact - position;
        if (away.length() < 1.0e-6f)
            away = previous - position;
        if (away.length() < 1.0e-6f)
            position = contact;
        else
        {
            away.normalize();
            position = contact + away * CONTACT_OFFSET;
        }
        if (++corrections >= MAX_CORRECTIONS)
            break;
    }
    // The edges, which are kept after this, can press a particle into a
    // shape; its next step then starts inside, where the segment test finds
    // no way out (or, for a resting particle, nothing at all). Such a
    // particle leaves through the nearest side.
    for (const Reference<Intersector>& intersector : *m_intersectors)
        if (intersector != nullptr)
            pushOut(*intersector, CONTACT_OFFSET, position);
    return false;
}
