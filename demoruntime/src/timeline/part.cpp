#include "part.h"

Part::Part() {}

Part::~Part() {}

bool Part::readFromStream(std::istream& /*stream*/)
{
    return true;
}

bool Part::writeToStream(std::ostream& /*stream*/)
{
    return true;
}
