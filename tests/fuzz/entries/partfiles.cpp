// The parts' own files: the intro's parameter file (gzip, the post-processing
// block then three curves), ".grad" gradients and ".ol" outlines.
#include "../fuzzentries.h"

#include "core/gzstream.h"
#include "gradientfile.h"
#include "intro/intro.h"
#include "math/envelope.h"
#include "shapeextrude.h"

// openParameterFile has already consumed the post-processing block, so readCurves starts right
// after it and fills the camera, gamma and decal-alpha curves in that order.
bool fuzzIntroParameters(const uint8_t* data, size_t size)
{
    gzifstream stream;
    if (!openParameterFile("intro.dat", data, size, stream))
        return false;
    Reference<Envelope> camera, gamma, decalAlpha;
    if (!Intro::readCurves(stream, camera, gamma, decalAlpha))
        return false;
    // Fixed sample beats. At each one the camera curve's value goes to selectCamera with 4 as its
    // second argument, and the other two curves are only evaluated.
    const float beats[] = {0.0f, 16.0f, 56.0f, 80.0f, 95.0f, 110.0f, 132.0f};
    for (float beat : beats)
    {
        Intro::selectCamera(camera->evaluate(beat), 4);
        gamma->evaluate(beat);
        decalAlpha->evaluate(beat);
    }
    return true;
}

bool fuzzGradient(const uint8_t* data, size_t size)
{
    std::string path = writeFuzzFile("colours.grad", data, size);
    // Accepted only when the gradient comes back exactly GRADIENT_BYTES long.
    return loadGradient(path).size() == static_cast<size_t>(GRADIENT_BYTES);
}

bool fuzzOutlines(const uint8_t* data, size_t size)
{
    std::string path = writeFuzzFile("shapes.ol", data, size);
    Reference<ShapeExtrude> extrude(new ShapeExtrude());
    // The outline reader is told to expect Intro::OUTLINE_PATH_COUNT paths, and its result is the
    // entry's result.
    return loadOutlines(path, extrude, Intro::OUTLINE_PATH_COUNT);
}
