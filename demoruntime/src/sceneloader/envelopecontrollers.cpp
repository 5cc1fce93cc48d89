/*
 * Turns LightWave envelope channels into per-frame node changes. Each controller keeps
 * Reference<Envelope> copies of the channels it needs, and on every update() it evaluates them at
 * the given time and writes the results into the node's transform, enabled flag or light
 * intensity. The anonymous helpers copy a run of channels, release them on destruction and
 * evaluate three consecutive channels as one vector. StartStopController needs no envelope and
 * only compares the time with its bounds.
 */
#include "envelopecontrollers.h"

#include "scenegraph/light.h"
#include "scenegraph/node.h"

namespace
{
const float PI = 3.1415927f;

// Copies N references starting at channels[first], so the caller's array must hold at least first
// + N entries; with first 6 and N 3 it reads entries 6, 7 and 8.
template <int N>
void copyChannels(Reference<Envelope> (&target)[N], const Reference<Envelope> channels[], int first)
{
    for (int i = 0; i < N; ++i)
        target[i] = channels[first + i];
}

// Drops every held reference so the destructors release the envelopes explicitly.
template <int N>
void clearChannels(Reference<Envelope> (&target)[N])
{
    for (int i = 0; i < N; ++i)
        target[i] = nullptr;
}

// Reads three consecutive envelopes, which must all be non-null; callers pass an offset pointer
// such as m_envelopes + 3 to get the rotation triple.
Vector3<float> evaluate3(const Reference<Envelope>* envelopes, float time)
{
    return Vector3<float>(envelopes[0]->evaluate(time), envelopes[1]->evaluate(time), envelopes[2]->evaluate(time));
}
}

CameraController::CameraController(const Reference<Envelope> channels[]) { copyChannels(m_envelopes, channels, 0); }

CameraController::~CameraController() { clearChannels(m_envelopes); }

void CameraController::update(Node* node, float time)
{
    Vector3<float> position = evaluate3(m_envelopes, time);
    // The camera keeps six channels, so entries 3..5 are heading, pitch and bank.
    Vector3<float> rotation = evaluate3(m_envelopes + 3, time);
    Transform& transform = node->getTransform();
    transform.m_translation = position;
    // Only the heading gets the half turn, and the other two axes are written as evaluated; a
    // heading of 0.5 becomes 3.1415927 - 0.5 = 2.6415927.
    transform.m_rotation.set(PI - rotation.x, rotation.y, rotation.z);
}

PositionController::PositionController(const Reference<Envelope> channels[])
{
    copyChannels(m_envelopes, channels, 0);
}

PositionController::~PositionController() { clearChannels(m_envelopes); }

void PositionController::update(Node* node, float time)
{
    node->getTransform().m_translation = evaluate3(m_envelopes, time);
}

RotationController::RotationController(const Reference<Envelope> channels[])
{
    // Starts at entry 3, so the three kept envelopes are heading, pitch and bank, and
    // m_envelopes[0] is the heading.
    copyChannels(m_envelopes, channels, 3);
}

RotationController::~RotationController() { clearChannels(m_envelopes); }

void RotationController::update(Node* node, float time)
{
    node->getTransform().m_rotation = -evaluate3(m_envelopes, time);
}

// Starts at entry 6, so only the three scale channels are kept.
ScaleController::ScaleController(const Reference<Envelope> channels[]) { copyChannels(m_envelopes, channels, 6); }

ScaleController::~ScaleController() { clearChannels(m_envelopes); }

void ScaleController::update(Node* node, float time) { node->getTransform().m_scale = evaluate3(m_envelopes, time); }

PositionRotationController::PositionRotationController(const Reference<Envelope> channels[])
{
    copyChannels(m_envelopes, channels, 0);
}

PositionRotationController::~PositionRotationController() { clearChannels(m_envelopes); }

void PositionRotationController::update(Node* node, float time)
{
    Vector3<float> position = evaluate3(m_envelopes, time);
    Vector3<float> rotation = evaluate3(m_envelopes + 3, time);
    Transform& transform = node->getTransform();
    transform.m_translation = position;
    transform.m_rotation = -rotation;
}

PositionRotationScaleController::PositionRotationScaleController(const Reference<Envelope> channels[])
{
    copyChannels(m_envelopes, channels, 0);
}

PositionRotationScaleController::~PositionRotationScaleController() { clearChannels(m_envelopes); }

void PositionRotationScaleController::update(Node* node, float time)
{
    Vector3<float> position = evaluate3(m_envelopes, time);
    Vector3<float> rotation = evaluate3(m_envelopes + 3, time);
    Vector3<float> scale = evaluate3(m_envelopes + 6, time);
    Transform& transform = node->getTransform();
    transform.m_translation = position;
    transform.m_rotation = -rotation;
    transform.m_scale = scale;
}

EnableController::EnableController(const Reference<Envelope>& envelope) : m_envelope(envelope) {}

EnableController::~EnableController() { m_envelope = nullptr; }

// The comparison is strict: a value of exactly 0.5 disables the node and 0.51 enables it.
void EnableController::update(Node* node, float time) { node->setEnabled(m_envelope->evaluate(time) > 0.5f); }

StartStopController::StartStopController(float start, float stop) : m_start(start), m_stop(stop) {}

// Both bounds are inclusive, so with start 1 and stop 2 the node is enabled at time 2.0 and
// disabled at 2.01.
void StartStopController::update(Node* node, float time) { node->setEnabled(m_start <= time && time <= m_stop); }

LightIntensityController::LightIntensityController(const Reference<Envelope>& envelope) : m_envelope(envelope) {}

LightIntensityController::~LightIntensityController() { m_envelope = nullptr; }

void LightIntensityController::update(Node* node, float time)
{
    // The cast decides at run time whether the node is a light, so this controller may sit on any
    // node without harm to the others.
    Light* light = dynamic_cast<Light*>(node);
    if (light != nullptr)
        light->setIntensity(m_envelope->evaluate(time));
}

ObjectDissolveController::ObjectDissolveController(Reference<Envelope> envelope) : m_envelope(envelope) {}

ObjectDissolveController::~ObjectDissolveController() { m_envelope = nullptr; }

void ObjectDissolveController::update(Node* node, float time)
{
    // The negated comparison is the inverse of EnableController: a dissolve of exactly 0.5 keeps
    // the node shown, anything above hides it.
    node->setEnabled(!(m_envelope->evaluate(time) > 0.5f));
}
