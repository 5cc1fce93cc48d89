// "ENVL" records and LightWave motion files, with the curves they give
// evaluated at times before, inside and after their keys.
#include "../fuzzentries.h"

#include "math/envelope.h"

#include <sstream>

namespace
{
void evaluate(const Envelope& envelope)
{
    const float times[] = {-1.0e6f, -3.5f, 0.0f, 0.25f, 1.0f, 7.5f, 100.0f, 1.0e6f};
    for (float time : times)
        envelope.evaluate(time);
    if (envelope.getNumKeys() > 0)
    {
        // Times inside the keys, worked out in double: the span of far-apart
        // keys may exceed the largest float, and the curves are only ever
        // asked for finite times.
        double start = envelope.getStartTime();
        double end = envelope.getEndTime();
        for (int i = 0; i <= 8; ++i)
            envelope.evaluate(static_cast<float>(start + (end - start) * i / 8.0));
    }
}
}

bool fuzzEnvelope(const uint8_t* data, size_t size)
{
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    Reference<Envelope> envelope(new Envelope());
    if (!envelope->readFromStream(stream))
        return false;
    evaluate(*envelope);
    return true;
}

bool fuzzMotion(const uint8_t* data, size_t size)
{
    std::string path = writeFuzzFile("motion.mot", data, size);
    std::vector<Reference<Envelope>> envelopes;
    if (!loadMotion(path, envelopes))
        return false;
    for (const Reference<Envelope>& envelope : envelopes)
        if (envelope != nullptr)
            evaluate(*envelope);
    return true;
}
