/*
 * Builds the parts' parameter files and the values that go into them. glowPostSettings gives the
 * shared post-processing, cameraCutCurve and linearCurve build envelopes, and writeFloats appends
 * raw arrays to the records. writeParameterFile puts the post-processing block ahead of the
 * records in one string before writing it.
 */
#include "parameterfile.h"

#include "filewriter.h"

#include "math/envelope.h"
#include "math/envelopekey.h"

#include <cstdio>
#include <sstream>

bool writeParameterFile(const std::string& path, const PostProcessingSettings& post, const std::string& partRecords)
{
    std::ostringstream stream(std::ios::binary);
    if (!writePostProcessingBlock(stream, post))
    {
        std::fprintf(stderr, "cannot lay out the post-processing block of %s\n", path.c_str());
        return false;
    }
    // The records follow the block directly, with no length or separator between them.
    stream << partRecords;
    std::string bytes = stream.str();
    return writeBinaryFile(path, bytes.data(), bytes.size(), true);
}

bool writePartParameterFile(const std::string& dataDirectory, const std::string& fileName,
                            const PostProcessingSettings& post, bool recordsOk, const std::string& records)
{
    if (!recordsOk)
    {
        std::fprintf(stderr, "cannot build %s\n", fileName.c_str());
        return false;
    }
    return writeParameterFile(dataDirectory + "/" + fileName, post, records);
}

PostProcessingSettings glowPostSettings(const Vector4<float>& glowColor, float noiseAmount, float aoPower)
{
    PostProcessingSettings settings;
    settings.blit.gammaParams[0] = 1.0f;
    settings.blit.gammaParams[1] = 2.2f;
    settings.blit.enabled[PPT_GLOW] = true;
    settings.blit.passes[PPT_BLUR] = 2;
    settings.glow.color = glowColor;
    settings.blit.noiseParams[2] = noiseAmount;
    // An aoPower of 0 or below leaves SSAO disabled and mssao.aoPower at its default.
    if (aoPower > 0.0f)
    {
        settings.blit.enabled[PPT_SSAO] = true;
        settings.mssao.aoPower = aoPower;
    }
    return settings;
}

Reference<Envelope> cameraCutCurve(const float* cutBeats, int count, int firstCamera)
{
    Reference<Envelope> cameras(new Envelope());
    for (int i = 0; i < count; ++i)
        cameras->addKey(EnvelopeKey::createStepped(float(firstCamera + i), cutBeats[i]));
    return cameras;
}

Reference<Envelope> linearCurve(std::initializer_list<std::pair<float, float>> keys)
{
    Reference<Envelope> curve(new Envelope());
    for (const std::pair<float, float>& key : keys)
        curve->addKey(EnvelopeKey::createLinear(key.second, key.first));
    return curve;
}

void writeFloats(std::ostream& stream, const float* values, int count)
{
    // Only the floats' in-memory bytes are written, with no count before them.
    stream.write(reinterpret_cast<const char*>(values), std::streamsize(sizeof(float) * size_t(count)));
}
