#pragma once

#include "postprocessingblock.h"

#include "core/reference.h"
#include "math/vector4.h"

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>

class Envelope;

// Writes a part's parameter file, gzip-compressed: the post-processing block
// first, then the part's own records, already laid out in partRecords.
// False with a message on stderr on failure.
bool writeParameterFile(const std::string& path, const PostProcessingSettings& post,
                        const std::string& partRecords = std::string());

// The same for fileName (e.g. "intro.dat") in dataDirectory, once the part's
// records are laid out; recordsOk false (a record failed to lay out) gives
// "cannot build <fileName>" on stderr and false, and writes nothing.
bool writePartParameterFile(const std::string& dataDirectory, const std::string& fileName,
                            const PostProcessingSettings& post, bool recordsOk, const std::string& records);

// The post-processing the parts start from: gamma 2.2 at factor 1, a glow of
// glowColor over two blur passes and film noise of noiseAmount; with an
// aoPower above 0 also ambient occlusion of that power.
PostProcessingSettings glowPostSettings(const Vector4<float>& glowColor, float noiseAmount, float aoPower = 0.0f);

// The camera curve of a part: camera firstCamera + i from cutBeats[i] on.
Reference<Envelope> cameraCutCurve(const float* cutBeats, int count, int firstCamera = 0);

// A curve of linear keys, given as (beat, value) pairs in order.
Reference<Envelope> linearCurve(std::initializer_list<std::pair<float, float>> keys);

// count raw floats, as the parts read them.
void writeFloats(std::ostream& stream, const float* values, int count);
