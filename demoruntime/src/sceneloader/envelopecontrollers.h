#pragma once

#include "core/reference.h"
#include "math/envelope.h"
#include "scenegraph/controller.h"

// Controllers that write envelope values into a node each update. The channel
// array is the nine-entry layout of a LightWave item: 0..2 position x, y, z;
// 3..5 heading, pitch, bank in radians; 6..8 scale x, y, z. Constructors that
// take the array take it from its start and keep the entries they need.
// Rotations are written negated (LightWave turns the other way), except by
// the camera controller, which adds a half turn instead.
// Every envelope is evaluated before anything is written, so one update never
// mixes values of different times.

// Translation (e0, e1, e2), rotation (pi - e3, e4, e5).
class CameraController : public Controller
{
public:
    explicit CameraController(const Reference<Envelope> channels[]);
    ~CameraController() override;
    void update(Node* node, float time) override;

private:
    Reference<Envelope> m_envelopes[6];
};

// Translation (e0, e1, e2) from channels 0..2.
class PositionController : public Controller
{
public:
    explicit PositionController(const Reference<Envelope> channels[]);
    ~PositionController() override;
    void update(Node* node, float time) override;

private:
    Reference<Envelope> m_envelopes[3];
};

// Rotation (-h, -p, -b) from channels 3..5.
class RotationController : public Controller
{
public:
    explicit RotationController(const Reference<Envelope> channels[]);
    ~RotationController() override;
    void update(Node* node, float time) override;

private:
    Reference<Envelope> m_envelopes[3];
};

// Scale from channels 6..8.
class ScaleController : public Controller
{
public:
    explicit ScaleController(const Reference<Envelope> channels[]);
    ~ScaleController() override;
    void update(Node* node, float time) override;

private:
    Reference<Envelope> m_envelopes[3];
};

// Translation from channels 0..2, rotation (-h, -p, -b) from channels 3..5.
class PositionRotationController : public Controller
{
public:
    explicit PositionRotationController(const Reference<Envelope> channels[]);
    ~PositionRotationController() override;
    void update(Node* node, float time) override;
    // Channel 0..5 as given.
    const Reference<Envelope>& getEnvelope(int channel) const { return m_envelopes[channel]; }

private:
    Reference<Envelope> m_envelopes[6];
};

// Translation, negated rotation and scale from all nine channels.
class PositionRotationScaleController : public Controller
{
public:
    explicit PositionRotationScaleController(const Reference<Envelope> channels[]);
    ~PositionRotationScaleController() override;
    void update(Node* node, float time) override;

private:
    Reference<Envelope> m_envelopes[9];
};

// Enables the node while the value is above 0.5.
class EnableController : public Controller
{
public:
    explicit EnableController(const Reference<Envelope>& envelope);
    ~EnableController() override;
    void update(Node* node, float time) override;

private:
    Reference<Envelope> m_envelope;
};

// Enables the node for start <= time <= stop.
class StartStopController : public Controller
{
public:
    StartStopController(float start, float stop);
    void update(Node* node, float time) override;

private:
    float m_start;
    float m_stop;
};

// Sets the intensity of a light; other nodes are left alone.
class LightIntensityController : public Controller
{
public:
    explicit LightIntensityController(const Reference<Envelope>& envelope);
    ~LightIntensityController() override;
    void update(Node* node, float time) override;

private:
    Reference<Envelope> m_envelope;
};

// Shows the node while the dissolve value is at most 0.5.
class ObjectDissolveController : public Controller
{
public:
    explicit ObjectDissolveController(Reference<Envelope> envelope);
    ~ObjectDissolveController() override;
    void update(Node* node, float time) override;

private:
    Reference<Envelope> m_envelope;
};
