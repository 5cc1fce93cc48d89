#pragma once

// A real context with the registries the production's effects look their
// content up in, programs built from the repository's shader sources, and
// helpers to read back and save what was drawn.

#include "glcontext.h"
#include "gltextures.h"

#include "core/reference.h"
#include "pngwriter.h"
#include "rmshwriter.h"

#include "rend/device.h"
#include "rend/mesh.h"
#include "rend/framebuffer.h"
#include "rend/pixelformat.h"
#include "rend/program.h"
#include "rend/texture.h"
#include "rend/vertexarrayobject.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace effectstest
{
using testsupport::makeTexture2D;
// A picture (top row first) as the image loader makes it a texture: upright,
// its top row at t = 1, filtered linearly.
Reference<Texture> makeTextureFromImage(const ColorImage& image);
// A framebuffer of registered textures.
using testsupport::makeFramebuffer;

// A mesh on the graphics processor from arrays, through the engine's own mesh
// reader; null when the arrays do not make a mesh.
Reference<Mesh> makeMesh(const rmshwriter::MeshSource& source);
// A closed axis-aligned box (positions, outward normals, texture coordinates),
// one bin of triangles.
rmshwriter::MeshSource makeBoxSource(const Vector3<float>& centre, const Vector3<float>& halfSize);
// A sphere of triangles with outward normals and texture coordinates, one bin.
rmshwriter::MeshSource makeSphereSource(const Vector3<float>& centre, float radius, int rings, int segments);
// The mesh's vertex arrays built for the program, as the scene builds its own.
Reference<VertexArrayObject> makeArrays(const Reference<Mesh>& mesh, const Reference<Program>& program);
// Registers the G-buffer textures "diffuse_specular", "normal_depth" and
// "backbuffer_depth" at the size and returns a framebuffer of the three.
Reference<Framebuffer> makeGBuffer(int width, int height);

class EffectsTest : public testsupport::GLTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds and registers a program of data/shaders as the content list does:
    // vertex + fragment, with a geometry stage when its file exists, or, with
    // varyings, vertex + geometry capturing them interleaved. Null on failure.
    Reference<Program> loadProgram(const std::string& name, std::vector<const char*> varyings = {});

    // RGBA floats of a colour attachment of the framebuffer, bottom row first.
    std::vector<float> readColor(const Reference<Framebuffer>& framebuffer, int width, int height,
                                 GLenum attachment = GL_COLOR_ATTACHMENT0);
    // The first count floats of a buffer.
    static std::vector<float> readBuffer(const Reference<VertexBuffer>& buffer, size_t count);
    // Writes RGBA floats (bottom row first, clamped to 0..1) as a PNG in the
    // test's directory; returns the path.
    std::string savePicture(const std::string& name, const std::vector<float>& rgba, int width, int height) const;

    Reference<Device> m_device;
};
}
