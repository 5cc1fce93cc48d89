/*
 * Loads one JPEG picture, a vertex and fragment program and a unit-square vertex buffer, registers
 * the texture and the program under fixed names, and draws the picture as one triangle strip at a
 * caller-given grey level. initiate must succeed before onDraw draws anything; onDraw returns
 * early while any resource is missing. releaseResources, also run by the destructor, drops the
 * references and removes both registry entries.
 */
#include "loadingscreen.h"

#include "core/assert.h"
#include "core/logger.h"
#include "io/jpegloader.h"
#include "io/shaderloader.h"
#include "rend/device.h"
#include "rend/program.h"
#include "rend/programregistry.h"
#include "rend/samplerset.h"
#include "rend/textureregistry.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"

namespace
{
// The unit square as a triangle strip.
const float blitVertices[8] = {1.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};

// Paths are relative to the working directory; the two registry names are separate keys, removed
// again by releaseResources.
const char* const IMAGE_FILE = "data/loading/loading.jpg";
const char* const VERTEX_FILE = "data/loading/loading.vs";
const char* const FRAGMENT_FILE = "data/loading/loading.fs";
const char* const TEXTURE_NAME = "loading.jpg";
const char* const PROGRAM_NAME = "loading";
}

LoadingScreen::LoadingScreen() {}

LoadingScreen::~LoadingScreen()
{
    releaseResources();
}

bool LoadingScreen::initiate()
{
    // Include names in the two sources are relative to the working directory.
    ShaderLoader shaderLoader;
    JPEGLoader jpegLoader;

    // Two floats per vertex feed the position attribute; the buffer holds only the unit square.
    m_vbo = new VertexBuffer();
    m_vbo->setStride(2 * sizeof(float));
    m_vbo->addAttribute(VS_POSITION, 0, 2);
    if (!m_vbo->create())
        return false;
    m_vbo->bind();
    m_vbo->bufferData(sizeof(blitVertices), blitVertices, BU_STATIC_DRAW);
    m_vbo->unbind();

    // A failed load logs and returns false with the vertex buffer already created; the destructor
    // still drops it.
    Reference<Texture> texture = jpegLoader.load(IMAGE_FILE);
    if (texture == nullptr)
    {
        Logger::getInstance()->logf("Unable to load the loading screen image %s", IMAGE_FILE);
        return false;
    }
    // Linear filtering with clamped edges, so sampling never wraps across the picture's borders.
    texture->bind();
    TextureState state = texture->getTextureState();
    state.magFilter = LINEAR;
    state.minFilter = LINEAR;
    state.wrapS = CLAMP_TO_EDGE;
    state.wrapT = CLAMP_TO_EDGE;
    texture->setTextureState(state);
    texture->unbind();
    TextureRegistry::add(TEXTURE_NAME, texture);

    // Both stages are needed: without its fragment stage the program would
    // still link and draw white. The loader has logged a file it could not read.
    Reference<Shader> vertex = shaderLoader.load(VERTEX_FILE, SHADER_VERTEX);
    Reference<Shader> fragment = shaderLoader.load(FRAGMENT_FILE, SHADER_FRAGMENT);
    if (vertex == nullptr || fragment == nullptr)
        return false;
    m_program = new Program();
    m_program->setName(PROGRAM_NAME);
    m_program->setVertexShader(vertex);
    m_program->setFragmentShader(fragment);
    if (!m_program->compile())
        return false;
    ProgramRegistry::add(PROGRAM_NAME, m_program);

    // The program's sampler loading is mapped by the texture's registry name, added just above.
    SamplerSetBuilder samplers;
    samplers.setProgram(m_program);
    samplers.createSamplerSet();
    samplers.mapSampler("loading", TEXTURE_NAME);
    m_samplerSet = samplers.getSamplerSet();

    VertexArrayObjectBuilder arrays;
    arrays.setProgram(m_program);
    m_vao = arrays.buildVertexArrayObject(m_vbo);
    return true;
}

void LoadingScreen::onDraw(Reference<Device>& device, float level)
{
    QV_ASSERT(m_vbo != 0);
    QV_ASSERT(m_vao != 0);
    QV_ASSERT(m_program != 0);
    QV_ASSERT(m_samplerSet != 0);
    QV_ASSERT(device != 0);
    // Drawing with any of them missing would dereference null.
    if (m_vbo == nullptr || m_vao == nullptr || m_program == nullptr || m_samplerSet == nullptr || device == nullptr)
        return;

    device->setProgram(m_program);
    // The same level goes into red, green and blue with alpha 1; a fade passes levels from 0 to 1
    // over its frames.
    m_program->setUniform4f("color", level, level, level, 1.0f);
    device->setSamplerSet(m_samplerSet);
    device->setVertexArrayObject(m_vao);
    device->drawArrays(PT_TRIANGLE_STRIP, 0, 4);
    // Unbinds the vertex array so later drawing does not inherit it.
    device->setVertexArrayObject(Reference<VertexArrayObject>());
}

void LoadingScreen::releaseResources()
{
    m_vao = nullptr;
    m_vbo = nullptr;
    m_samplerSet = nullptr;
    m_program = nullptr;
    // Removal goes by the fixed names, whatever initiate reached.
    TextureRegistry::remove(TEXTURE_NAME);
    ProgramRegistry::remove(PROGRAM_NAME);
}
