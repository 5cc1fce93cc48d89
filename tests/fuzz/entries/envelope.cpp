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
        float start = envelope.getStartTime();
        float end = envelope.getEndTime();
        for (int i = 0; i <= 8; ++i)
            envelope.evaluate(start + (end - start) * static_cast<float>(i) / 8.0f);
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
