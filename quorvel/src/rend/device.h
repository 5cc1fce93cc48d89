#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "math/matrix3.h"
#include "math/matrix4.h"
#include "math/vector4.h"
#include "rend/drawstate.h"
#include "rend/framebuffer.h"
#include "rend/indexbuffer.h"
#include "rend/matrixtype.h"
#include "rend/primitivetype.h"
#include "rend/program.h"
#include "rend/query.h"
#include "rend/samplerset.h"
#include "rend/texture.h"
#include "rend/vertexarrayobject.h"
#include "rend/vertexbuffer.h"

#include <GL/glew.h>

#include <string>

enum ClearFlag
{
    CLEAR_COLOR = 1,
    CLEAR_DEPTH = 2,
    CLEAR_STENCIL = 4
};

enum ConditionalRenderingType
{
    CRT_QUERY_WAIT = 0,
    CRT_QUERY_NO_WAIT,
    CRT_QUERY_BY_REGION_WAIT,
    CRT_QUERY_BY_REGION_NO_WAIT,
    CRT_MAX_CONDITIONAL_RENDERING_TYPES
};

// True when the OpenGL vendor string seen by the Device lacks "NVIDIA".
bool isAMDDriver();

// The rendering front end every draw goes through. It holds the current
// framebuffer, program, buffers, vertex array object and sampler set (one
// reference each, so they live while current), sends fixed-function state
// only where it differs from its caches, keeps the fifteen standard matrices
// and counts switches and draws per frame.
//
// Vertex-array state belongs to the vertex array object: switching programs
// leaves every array object's enabled arrays as they are.
class Device : public Object
{
public:
    Device();
    ~Device() override;

    // Back to the frame-start state: default render state, identity matrices,
    // nothing bound but the default vertex array object and the framebuffer.
    void resetDevice();
    void resetStatistics();

    // Render target, viewport and clears.
    void setFramebuffer(const Reference<Framebuffer>& framebuffer);
    void setBackbuffer(int width, int height);
    const Reference<Framebuffer>& getFramebuffer() const { return m_framebuffer; }
    void setViewport(int x, int y, int width, int height);
    void setScissor(int x, int y, int width, int height);
    void setClearColor(const Vector4<float>& color);
    void setClearDepth(float depth);
    void setClearStencil(int stencil);
    void clear(unsigned clearMask);
    void clearColorBuffer(int drawBuffer, const float* value);
    void clearColorBuffer(int drawBuffer, const int* value);
    void clearColorBuffer(int drawBuffer, const unsigned int* value);
    void clearDepthStencilBuffer(int drawBuffer, float depth, int stencil);
    void flush();

    // Programs and samplers.
    void setProgram(const Reference<Program>& program);
    const Reference<Program>& getProgram() const { return m_program; }
    void setProgramsEnabled(bool enabled) { m_programsEnabled = enabled; }
    bool getProgramsEnabled() const { return m_programsEnabled; }
    void setSamplersEnabled(bool enabled) { m_samplersEnabled = enabled; }
    bool getSamplersEnabled() const { return m_samplersEnabled; }
    void setSamplerSet(const Reference<SamplerSet>& samplerSet);
    void setSampler(const std::string& name, const Reference<Texture>& texture);

    // Geometry sources.
    void setVertexBuffer(const Reference<VertexBuffer>& vertexBuffer);
    void setVertexBuffer(const float* data, int stride, const VertexAttribute* attributes, int attributeCount);
    void setIndexBuffer(const Reference<IndexBuffer>& indexBuffer);
    void setVertexArrayObject(const Reference<VertexArrayObject>& vertexArrayObject);
    GLenum getIndexType() const { return m_indexType; }
    int getIndexSize() const { return m_indexSize; }

    // Render state, compared against the caches.
    void setBlendState(const BlendState& state);
    void setDepthStencilState(const DepthStencilState& state);
    void setRasterizerState(const RasterizerState& state);
    const BlendState& getBlendState() const { return m_blendState; }
    const DepthStencilState& getDepthStencilState() const { return m_depthStencilState; }
    const RasterizerState& getRasterizerState() const { return m_rasterizerState; }

    // Draws.
    void drawArrays(PrimitiveType primitive, int first, int count);
    void drawArraysInstanced(PrimitiveType primitive, int first, int count, int numInstances);
    void multiDrawArrays(PrimitiveType primitive, int drawCount, const int* firsts, const int* counts);
    void drawElements(PrimitiveType primitive, int count, int firstIndex);
    void drawElementsBaseVertex(PrimitiveType primitive, int count, int firstIndex, int baseVertex);
    void drawRangeElements(PrimitiveType primitive, unsigned startIndex, unsigned endIndex, int count,
                           int firstIndex);
    void drawRangeElementsBaseVertex(PrimitiveType primitive, unsigned startIndex, unsigned endIndex, int count,
                                     int firstIndex, int baseVertex);
    void drawElementsInstanced(PrimitiveType primitive, int count, int firstIndex, int numInstances);
    void drawElementsInstancedBaseVertex(PrimitiveType primitive, int count, int firstIndex, int numInstances,
                                         int baseVertex);
    void multiDrawElements(PrimitiveType primitive, int drawCount, const int* counts, const void* const* offsets);
    void multiDrawElementsBaseVertex(PrimitiveType primitive, int drawCount, const int* counts,
                                     const void* const* offsets, const int* baseVertices);

    // Standard matrices: set stores, load stores and uploads to the current
    // program when it declares the matrix.
    void setMatrix(MatrixType type, const Matrix4<float>& matrix);
    void loadMatrix(MatrixType type, const Matrix4<float>& matrix, bool transpose);
    void setNormalMatrix(MatrixType type, const Matrix3<float>& matrix);
    void loadNormalMatrix(MatrixType type, const Matrix3<float>& matrix, bool transpose);
    Matrix4<float>& getMatrix(MatrixType type);
    const Matrix3<float>& getNormalMatrix(MatrixType type) const;
    void reloadMatrices(bool transpose);

    // Transform feedback into a vertex buffer, counted by a primitives query.
    void beginTransformFeedback(const Reference<Query>& query, const Reference<VertexBuffer>& buffer, int vboSize,
                                PrimitiveType primitiveType, VaryingBufferMode bufferMode);
    void beginTransformFeedback(const Reference<Query>& query, const Reference<VertexBuffer>& buffer, int vboSize,
                                int offset, PrimitiveType primitiveType, VaryingBufferMode bufferMode);
    void endTransformFeedback(const Reference<Query>& query);
    bool isTransformFeedbackActive() const { return m_transformFeedback; }

    void setRasterizerDiscard(bool discard);
    void disableRasterization();
    void enableRasterization();
    bool getRasterizerDiscard() const { return m_rasterizerDiscard; }

    // Draws between these two run only when the samples query saw something.
    void beginConditionalRendering(const Reference<Query>& query, ConditionalRenderingType mode);
    void endConditionalRendering();

    // Per-frame statistics.
    int getFramebufferSwitches() const { return m_framebufferSwitches; }
    int getProgramSwitches() const { return m_programSwitches; }
    int getVertexBufferSwitches() const { return m_vertexBufferSwitches; }
    int getIndexBufferSwitches() const { return m_indexBufferSwitches; }
    int getVertexArrayObjectSwitches() const { return m_vertexArrayObjectSwitches; }
    int getSamplerSwitches() const { return m_samplerSwitches; }
    int getDrawCalls() const { return m_drawCalls; }
    int getIndexCount() const { return m_indexCount; }
    int getVertexCount() const { return m_vertexCount; }

private:
    void bindSamplers(const Reference<SamplerSet>& samplerSet, bool bind);
    void uploadProgramMatrices();
    // Sends the stored matrix to the current program when it declares it.
    void uploadMatrix(MatrixType type, bool transpose);
    void setIndexType(int indexSize);
    void beginTransformFeedback(const Reference<Query>& query, const Reference<VertexBuffer>& buffer, int vboSize,
                                int offset, bool ranged, PrimitiveType primitiveType, VaryingBufferMode bufferMode);
    const void* indexOffset(int firstIndex) const;
    // Points the current program's inputs at a layout on the bound vertex array.
    void setAttributePointers(const char* base, int stride, const VertexAttribute* attributes, int attributeCount,
                              const char* function);

    Reference<Framebuffer> m_framebuffer;
    Reference<Program> m_program;
    Reference<VertexBuffer> m_vertexBuffer;
    Reference<IndexBuffer> m_indexBuffer;
    Reference<VertexArrayObject> m_vertexArrayObject;
    Reference<VertexArrayObject> m_defaultVertexArrayObject;
    Reference<SamplerSet> m_samplerSet;
    GLenum m_indexType;
    int m_indexSize;
    Reference<VertexBuffer> m_transformFeedbackBuffer;
    BlendState m_blendState;
    DepthStencilState m_depthStencilState;
    RasterizerState m_rasterizerState;
    Matrix4<float> m_matrices[MT_NORMAL_MATRIX];
    Matrix3<float> m_normalMatrices[MT_MATRIX_COUNT - MT_NORMAL_MATRIX];
    bool m_programsEnabled;
    bool m_transformFeedback;
    bool m_samplersEnabled;
    bool m_rasterizerDiscard;
    // Arrays of the default vertex array object enabled by setVertexBuffer.
    unsigned m_defaultArrayMask;

    int m_framebufferSwitches;
    int m_programSwitches;
    int m_vertexBufferSwitches;
    int m_indexBufferSwitches;
    int m_vertexArrayObjectSwitches;
    int m_samplerSwitches;
    int m_drawCalls;
    int m_indexCount;
    int m_vertexCount;
};
