/*
 * Builds data paths relative to the working directory by plain concatenation.
 */
#include "datapaths.h"

std::string getScenePath(const std::string& name)
{
    return "data/scenes/" + name;
}

std::string getDataPath(const std::string& name)
{
    return "data/" + name;
}
