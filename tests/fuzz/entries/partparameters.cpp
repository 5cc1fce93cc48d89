// The parameter files of the scene parts after the intro: the post-processing
// block, then the part's own curves and values, read into a part that has not
// been initiated (no scene, no GL objects).
#include "../fuzzentries.h"

#include "core/gzstream.h"
#include "preparetofight/preparetofight.h"
#include "thefight/thefight.h"
#include "thegun/thegun.h"
#include "thesentinel/thesentinel.h"
#include "theskies/theskies.h"

namespace
{
// The post-processing block goes through the chain's own reader (a chain
// needs a GL context to be initiated), then the part reads its records.
template <typename PartType>
bool readPartFile(const char* fileName, const uint8_t* data, size_t size)
{
    Reference<PartType> part(new PartType());
    gzifstream stream;
    if (!openParameterFile(fileName, data, size, stream))
        return false;
    return part->readOwnRecords(stream);
}
}

bool fuzzPrepareToFightParameters(const uint8_t* data, size_t size)
{
    return readPartFile<PrepareToFight>("preparetofight.dat", data, size);
}

bool fuzzTheSkiesParameters(const uint8_t* data, size_t size)
{
    return readPartFile<TheSkies>("theskies.dat", data, size);
}

bool fuzzTheSentinelParameters(const uint8_t* data, size_t size)
{
    return readPartFile<TheSentinel>("thesentinel.dat", data, size);
}

bool fuzzTheGunParameters(const uint8_t* data, size_t size)
{
    return readPartFile<TheGun>("thegun.dat", data, size);
}

bool fuzzTheFightParameters(const uint8_t* data, size_t size)
{
    return readPartFile<TheFight>("thefight.dat", data, size);
}
