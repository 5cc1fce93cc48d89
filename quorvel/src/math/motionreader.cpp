/*
 * Reads a LightWave motion text file into one Envelope per channel. loadMotion checks the "LWMO"
 * header and finds the "NumChannels" line. For each channel it expects a "Channel" line, a "{
 * Envelope" line and a key-count line, then readEnvelopeBody parses "Key" and "Behaviors" lines up
 * to a closing brace. readMotionLine reads every line and swallows the white space after it, so
 * blank lines and indents never reach the parsers. Each failure logs a reason and leaves the
 * output vector empty.
 */
#include "math/envelope.h"

#include "core/logger.h"
#include "core/regularfile.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace
{
const int LINE_SIZE = 256;
// Room reserved up front; the channel count comes from the file.
const int MAX_RESERVED_CHANNELS = 64;

class MotionFile
{
public:
    // No file is opened when refuseNonRegularFile returns true, and get() then returns null.
    explicit MotionFile(const std::string& fileName)
        : m_file(refuseNonRegularFile(fileName) ? nullptr : std::fopen(fileName.c_str(), "r"))
    {
    }
    ~MotionFile()
    {
        if (m_file)
            std::fclose(m_file);
    }
    MotionFile(const MotionFile&) = delete;
    MotionFile& operator=(const MotionFile&) = delete;

    FILE* get() const { return m_file; }

private:
    FILE* m_file;
};

// Reads the next line; false at the end of the file.
bool nextLine(FILE* file, char* line)
{
    return readMotionLine(file, line, LINE_SIZE) >= 0;
}

// Times stay in the file's unit.
void parseKey(const char* line, EnvelopeKey* key)
{
    float p[EnvelopeKey::FILE_PARAMETER_COUNT] = {};
    // %*s skips the "Key" word. Fields missing from the line keep their values: a new key defaults
    // to a stepped span at time 0, and absent shape numbers stay 0 in p.
    std::sscanf(line, "%*s %f %f %d %f %f %f %f %f %f %f", &key->m_value, &key->m_time, &key->m_spantype, &p[0],
                &p[1], &p[2], &p[3], &p[4], &p[5], &p[6]);
    // A time scale of 1 keeps 2D Bezier handle time offsets in the file's unit, like the key's own
    // time.
    key->setFileParameters(p, 1.0f);
}

// One channel's envelope block, after its "{ Envelope" and key-count lines.
// False, with the reason in the log, when a key's span type is outside 0 to 6
// or its time, value or parameters are not all finite numbers (the key is not
// added), or the file ends before the closing "}".
bool readEnvelopeBody(FILE* file, Envelope* envelope, const std::string& fileName, int channel)
{
    char line[LINE_SIZE];
    while (nextLine(file, line))
    {
        if (std::strstr(line, "Key "))
        {
            EnvelopeKey* key = new EnvelopeKey();
            parseKey(line, key);
            // Both checks run before addKey, so a refused key is deleted here and the envelope
            // never holds it.
            if (key->m_spantype < EnvelopeKey::ST_TCB || key->m_spantype > EnvelopeKey::ST_CATMULLROM)
            {
                Logger::getInstance()->logf("Motion file %s: channel %d has a key with span type %d, outside 0 to 6",
                                            fileName.c_str(), channel, key->m_spantype);
                delete key;
                return false;
            }
            const char* notFinite = nullptr;
            if (!std::isfinite(key->m_time))
                notFinite = "time";
            else if (!std::isfinite(key->m_value))
                notFinite = "value";
            else if (!key->hasFiniteParameters())
                notFinite = "parameter";
            if (notFinite != nullptr)
            {
                Logger::getInstance()->logf("Motion file %s: channel %d has a key whose %s is not a finite number",
                                            fileName.c_str(), channel, notFinite);
                delete key;
                return false;
            }
            envelope->addKey(key);
        }
        else if (std::strstr(line, "Behaviors "))
        {
            // The current behaviors serve as defaults, so a line lacking one or both numbers keeps
            // them.
            int pre = envelope->getPreBehavior();
            int post = envelope->getPostBehavior();
            std::sscanf(line, "%*s %d %d", &pre, &post);
            envelope->setBehaviors(pre, post);
        }
        else if (std::strchr(line, '}'))
        {
            // Any other line holding a closing brace ends the block.
            return true;
        }
    }
    Logger::getInstance()->logf("Motion file %s: channel %d ends before its closing \"}\"", fileName.c_str(),
                                channel);
    return false;
}
}

int readMotionLine(FILE* file, char* buffer, int size)
{
    // Returns 0 for a null buffer or file or a size below 1, and -1 when the file ends before the
    // line starts. Otherwise it returns the number of characters kept.
    if (!buffer || size <= 0 || !file)
        return 0;
    // Zeroing the buffer first terminates the string whatever length is kept.
    std::memset(buffer, 0, static_cast<size_t>(size));

    int c = std::fgetc(file);
    if (c == EOF)
        return -1;
    int length = 0;
    while (c != EOF && c != '\n')
    {
        // Characters beyond the buffer are dropped with the rest of the line.
        if (length < size - 1)
            buffer[length++] = static_cast<char>(c);
        c = std::fgetc(file);
    }
    // The white space after the line: blank lines and the next line's indent.
    while ((c = std::fgetc(file)) != EOF)
    {
        if (!std::isspace(c))
        {
            std::ungetc(c, file);
            break;
        }
    }

    // Cutting at the first carriage return strips a CRLF ending.
    char* cr = std::strchr(buffer, '\r');
    if (cr)
        *cr = '\0';
    return length;
}

bool loadMotion(const std::string& fileName, std::vector<Reference<Envelope>>& envelopes)
{
    MotionFile motion(fileName);
    FILE* file = motion.get();
    if (!file)
        return false;

    Logger* log = Logger::getInstance();
    char line[LINE_SIZE];
    if (!nextLine(file, line) || !std::strstr(line, "LWMO"))
    {
        log->logf("Motion file %s: no \"LWMO\" header", fileName.c_str());
        return false;
    }

    int channels = 0;
    for (;;)
    {
        if (!nextLine(file, line) || std::ferror(file))
        {
            log->logf("Motion file %s: no \"NumChannels\" line", fileName.c_str());
            return false;
        }
        if (std::strstr(line, "NumChannels "))
        {
            // The count must parse and the file must not be at its end, since channel blocks
            // follow.
            if (std::feof(file) || std::sscanf(line, "%*s %d", &channels) != 1)
            {
                log->logf("Motion file %s: no channels after \"%s\"", fileName.c_str(), line);
                return false;
            }
            break;
        }
    }
    // Zero channels is accepted and returns true with an empty vector.
    if (channels < 0)
    {
        log->logf("Motion file %s: %d channels", fileName.c_str(), channels);
        return false;
    }

    envelopes.clear();
    // Capping the reservation at 64 keeps a huge count in the file from allocating memory before
    // any channel is read.
    envelopes.reserve(static_cast<size_t>(channels < MAX_RESERVED_CHANNELS ? channels : MAX_RESERVED_CHANNELS));
    for (int i = 0; i < channels; ++i)
    {
        Reference<Envelope> envelope = new Envelope();
        // The envelope is stored before its block is read, so clearing the vector on failure
        // releases it along with those read earlier.
        envelopes.push_back(envelope);
        // The third nextLine consumes the key-count line without parsing it.
        bool opened = nextLine(file, line) && std::strstr(line, "Channel ") && nextLine(file, line) &&
                      std::strstr(line, "{ Envelope") && nextLine(file, line);
        if (!opened)
            log->logf("Motion file %s: channel %d of %d lacks its \"Channel\" or \"{ Envelope\" line",
                      fileName.c_str(), i, channels);
        if (!opened || !readEnvelopeBody(file, envelope.get(), fileName, i))
        {
            envelopes.clear();
            return false;
        }
    }
    return true;
}
