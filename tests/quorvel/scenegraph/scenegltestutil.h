#pragma once

#include "glcontext.h"
#include "programsource.h"
#include "rend/device.h"
#include "rend/indexbin.h"
#include "rend/indexbuffer.h"
#include "rend/program.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"
#include "scenegraph/model.h"
#include "scenegraph/scene.h"
#include "scenegraph/state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scenetest
{
using testsupport::RGBA;

// Three squares in the plane z = 0, one index bin each, seen through identity
// view and projection on the 32-pixel target:
//   bin 0: x in [-1, -0.5]   -> pixel columns 0..7   (sample column 4)
//   bin 1: x in [-0.25, 0.25] -> columns 12..19       (sample column 16)
//   bin 2: x in [0.5, 1]     -> columns 24..31       (sample column 28)
// all with y in [-0.5, 0.5] -> rows 8..23 (sample row 16).
const int BIN_COLUMNS[3] = {4, 16, 28};
const int SAMPLE_ROW = 16;

// Fixture: a device on the test target, a state set on the device, the
// three-square mesh and helpers to build programs and draw scenes.
class SceneGLTest : public testsupport::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        m_device = new Device();
        m_device->resetDevice();
        m_target.bind();
        m_target.clear(0.25f, 0.f, 0.f, 1.f);
        m_stateSet = new StateSet();
        m_stateSet->setDevice(m_device);
        m_stateSet->reset();
        buildSquares();
    }

    void TearDown() override
    {
        m_stateSet = nullptr;
        m_vao = nullptr;
        m_vertexBuffer = nullptr;
        m_indexBuffer = nullptr;
        m_device = nullptr;
        GLTest::TearDown();
    }

    void buildSquares()
    {
        const float xs[3][2] = {{-1.f, -0.5f}, {-0.25f, 0.25f}, {0.5f, 1.f}};
        std::vector<float> positions;
        std::vector<uint16_t> indices;
        for (int i = 0; i < 3; ++i)
        {
            const float corners[4][2] = {{xs[i][0], -0.5f}, {xs[i][1], -0.5f}, {xs[i][1], 0.5f}, {xs[i][0], 0.5f}};
            for (const auto& c : corners)
            {
                positions.push_back(c[0]);
                positions.push_back(c[1]);
                positions.push_back(0.f);
            }
            const uint16_t base = uint16_t(4 * i);
            const uint16_t quad[6] = {base, uint16_t(base + 1), uint16_t(base + 2),
                                      base, uint16_t(base + 2), uint16_t(base + 3)};
            indices.insert(indices.end(), quad, quad + 6);
            IndexBin& bin = m_bins[i];
            bin.firstIndex = 6 * i;
            bin.lastIndex = 6 * i + 5;
            bin.indexCount = 6;
            bin.minVertex = 4 * i;
            bin.maxVertex = 4 * i + 3;
            bin.primitiveType = PT_TRIANGLES;
        }
        m_vertexBuffer = new VertexBuffer();
        m_vertexBuffer->setStride(12);
        m_vertexBuffer->addAttribute(VS_POSITION, 0, 3);
        ASSERT_TRUE(m_vertexBuffer->create());
        m_vertexBuffer->bind();
        m_vertexBuffer->bufferData(positions.size() * sizeof(float), positions.data(), BU_STATIC_DRAW);
        m_vertexBuffer->unbind();
        m_indexBuffer = new IndexBuffer();
        ASSERT_TRUE(m_indexBuffer->create());
        m_indexBuffer->bind();
        m_indexBuffer->bufferData(indices.size() * sizeof(uint16_t), indices.data(), BU_STATIC_DRAW);
        m_indexBuffer->unbind();

        Reference<Program> program = colorProgram(0, 0, 0);
        ASSERT_TRUE(program != nullptr);
        VertexArrayObjectBuilder builder;
        builder.setProgram(program);
        m_vao = builder.buildVertexArrayObject(m_vertexBuffer, m_indexBuffer);
        ASSERT_TRUE(m_vao != nullptr);
    }

    // A program that places POSITION with the model-view-projection matrix and
    // writes a constant colour (components 0..255).
    static Reference<Program> colorProgram(int r, int g, int b)
    {
        const std::string fragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(" + std::to_string(r) +
                                     ".0, " + std::to_string(g) + ".0, " + std::to_string(b) +
                                     ".0, 255.0) / 255.0; }\n";
        return testsupport::makeProgram(MVP_VERTEX_SHADER, fragment, "", "color");
    }

    static const char* const MVP_VERTEX_SHADER;

    Reference<Node> vaoModel() { return new VAOModel(m_vao); }
    Reference<Node> subModel(int bin) { return new SubModel(m_bins[bin]); }

    // Draws the tree through a scene with an identity view, as a part does:
    // reset, then draw; the scene is released afterwards but the caller's
    // references keep the nodes.
    void drawTree(const Reference<Node>& root, unsigned nodeMask = 0)
    {
        Matrix4<float> view;
        setIdentity(view);
        Reference<Scene> scene = new Scene();
        scene->setRoot(root);
        scene->update(0.f);
        m_stateSet->reset();
        scene->draw(view, m_stateSet, nodeMask);
        scene->setRoot(Reference<Node>()); // keep the caller's tree linked
    }

    RGBA binPixel(int bin) { return m_target.pixel(BIN_COLUMNS[bin], SAMPLE_ROW); }
    RGBA clearPixel() { return m_target.pixel(16, 28); }

    Reference<Device> m_device;
    Reference<StateSet> m_stateSet;
    Reference<VertexBuffer> m_vertexBuffer;
    Reference<IndexBuffer> m_indexBuffer;
    Reference<VertexArrayObject> m_vao;
    IndexBin m_bins[3];
};

inline const char* const SceneGLTest::MVP_VERTEX_SHADER =
    "#version 330 core\n"
    "uniform mat4 ModelViewProjectionMatrix;\n"
    "in vec3 POSITION;\n"
    "void main() { gl_Position = ModelViewProjectionMatrix * vec4(POSITION, 1.0); }\n";

const RGBA CLEAR_RED = {64, 0, 0, 255};
} // namespace scenetest
