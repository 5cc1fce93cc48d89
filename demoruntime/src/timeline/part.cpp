/*
 * Default members of a part: no settings to read or write, both reporting success, and no warm-up
 * beats.
 */
#include "part.h"

Part::Part() {}

Part::~Part() {}

bool Part::readFromStream(std::istream& /*stream*/)
{
    return true;
}

std::vector<float> Part::getWarmUpBeats() const
{
    return std::vector<float>();
}

bool Part::writeToStream(std::ostream& /*stream*/)
{
    return true;
}
