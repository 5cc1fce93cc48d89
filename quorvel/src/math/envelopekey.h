#pragma once

#include <istream>
#include <ostream>

// One key of an Envelope: a value at a time, the shape of the span that ends
// at this key and its shape parameters. Keys are linked into their envelope's
// list, which owns them.
class EnvelopeKey
{
public:
    enum SpanType
    {
        ST_TCB = 0,
        ST_HERMITE = 1,
        ST_BEZIER = 2,
        ST_LINEAR = 3,
        ST_STEPPED = 4,
        ST_BEZIER2 = 5,
        ST_CATMULLROM = 6
    };

    // Size of a key in an "ENVL" record: ten 4-byte fields, no links.
    enum
    {
        RECORD_SIZE = 40
    };

    // Numbers after the span type on a LightWave "Key" line.
    enum
    {
        FILE_PARAMETER_COUNT = 7
    };

    EnvelopeKey();
    // Copies the data fields; the copy is not linked.
    EnvelopeKey(const EnvelopeKey& other);
    EnvelopeKey& operator=(const EnvelopeKey& other);

    static EnvelopeKey* create(int spanType, float value, float time, float tension, float continuity, float bias,
                               float p0, float p1, float p2, float p3);
    static EnvelopeKey* createTCB(float value, float time, float tension, float continuity, float bias);
    static EnvelopeKey* createHermite(float value, float time);
    static EnvelopeKey* createBezier(float value, float time, float p0, float p1);
    static EnvelopeKey* createLinear(float value, float time);
    static EnvelopeKey* createStepped(float value, float time);
    static EnvelopeKey* createBezier2(float value, float time, float p0, float p1, float p2, float p3);
    static EnvelopeKey* createCatmullRom(float value, float time);

    // In-place setters; the links stay as they are.
    static void setTCB(EnvelopeKey* key, float value, float time, float tension, float continuity, float bias);
    static void setHermite(EnvelopeKey* key, float value, float time);
    static void setBezier(EnvelopeKey* key, float value, float time, float p0, float p1);
    static void setLinear(EnvelopeKey* key, float value, float time);
    static void setStepped(EnvelopeKey* key, float value, float time);
    static void setBezier2(EnvelopeKey* key, float value, float time, float p0, float p1, float p2, float p3);

    // Fills the shape parameters of a Hermite, Bezier, Catmull-Rom or 2D Bezier
    // key from its neighbours.
    static void computeTangents(EnvelopeKey* key);

    // Sets the shape fields from the parameters that follow the span type on
    // a LightWave "Key" line (FILE_PARAMETER_COUNT of them, missing ones 0);
    // the span type must be set first. A 2D Bezier key holds its in- and
    // out-handles in the first four (time offset, value offset, time offset,
    // value offset), the time offsets in the file's unit, multiplied by
    // timeScale as the key's own time is; its tension, continuity and bias
    // are 0. Other keys take tension, continuity and bias from the first three
    // and their parameters from the rest.
    void setFileParameters(const float* parameters, float timeScale);
    // True when tension, continuity, bias and the four parameters are all
    // finite numbers (the readers refuse a key whose shape is not).
    bool hasFiniteParameters() const;

    // The 40-byte key record; false when the stream fails (a short read).
    bool readFromStream(std::istream& stream);
    bool writeToStream(std::ostream& stream) const;

    float m_value;
    float m_time;
    int m_spantype;
    float m_tension;
    float m_continuity;
    float m_bias;
    float m_params[4];
    EnvelopeKey* m_prev;
    EnvelopeKey* m_next;

private:
    void copyData(const EnvelopeKey& other);
    void setShape(int spanType, float value, float time, float tension, float continuity, float bias, float p0,
                  float p1, float p2, float p3);
};
