/*
 * Reads and writes the records of a part's parameter file: the compressed file as a whole, the
 * post-processing block at its head, and runs of curve records. Every function returns false at
 * the first failure; only the whole-file read and a read into a part without a chain log a line.
 */
#include "partsetup/partparameterfile.h"

#include "blitengine.h"
#include "datapaths.h"
#include "part.h"

#include "core/gzstream.h"
#include "core/logger.h"
#include "core/regularfile.h"
#include "math/envelope.h"

bool readPartParameterFile(Part& part, const std::string& fileName, const char* owner)
{
    std::string path = getDataPath(fileName);
    gzifstream stream;
    // When refuseNonRegularFile returns true the file is not opened, and the is_open check below
    // reports it as an open failure.
    if (!refuseNonRegularFile(path))
        stream.open(path.c_str(), std::ios::in | std::ios::binary);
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

bool readPartPostProcessing(Part& part, std::istream& stream, const char* owner)
{
    Reference<BlitEngine>& blitEngine = part.getBlitEngine();
    if (!blitEngine)
    {
        Logger::getInstance()->logf("%s has no post-processing chain to read into", owner);
        return false;
    }
    if (!blitEngine->readFromStream(stream))
        return false;
    // The blur pass count is set to 2 after the block is read, whatever the block held.
    blitEngine->setPasses(PPT_BLUR, 2);
    return true;
}

bool writePartPostProcessing(Part& part, std::ostream& stream)
{
    Reference<BlitEngine>& blitEngine = part.getBlitEngine();
    return blitEngine != nullptr && blitEngine->writeToStream(stream);
}

bool readCurves(std::istream& stream, std::initializer_list<Reference<Envelope>*> curves)
{
    for (Reference<Envelope>* curve : curves)
    {
        *curve = new Envelope();
        if (!(*curve)->readFromStream(stream))
            return false;
    }
    return true;
}

bool writeCurves(std::ostream& stream, std::initializer_list<const Reference<Envelope>*> curves)
{
    for (const Reference<Envelope>* curve : curves)
        if (!*curve || !(*curve)->writeToStream(stream))
            return false;
    return true;
}
