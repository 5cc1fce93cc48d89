/*
 * Builds graphics content for effect tests: textures from decoded images, meshes from generated
 * arrays read back through RAWMeshLoader, vertex arrays bound to a program, and a G-buffer whose
 * three textures are registered by name. EffectsTest creates a Device only after the base GL setup
 * succeeds. TearDown resets that device and terminates the mesh, framebuffer, program and texture
 * registries, so names registered in one test do not carry into the next. Programs are built from
 * the shader directory and fetched back from ProgramRegistry by name. Readback helpers copy
 * framebuffer pixels or buffer contents into float vectors, which savePicture writes as PNG in the
 * test's temp directory.
 */
#include "effectsfixture.h"

#include "programbuilders.h"
#include "pngwriter.h"

#include "io/rawmeshloader.h"
#include "io/rmshformat.h"
#include "io/shaderloader.h"
#include "rend/framebufferregistry.h"
#include "rend/meshregistry.h"
#include "rend/programregistry.h"
#include "rend/texture2d.h"
#include "rend/textureregistry.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace effectstest
{
Reference<Texture> makeTextureFromImage(const ColorImage& image)
{
    // Copies the rows in reverse order, since GL takes the first uploaded row as the bottom. With
    // height 4, image row 0 (the top) lands at row 3, at t = 1.
    std::vector<unsigned char> rows(image.pixels.size());
    // Row stride in bytes, assuming one byte per channel and no row padding. It is computed in
    // size_t so that width * channels cannot overflow int.
    size_t row = size_t(image.width) * size_t(image.channels);
    for (int y = 0; y < image.height; ++y)
        std::copy(image.pixels.begin() + y * row, image.pixels.begin() + (y + 1) * row,
                  rows.begin() + (image.height - 1 - y) * row);
    // Any channel count other than 4 is uploaded as RGB.
    PixelFormat format = image.channels == 4 ? PF_RGBA_8888 : PF_RGB_888;
    return makeTexture2D(image.width, image.height, format, rows.data(), true);
}

Reference<Mesh> makeMesh(const rmshwriter::MeshSource& source)
{
    rmsh::MeshData data;
    // A null Reference means the arrays could not form mesh data.
    if (!rmshwriter::buildMeshData(source, data))
        return Reference<Mesh>();
    // Serialising and reloading sends the arrays through the same reader the engine uses for mesh
    // files.
    std::istringstream stream(rmshwriter::serialize(data));
    RAWMeshLoader loader;
    return loader.load(stream);
}

rmshwriter::MeshSource makeBoxSource(const Vector3<float>& c, const Vector3<float>& h)
{
    rmshwriter::MeshSource box;
    // Per face: normal axis and sign, then the two in-plane axes with u x v = normal.
    const int faces[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    for (int f = 0; f < 6; ++f)
    {
        // Even faces point along +axis and odd faces along -axis. Each odd face swaps u and v to
        // keep u x v equal to its normal: +x has u=y, v=z (y x z = +x), and -x has u=z, v=y (z x y
        // = -x).
        float sign = f % 2 == 0 ? 1.0f : -1.0f;
        int n = faces[f][0], u = faces[f][1], v = faces[f][2];
        // Index of this face's first vertex: each earlier face added 4 vertices of 3 floats, so
        // face f starts at 4f.
        uint32_t base = uint32_t(box.positions.size() / 3);
        // The corners run counter-clockwise in (u, v), so the triangles (0,1,2) and (0,2,3) wind
        // counter-clockwise about the outward normal.
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& corner : corners)
        {
            float p[3] = {0, 0, 0}, normal[3] = {0, 0, 0};
            p[n] = sign;
            p[u] = corner[0];
            p[v] = corner[1];
            normal[n] = sign;
            // Unit-cube corners are scaled per axis by the half size and offset by the centre.
            // With centre 0 and half size (1,2,3), the +y face sits at y = 2.
            box.positions.insert(box.positions.end(), {c.x + p[0] * h.x, c.y + p[1] * h.y, c.z + p[2] * h.z});
            box.normals.insert(box.normals.end(), {normal[0], normal[1], normal[2]});
            // Maps corner coordinates from -1..1 to texture coordinates 0..1.
            box.texcoords.insert(box.texcoords.end(), {corner[0] * 0.5f + 0.5f, corner[1] * 0.5f + 0.5f});
        }
        // Six indices per face, giving 24 vertices and 36 indices for the whole box.
        box.indices.insert(box.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // A single bin covers every index from 0.
    box.bins.push_back(rmshwriter::makeIndexBin(box.indices, 0, int(box.indices.size()), PT_TRIANGLES));
    return box;
}

rmshwriter::MeshSource makeSphereSource(const Vector3<float>& c, float radius, int rings, int segments)
{
    rmshwriter::MeshSource sphere;
    const float pi = 3.14159265f;
    // Builds rings+1 rows from theta 0 (y = +radius) to pi, each with segments+1 vertices. The
    // last vertex repeats phi = 0 at phi = 2pi so the seam gets u = 1. Rings 2 and segments 4 give
    // 15 vertices. Both counts must be positive because they divide.
    for (int r = 0; r <= rings; ++r)
    {
        float theta = pi * float(r) / rings;
        for (int s = 0; s <= segments; ++s)
        {
            float phi = 2.0f * pi * float(s) / segments;
            // n has unit length, so it serves as the normal and, times radius, as the offset from
            // the centre.
            float n[3] = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            sphere.positions.insert(sphere.positions.end(),
                                    {c.x + n[0] * radius, c.y + n[1] * radius, c.z + n[2] * radius});
            sphere.normals.insert(sphere.normals.end(), {n[0], n[1], n[2]});
            sphere.texcoords.insert(sphere.texcoords.end(), {float(s) / segments, float(r) / rings});
        }
    }
    const uint32_t row = uint32_t(segments + 1);
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // Joins each vertex a to its right neighbour b and to the vertices d and e on the next
            // row. With segments 4 (row 5), quad (0,0) uses a=0, b=1, d=5, e=6. Triangles on the
            // pole rows are degenerate because those vertices coincide.
            uint32_t a = uint32_t(r) * row + uint32_t(s), b = a + 1, d = a + row, e = d + 1;
            sphere.indices.insert(sphere.indices.end(), {a, b, d, b, e, d});
        }
    sphere.bins.push_back(rmshwriter::makeIndexBin(sphere.indices, 0, int(sphere.indices.size()), PT_TRIANGLES));
    return sphere;
}

Reference<VertexArrayObject> makeArrays(const Reference<Mesh>& mesh, const Reference<Program>& program)
{
    VertexArrayObjectBuilder arrays;
    arrays.setProgram(program);
    return arrays.buildVertexArrayObject(mesh);
}

Reference<Framebuffer> makeGBuffer(int width, int height)
{
    // The names matter because effects find these textures in TextureRegistry by name.
    TextureRegistry::add("diffuse_specular", makeTexture2D(width, height, PF_RGBA_8888, nullptr, false));
    TextureRegistry::add("normal_depth", makeTexture2D(width, height, PF_RGBA_FP32, nullptr, false));
    TextureRegistry::add("backbuffer_depth", makeTexture2D(width, height, PF_DEPTH_24, nullptr, false));
    // The attachments name registered textures, so the three add calls must come first.
    return makeFramebuffer(
        {{AT_COLOR0, "diffuse_specular"}, {AT_COLOR1, "normal_depth"}, {AT_DEPTH, "backbuffer_depth"}});
}

void EffectsTest::SetUp()
{
    testsupport::GLTest::SetUp();
    // After a fatal base failure, m_device stays null, and TearDown checks for that.
    if (HasFatalFailure())
        return;
    m_device = new Device();
    m_device->resetDevice();
}

void EffectsTest::TearDown()
{
    // The device is reset and released before the registries terminate. The base TearDown runs
    // after all of this fixture's own cleanup.
    if (m_device != nullptr)
        m_device->resetDevice();
    m_device = nullptr;
    MeshRegistry::terminate();
    FramebufferRegistry::terminate();
    ProgramRegistry::terminate();
    TextureRegistry::terminate();
    testsupport::GLTest::TearDown();
}

Reference<Program> EffectsTest::loadProgram(const std::string& name, std::vector<const char*> varyings)
{
    std::string base = std::string(QV_SOURCE_DATA_DIR) + "/shaders/";
    ShaderLoader loader;
    loader.setBasePath(base);
    bool built;
    // Non-empty varyings always select a feedback program. Otherwise, if shaders/name.geom can be
    // opened, a geometry program is built instead of the plain vertex + fragment one.
    if (!varyings.empty())
        built = buildFeedbackProgram(name, varyings.data(), int(varyings.size()), VBM_INTERLEAVED_ATTRIBS, loader);
    else if (std::ifstream(base + name + ".geom"))
        built = buildGeometryProgram(name, loader);
    else
        built = buildProgram(name, loader);
    // Relies on each build function registering the program under name.
    return built ? ProgramRegistry::get(name) : Reference<Program>();
}

std::vector<float> EffectsTest::readColor(const Reference<Framebuffer>& framebuffer, int width, int height,
                                          GLenum attachment)
{
    // Four floats per pixel. The size is computed in size_t to avoid int overflow.
    std::vector<float> pixels(size_t(width) * height * 4);
    // The framebuffer is left bound for reading after the call.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->getID());
    glReadBuffer(attachment);
    // The read starts at the lower-left corner, so rows come back bottom first.
    glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::vector<float> EffectsTest::readBuffer(const Reference<VertexBuffer>& buffer, size_t count)
{
    std::vector<float> values(count);
    buffer->bind();
    // Reads count floats from offset 0, so the buffer must hold at least count * 4 bytes.
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(count * sizeof(float)), values.data());
    buffer->unbind();
    return values;
}

std::string EffectsTest::savePicture(const std::string& name, const std::vector<float>& rgba, int width,
                                     int height) const
{
    // The file goes in the base fixture's temp directory, named after the picture.
    std::string path = tempDir() + "/" + name + ".png";
    testsupport::saveRgbaPng(path, rgba, width, height);
    return path;
}
}
