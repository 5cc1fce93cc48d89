#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "math/envelopekey.h"

#include <cstdint>
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// A keyframed float curve: a time-sorted, doubly linked list of keys with a
// behaviour before the first key and one after the last. Interpolation follows
// the LightWave envelope model plus a Catmull-Rom span. Stored as an "ENVL" record.
class Envelope : public Object
{
public:
    enum Behavior
    {
        EB_RESET = 0,
        EB_CONSTANT = 1,
        EB_REPEAT = 2,
        EB_OSCILLATE = 3,
        EB_OFFSET_REPEAT = 4,
        EB_LINEAR = 5
    };

    Envelope();
    ~Envelope() override;

    float evaluate(float time) const;

    // Takes ownership of the key and links it after every key of equal or
    // smaller time; false only for a null key.
    bool addKey(EnvelopeKey* key);
    // Unlinks and deletes a key of this envelope; refuses the only key, a null
    // key and a key that belongs to no list of this envelope.
    bool removeKey(EnvelopeKey* key);
    bool removeKey(float time, float tolerance);
    EnvelopeKey* findKey(float time, float tolerance) const;
    EnvelopeKey* createKey(float time);
    EnvelopeKey* offsetKeyValue(float time, float delta, bool create, float tolerance);

    EnvelopeKey* getKey(int index) const;
    EnvelopeKey* getFirstKey() const { return m_keys; }
    EnvelopeKey* getLastKey() const { return m_lastKey; }
    int getNumKeys() const { return m_numKeys; }
    float getStartTime() const;
    float getEndTime() const;

    void setBehaviors(int pre, int post)
    {
        m_preBehavior = pre;
        m_postBehavior = post;
    }
    void setPreBehavior(int behavior) { m_preBehavior = behavior; }
    void setPostBehavior(int behavior) { m_postBehavior = behavior; }
    int getPreBehavior() const { return m_preBehavior; }
    int getPostBehavior() const { return m_postBehavior; }
    int getReserved() const { return m_reserved; }
    void setReserved(int reserved) { m_reserved = reserved; }

    void computeTangents();
    void offsetKeyTimes(float from, float delta);
    void offsetKeyValues(float from, float delta);
    void scaleKeyTimes(float from, float factor);
    void scaleKeyValues(float from, float factor);

    // Appends copies of all keys to env and copies the reserved word and the behaviours.
    void clone(Envelope* env) const;
    // A new envelope (reference count 0) holding a copy of this one.
    Envelope* clone() const;

    // Reads an "ENVL" record into this (empty) envelope. False, with the reason
    // in the log, for a wrong tag, a key count of 0 or less, a key whose span
    // type is outside 0 to 6 or whose time, value or parameters are not all
    // finite numbers, or a record cut short; after a bad key or a short
    // read the envelope is left without keys.
    bool readFromStream(std::istream& stream);
    // Writes the "ENVL" record; false when the stream fails.
    bool writeToStream(std::ostream& stream) const;

    // Building blocks of the evaluation.
    static float wrapTime(float v, float lo, float hi);
    static float wrapTime(float v, float lo, float hi, int& periods);
    static void hermiteBasis(float u, float& h1, float& h2, float& h3, float& h4);
    static float outgoingTangent(const EnvelopeKey* key0, const EnvelopeKey* key1);
    static float incomingTangent(const EnvelopeKey* key0, const EnvelopeKey* key1);
    static float evaluateBezier2Span(const EnvelopeKey* key0, const EnvelopeKey* key1, float time);
    static float bezierValue(float x0, float x1, float x2, float x3, float s);
    static float solveBezier2Parameter(float x0, float x1, float x2, float x3, float target, float lower,
                                       float upper);

private:
    void deleteKeys();

    int32_t m_reserved;
    int32_t m_numKeys;
    EnvelopeKey* m_keys;
    EnvelopeKey* m_lastKey;
    int32_t m_preBehavior;
    int32_t m_postBehavior;
};

// Reads a LightWave motion text file ("LWMO") into one envelope per channel.
// False for a missing file (silently), for a path that names no regular file
// (logged), and, with the reason and the file in the log, for a missing
// header, a missing "NumChannels " line, a channel without its "Channel " or
// "{ Envelope" line, a key whose span type is outside 0 to 6 or whose time,
// value or parameters are not all finite numbers, or a file that ends inside
// a channel.
bool loadMotion(const std::string& fileName, std::vector<Reference<Envelope>>& envelopes);

// Reads one text line into buffer (at most size - 1 characters; the rest of a
// longer line is skipped), cuts it at the first carriage return and skips the
// white space that follows the line. Returns the length read before the cut,
// 0 for a null buffer or size <= 0, and -1 when the file has no more lines.
int readMotionLine(FILE* file, char* buffer, int size);
