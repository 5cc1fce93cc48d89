/*
 * Gives a part a new blit engine with gamma 2.2 and checks a fixed 243-byte settings block for
 * seven four-letter record tags at fixed offsets. Writing is refused with a log line.
 */
#include "introblit.h"

#include "part.h"

#include "core/logger.h"

#include <cstring>

namespace introblit
{
namespace
{
// The settings block: its size and the tags of its nested records.
const int BLOCK_SIZE = 243;
const struct
{
    int offset;
    const char* tag;
} TAGS[] = {{0, "BLIT"}, {95, "BLUR"}, {99, "GLOW"}, {119, "LSTK"}, {187, "MSAO"}, {203, "MOTB"}, {207, "RADB"}};
}

bool createChain(Part& part)
{
    Reference<BlitEngine> blitEngine(new BlitEngine());
    blitEngine->setGamma(2.2f);
    part.setBlitEngine(blitEngine);
    return true;
}

bool readSettings(Part& part, std::istream& stream)
{
    // Without a chain from createChain the block is not read at all.
    if (!part.getBlitEngine())
        return false;
    char block[BLOCK_SIZE];
    // A short stream fails here, before any tag is compared.
    stream.read(block, BLOCK_SIZE);
    if (stream.gcount() != BLOCK_SIZE)
    {
        Logger::getInstance()->log("introblit::readSettings() the settings block is cut short");
        return false;
    }
    // Each record is recognised only by its four tag bytes at a fixed offset; for example, GLOW
    // must start at byte 99 of the block.
    for (const auto& tag : TAGS)
        if (std::memcmp(block + tag.offset, tag.tag, 4) != 0)
        {
            Logger::getInstance()->logf("introblit::readSettings() the settings block lacks its %s record", tag.tag);
            return false;
        }
    return true;
}

bool writeSettings(Part& /*part*/, std::ostream& /*stream*/)
{
    Logger::getInstance()->log("introblit::writeSettings() this chain keeps no settings to write");
    return false;
}

void setGammaFactor(Part& /*part*/, float /*factor*/)
{
}
}
