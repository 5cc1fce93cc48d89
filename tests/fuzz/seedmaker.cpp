// Writes the starting corpus of every fuzz target with the project's own
// writers: seedmaker <folder> makes <folder>/<target>/seed-<n> files.
#include "gradient.h"
#include "audiowriter.h"
#include "jpegwriter.h"
#include "lightwavescenewriter.h"
#include "outlinewriter.h"
#include "parameterfile.h"
#include "preparetofight/preparetofightparameters.h"
#include "thefight/thefightparameters.h"
#include "thegun/thegunparameters.h"
#include "thesentinel/sentinelparameters.h"
#include "theskies/theskiesparameters.h"
#include "pngwriter.h"
#include "rmshwriter.h"

#include "core/gzstream.h"
#include "math/envelope.h"
#include "particlesystem.h"
#include "postprocessingblock.h"
#include "rend/primitivetype.h"
#include "springsystem.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace
{
// Output folder from the command line; each target's seeds go in a subfolder named after it.
std::string s_root;
// Cleared by any failed step. Later seeds are still written, and main turns this flag into its
// exit status.
bool s_ok = true;

// Creates the target's folder if needed, on every call, and returns it with a trailing '/'.
// Failure only clears s_ok.
std::string folder(const std::string& target)
{
    std::string path = s_root + "/" + target + "/";
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        s_ok = false;
    return path;
}

// Moves a file written under a name with the extension its writer wants.
void moveSeed(const std::string& from, const std::string& to)
{
    std::error_code error;
    std::filesystem::rename(from, to, error);
    if (error)
        s_ok = false;
}

// For example, target "png" with n 2 gives "<root>/png/seed-2", with no extension.
std::string seedPath(const std::string& target, int n)
{
    return folder(target) + "seed-" + std::to_string(n);
}

// Writes the bytes as they are. A failed open or write only clears s_ok.
void writeSeed(const std::string& target, int n, const std::string& bytes)
{
    std::ofstream file(seedPath(target, n), std::ios::out | std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file)
        s_ok = false;
}

// Reports, by name, a writer that returned false and records the failure.
void check(bool ok, const char* what)
{
    if (!ok)
    {
        std::fprintf(stderr, "seedmaker: unable to write %s\n", what);
        s_ok = false;
    }
}

// Reads a whole file as bytes; a file that cannot be opened gives an empty string, and this
// function reports no error.
std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void contentListSeeds()
{
    // Seed 0 is the program's own content list. Seed 1 is written by hand to hold one of each
    // element kind readElement parses: song, texture, filtering, wrap, renderbuffer, attachment,
    // feedback and cubemap.
    writeSeed("contentlist", 0, readText(QV_SOURCE_DATA_DIR "/demo.xml"));
    writeSeed("contentlist", 1,
              "<?xml version=\"1.0\"?>\n<demo>\n<song file=\"a.ogg\" bpm=\"140\" start=\"4\" stop=\"8\" looping=\"yes\"/>\n"
              "<framebuffers>\n<texture name=\"t\" width=\"screen/2\" height=\"256\" format=\"RGBA16F\">\n"
              "<sampler><filtering mag=\"linear\" min=\"nearest\"/><wrap s=\"repeat\" t=\"clamp\" r=\"mirror\"/></sampler>\n"
              "</texture>\n<renderbuffer name=\"d\" width=\"screen\" height=\"screen\" format=\"DEPTH24\"/>\n"
              "<fbo name=\"f\"><attachment buffer=\"t\" type=\"color0\"/><attachment buffer=\"d\" type=\"depth\"/></fbo>\n"
              "</framebuffers>\n<shaders><program name=\"p\" vert=\"yes\" frag=\"yes\"><feedback type=\"separate\">"
              "<varying name=\"v\"/></feedback></program></shaders>\n"
              "<textures><image name=\"i\" file=\"i.png\" premult=\"yes\"/><cubemap name=\"c\" file=\"c\"/></textures>\n"
              "<models><mesh name=\"m\" file=\"m.rmsh\"/></models>\n</demo>\n");
}

// A 3-by-3 grid of vertices with texture coordinates. Variant 0 adds normals. Variant 1 drops the
// normals and adds strip and fan index bins. Variant 2 adds normals, tangents and colours.
rmsh::MeshData buildMesh(int variant)
{
    rmshwriter::MeshSource source;
    const int rows = 3;
    // Positions run 0 to 2 on each axis, and texture coordinates are x/2 and y/2, so 0, 0.5 and 1.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < rows; ++x)
        {
            source.positions.insert(source.positions.end(), {float(x), float(y), 0.0f});
            if (variant != 1)
                source.normals.insert(source.normals.end(), {0.0f, 0.0f, 1.0f});
            if (variant == 2)
            {
                source.tangents.insert(source.tangents.end(), {1.0f, 0.0f, 0.0f, 1.0f});
                // Colour bytes step by 80 per row or column, so 0, 80 and 160, which all fit in a
                // byte.
                source.colors.insert(source.colors.end(), {uint8_t(x * 80), uint8_t(y * 80), 40, 255});
            }
            source.texcoords.insert(source.texcoords.end(), {float(x) / 2.0f, float(y) / 2.0f});
        }
    // Two triangles per grid cell and four cells, giving 24 indices. For the cell at x 0, y 0, a
    // is 0 and the triangles are (0,1,3) and (1,4,3).
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < rows; ++x)
        {
            uint32_t a = uint32_t(y * rows + x);
            source.indices.insert(source.indices.end(), {a, a + 1, a + rows, a + 1, a + rows + 1, a + rows});
        }
    if (variant == 1)
    {
        // A strip and a fan behind the triangle list, each in its own bin.
        size_t list = source.indices.size();
        // Six strip indices weaving the first two rows, then five fan indices starting at vertex
        // 4. The bins below receive start and count 0/24, 24/6 and 30/5.
        source.indices.insert(source.indices.end(), {0, 3, 1, 4, 2, 5});
        source.indices.insert(source.indices.end(), {4, 0, 1, 2, 5});
        source.bins.push_back(rmshwriter::makeIndexBin(source.indices, 0, int(list), PT_TRIANGLES));
        source.bins.push_back(rmshwriter::makeIndexBin(source.indices, int(list), 6, PT_TRIANGLE_STRIP));
        source.bins.push_back(rmshwriter::makeIndexBin(source.indices, int(list) + 6, 5, PT_TRIANGLE_FAN));
    }
    rmsh::MeshData mesh;
    check(rmshwriter::buildMeshData(source, mesh), "a mesh");
    return mesh;
}

void meshSeeds()
{
    for (int variant = 0; variant < 3; ++variant)
    {
        rmsh::MeshData mesh = buildMesh(variant);
        // The same mesh appears twice: serialized plainly as an rmsh seed, and written by the gzip
        // writer as an rmzh seed.
        writeSeed("rmsh", variant, rmshwriter::serialize(mesh));
        // The gzip writer receives a ".rmzh" name; the rename then gives the seed the
        // extensionless name the other seeds have.
        check(rmshwriter::writeFile(seedPath("rmzh", variant) + ".rmzh", mesh), "a gzip mesh");
        moveSeed(seedPath("rmzh", variant) + ".rmzh", seedPath("rmzh", variant));
    }
}

void imageSeeds()
{
    int n = 0;
    for (int channels = 1; channels <= 4; ++channels)
    {
        ColorImage image;
        // Sizes change with the channel count: 1 channel gives 6x4, 2 gives 7x3, 3 gives 8x4 and 4
        // gives 9x3.
        image.width = 5 + channels;
        image.height = 3 + channels % 2;
        image.channels = channels;
        for (int i = 0; i < image.width * image.height * channels; ++i)
            image.pixels.push_back(static_cast<unsigned char>(i * 37));
        check(writeColorPng(seedPath("png", n++), image), "a PNG");
    }
    IndexedImage indexed;
    indexed.width = 4;
    indexed.height = 4;
    for (int i = 0; i < 16; ++i)
        indexed.indices.push_back(static_cast<unsigned char>(i * 9));
    // 256 palette entries of three bytes each.
    for (int i = 0; i < 256 * 3; ++i)
        indexed.palette.push_back(static_cast<unsigned char>(i));
    check(writeIndexedPng(seedPath("png", n++), indexed), "a palette PNG");

    // Three JPEG sizes, two of them not multiples of 8 on some side.
    const int sizes[][2] = {{8, 8}, {17, 5}, {3, 40}};
    for (int s = 0; s < 3; ++s)
    {
        std::vector<unsigned char> rgb;
        for (int i = 0; i < sizes[s][0] * sizes[s][1] * 3; ++i)
            rgb.push_back(static_cast<unsigned char>(i * 13 + s * 50));
        // Quality is 40, 65 and 90 for the three sizes.
        check(writeJPEG(seedPath("jpeg", s), rgb.data(), sizes[s][0], sizes[s][1], 40 + s * 25), "a JPEG");
    }
}

void shaderSeeds()
{
    const std::string separator(1, '\0');
    // Pieces in order: main, then common.glsl, lib/light.glsl, noise.glsl and deep/a/b.glsl. Main
    // includes common.glsl, which includes lib/light.glsl. The last piece is written as
    // deep/a/b.glsl and includes that same name.
    writeSeed("shader", 0,
              "#version 330\n#include <common.glsl>\nvoid main() { gl_Position = vec4(0.0); }\n" + separator +
                  "// common\n#include <lib/light.glsl>\nfloat shade(float x) { return x; }\n" + separator +
                  "float light() { return 1.0; }\n" + separator + "float noise() { return 0.5; }\n" + separator +
                  "#include <deep/a/b.glsl>\n");
    // Main includes noise.glsl and lib/light.glsl. The piece written as noise.glsl includes
    // common.glsl with text after the include on the same line.
    writeSeed("shader", 1,
              "#include <noise.glsl>\n#include <lib/light.glsl>\nvoid main() {}\n" + separator + "float c;\n" +
                  separator + "vec3 l;\n" + separator + "#include <common.glsl> trailing\n" + separator + "float n;\n");
}

void lightwaveSeeds()
{
    // Five items. The indices returned by scene.add wire the object layer to the null item as
    // parent and to the camera as target, and the bone to the null item as parent.
    LightwaveScene scene;
    LightwaveItem camera;
    camera.kind = LIK_CAMERA;
    camera.name = "Camera";
    camera.setStaticTransform(Vector3<float>(0.0f, 2.0f, -8.0f), Vector3<float>(0.1f, 0.2f, 0.0f));
    // Channel 2 gets a keyed curve built from a constant plus two keys of different span types.
    // The third key's params are then set directly, and its post-behaviour is oscillate.
    camera.channels[2] = LightwaveEnvelope::constant(-8.0f).key(2.0f, 4.0f, LST_TCB).key(4.0f, 1.0f, LST_BEZIER2);
    camera.channels[2].keys[2].params[0] = -0.2f;
    camera.channels[2].keys[2].params[2] = 0.2f;
    camera.channels[2].postBehavior = LB_OSCILLATE;
    int cameraIndex = scene.add(camera);

    LightwaveItem root;
    root.kind = LIK_NULL_OBJECT;
    root.name = "root";
    root.setStaticTransform(Vector3<float>(0.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.0f),
                            Vector3<float>(2.0f, 2.0f, 2.0f));
    // Channel 3 of the null item gets Hermite and Catmull-Rom keys with a repeating pre-behaviour,
    // and its dissolve gets a stepped key.
    root.channels[3] = LightwaveEnvelope::constant(0.0f).key(3.0f, 6.28f, LST_HERMITE).key(5.0f, 0.0f, LST_CATMULLROM);
    root.channels[3].preBehavior = LB_REPEAT;
    root.dissolve = LightwaveEnvelope::constant(0.0f).key(1.0f, 1.0f, LST_STEPPED);
    root.pivot = Vector3<float>(0.5f, 0.0f, 0.0f);
    int rootIndex = scene.add(root);

    LightwaveItem layer;
    layer.kind = LIK_OBJECT_LAYER;
    layer.name = "Objects/ship.lwo";
    layer.layer = 2;
    layer.parent = rootIndex;
    layer.target = cameraIndex;
    layer.setStaticTransform(Vector3<float>(1.0f, 0.0f, 0.0f), Vector3<float>(0.0f, 0.5f, 0.0f));
    scene.add(layer);

    LightwaveItem light;
    light.kind = LIK_LIGHT;
    light.name = "Light";
    light.lightType = LLT_PROJECTIVE;
    light.intensityEnvelope = LightwaveEnvelope::constant(1.0f).key(2.0f, 0.0f, LST_LINEAR);
    light.projectionImage = "Images/logo.png";
    light.setStaticTransform(Vector3<float>(0.0f, 5.0f, 0.0f), Vector3<float>(0.0f, 1.5f, 0.0f));
    scene.add(light);

    LightwaveItem bone;
    bone.kind = LIK_BONE;
    bone.name = "bone";
    bone.parent = rootIndex;
    bone.boneRestLength = 2.0f;
    bone.setStaticTransform(Vector3<float>(0.0f, 1.0f, 0.0f), Vector3<float>(0.0f, 0.0f, 0.3f));
    scene.add(bone);

    std::string text, error;
    // Seed 0 is the scene as text. Seed 1 is the gzip file from writeLightwaveScene, written under
    // a ".lwz" name and then renamed.
    check(buildLightwaveSceneText(scene, text, error), "a scene");
    writeSeed("lwscene", 0, text);
    check(writeLightwaveScene(scene, seedPath("lwscene", 1) + ".lwz"), "a gzip scene");
    moveSeed(seedPath("lwscene", 1) + ".lwz", seedPath("lwscene", 1));
}

// Variant 0 has two stepped keys. Variants 1 and 2 have six keys, one of each kind, and differ
// only in the first behaviour passed to setBehaviors: offset repeat or linear. Both use oscillate
// as the second.
Reference<Envelope> buildEnvelope(int variant)
{
    Reference<Envelope> envelope(new Envelope());
    if (variant == 0)
    {
        envelope->addKey(EnvelopeKey::createStepped(0.0f, 0.0f));
        envelope->addKey(EnvelopeKey::createStepped(3.0f, 16.0f));
        return envelope;
    }
    envelope->addKey(EnvelopeKey::createLinear(0.0f, 0.0f));
    envelope->addKey(EnvelopeKey::createTCB(1.0f, 2.0f, 0.5f, -0.5f, 0.25f));
    envelope->addKey(EnvelopeKey::createHermite(2.0f, 3.0f));
    envelope->addKey(EnvelopeKey::createBezier(0.5f, 4.0f, 0.2f, 0.8f));
    envelope->addKey(EnvelopeKey::createBezier2(1.5f, 6.0f, -0.5f, 0.1f, 0.5f, -0.1f));
    envelope->addKey(EnvelopeKey::createCatmullRom(0.0f, 8.0f));
    envelope->setBehaviors(variant == 1 ? Envelope::EB_OFFSET_REPEAT : Envelope::EB_LINEAR, Envelope::EB_OSCILLATE);
    return envelope;
}

void envelopeSeeds()
{
    for (int variant = 0; variant < 3; ++variant)
    {
        std::ostringstream stream(std::ios::binary);
        // Each variant goes in its own stream, so each seed holds exactly one record.
        check(buildEnvelope(variant)->writeToStream(stream), "an envelope");
        writeSeed("envelope", variant, stream.str());
    }
    // Motion seed written by hand with two channels. The second channel uses CRLF line ends, so
    // both line-ending styles reach the reader.
    writeSeed("motion", 0,
              "LWMO\n3\n\nNumChannels 2\nChannel 0\n{ Envelope\n  3\n  Key 0 0 3 0 0 0 0 0 0 0\n"
              "  Key 10 2.5 0 0.5 -0.5 0.2 0 0 0 0\n  Key 4 5 5 -0.5 0.1 0.5 -0.1 0 0 0\n  Behaviors 1 2\n}\n"
              "Channel 1\r\n{ Envelope\r\n  1\r\n  Key 4.5 1 6 0.5\r\n  Behaviors 4 3\r\n}\r\n");
}

void postProcessingSeeds()
{
    PostProcessingSettings settings;
    std::ostringstream records(std::ios::binary);
    // One record of each effect, in the order fuzzEffectRecords reads them. Edge detection and
    // MLAA come from default-built objects rather than from settings members.
    check(settings.blur.write(records) && settings.glow.write(records) && settings.lightStreaks.write(records) &&
              settings.radialBlur.write(records) && settings.motionBlur.write(records) &&
              EdgeDetectionSettings().write(records) && MLAASettings().write(records) &&
              settings.mssao.write(records),
          "the effect records");
    writeSeed("effects", 0, records.str());

    std::ostringstream plain(std::ios::binary);
    check(writePostProcessingBlock(plain, settings), "a post-processing block");
    // Blit seed 0 is the default block. Seed 1 sets every even index enabled, passes to the index
    // plus one, and a non-default glow colour: index 0 is enabled with 1 pass, index 1 disabled
    // with 2.
    writeSeed("blit", 0, plain.str());
    for (int i = 0; i < PPT_COUNT; ++i)
    {
        settings.blit.enabled[i] = i % 2 == 0;
        settings.blit.passes[i] = i + 1;
    }
    settings.glow.color = Vector4<float>(0.75f, 0.5f, 0.3f, 0.5f);
    std::ostringstream varied(std::ios::binary);
    check(writePostProcessingBlock(varied, settings), "a post-processing block");
    writeSeed("blit", 1, varied.str());
}

// The parts' parameter files as the content builder writes them: the file
// itself (gzip) and its bytes unpacked.
void partParameterSeeds(const std::string& target, bool (*write)(const std::string&), const char* fileName)
{
    // The writer fills a scratch folder named "scratch-<target>", which is removed at the end.
    const std::string scratch = folder("scratch-" + target);
    check(write(scratch), fileName);
    const std::string path = scratch + "/" + fileName;
    // Seed 0 is the file exactly as written.
    writeSeed(target, 0, readText(path));
    // Reading through gzifstream's buffer gives the unpacked bytes, which become seed 1 because
    // openParameterFile reads plain bytes through the same stream.
    gzifstream stream(path.c_str(), std::ios::in | std::ios::binary);
    std::ostringstream unpacked(std::ios::binary);
    unpacked << stream.rdbuf();
    writeSeed(target, 1, unpacked.str());
    std::error_code error;
    std::filesystem::remove_all(scratch, error);
}

void partFileSeeds()
{
    partParameterSeeds("ptfparams", preparetofightparameters::writePrepareToFightParameters, "preparetofight.dat");
    partParameterSeeds("skiesparams", theskiesparameters::writeTheSkiesParameters, "theskies.dat");
    partParameterSeeds("sentinelparams", sentinelparameters::writeSentinelParameters, "thesentinel.dat");
    partParameterSeeds("gunparams", thegunparameters::writeTheGunParameters, "thegun.dat");
    partParameterSeeds("fightparams", thefightparameters::writeTheFightParameters, "thefight.dat");

    PostProcessingSettings post;
    post.blit.enabled[PPT_GLOW] = true;
    post.blit.enabled[PPT_SSAO] = true;
    std::ostringstream curves(std::ios::binary);
    // Three curves in one stream, in the order readCurves takes them: camera, gamma and decal
    // alpha, so the camera curve is variant 0's stepped one.
    for (int variant = 0; variant < 3; ++variant)
        check(buildEnvelope(variant)->writeToStream(curves), "the intro curves");
    // The intro file is written straight to seed 0, with the glow and SSAO blits enabled in its
    // post-processing block.
    check(writeParameterFile(seedPath("introparams", 0), post, curves.str()), "a parameter file");

    std::vector<unsigned char> gradient = buildIntroGradient();
    writeSeed("gradient", 0, std::string(gradient.begin(), gradient.end()));
    // Seed 1 is only the first 100 bytes of the gradient.
    writeSeed("gradient", 1, std::string(gradient.begin(), gradient.begin() + 100));

    std::vector<OutlineShape> shapes;
    // Nine closed outlines with 3 to 11 points each. Because of p % points, the last point repeats
    // point 0: a triangle has 4 points, the 4th equal to the 1st.
    for (int s = 0; s < 9; ++s)
    {
        OutlineShape shape;
        const int points = 3 + s;
        for (int p = 0; p <= points; ++p)
        {
            float angle = 6.2831853f * float(p % points) / float(points);
            // Each point holds a position on an ellipse 0.1 wide and 0.05 high, then the unscaled
            // cosine and sine of its angle.
            shape.push_back({std::cos(angle) * 0.1f, std::sin(angle) * 0.05f, std::cos(angle), std::sin(angle)});
        }
        shapes.push_back(shape);
    }
    writeSeed("outlines", 0, serializeOutlines(shapes));
}

void systemSeeds()
{
    Reference<SpringSystem> springs(new SpringSystem());
    // Six particles in a vertical line, with the true flag only on the first. Edges link each
    // particle to the next, with a third argument alternating -1 and 1.
    for (int i = 0; i < 6; ++i)
        springs->addParticle(Vector3<float>(0.0f, float(i), 0.0f), i == 0);
    for (int i = 0; i + 1 < 6; ++i)
        springs->addEdge(i, i + 1, i % 2 == 0 ? -1.0f : 1.0f);
    std::ostringstream springStream(std::ios::binary);
    check(springs->writeToStream(springStream), "a spring system");
    writeSeed("ssys", 0, springStream.str());

    Reference<ParticleSystem> particles(new ParticleSystem());
    particles->getParticles().allocate(4, 4);
    for (int i = 0; i < 4; ++i)
    {
        // Four particles, each with a distinct position and value, so the record is not all zeros.
        ParticleSystem::Particle& p = particles->getParticles()[i];
        p.position.set(float(i), 0.0f, 1.0f);
        p.vector1.set(0.0f, 1.0f, 0.0f);
        p.vector2.set(1.0f, 0.5f, 0.25f);
        p.value0 = p.value1 = p.value2 = float(i) * 0.5f;
    }
    std::ostringstream particleStream(std::ios::binary);
    check(particles->writeToStream(particleStream), "a particle system");
    writeSeed("psys", 0, particleStream.str());
}

void songSeeds()
{
    // Two songs of 2048 frames: mono at 22050 and stereo at 44100. The samples are interleaved by
    // channel, and each channel gets its own sine frequency.
    const int rates[] = {22050, 44100};
    for (int s = 0; s < 2; ++s)
    {
        const int channels = s + 1;
        const long frames = 2048;
        std::vector<float> samples;
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                samples.push_back(0.5f * std::sin(0.05f * float(f) * float(c + 1)));
        check(writeOggVorbis(seedPath("song", s), samples.data(), frames, channels, rates[s], 0.1), "a song");
    }
}
}

int main(int argc, char** argv)
{
    // Exactly one argument, the output folder, is required; a usage error exits with 2.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: seedmaker <folder>\n");
        return 2;
    }
    s_root = argv[1];
    // Each group writes only its own targets' folders, plus scratch folders it removes itself.
    contentListSeeds();
    meshSeeds();
    imageSeeds();
    shaderSeeds();
    lightwaveSeeds();
    envelopeSeeds();
    postProcessingSeeds();
    partFileSeeds();
    systemSeeds();
    songSeeds();
    // 0 only when every seed was written; the regression test requires 0 before it reads any seed.
    return s_ok ? 0 : 1;
}
