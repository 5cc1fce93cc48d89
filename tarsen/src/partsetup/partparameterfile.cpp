#include "partsetup/partparameterfile.h"

#include "datapaths.h"
#include "part.h"

#include "core/gzstream.h"
#include "core/logger.h"

bool readPartParameterFile(Part& part, const std::string& fileName, const char* owner)
{
    std::string path = getDataPath(fileName);
    gzifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    if (stream.fail() || !stream.is_open())
    {
        Logger::getInstance()->logf("%s unable to open %s", owner, path.c_str());
        return false;
    }
    bool ok = part.readFromStream(stream);
    stream.close();
    if (!ok)
        Logger::getInstance()->logf("%s unable to read %s", owner, path.c_str());
    return ok;
}
