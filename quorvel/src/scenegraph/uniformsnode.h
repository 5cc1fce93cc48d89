#pragma once

#include "scenegraph/state.h"
#include "scenegraph/uniformstate.h"

#include <string>
#include <vector>

class Program;
class UniformBuffer;

// A state node that uploads its uniform states when the draw walk reaches it.
// Place it below the ProgramNode of its program.
class UniformsNode : public State
{
public:
    explicit UniformsNode(const Reference<Program>& program);
    ~UniformsNode() override;

    void addUniformState(const Reference<UniformState>& state);
    int getUniformStateCount() const { return static_cast<int>(m_uniformStates.size()); }
    Reference<UniformState>& getUniformState(int index) { return m_uniformStates[index]; }

    // Uploads nothing while the device refuses program switches (forced-program passes).
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;
    // Uploads regardless of the device, for draws outside the scene walk.
    void applyUniformStates();

private:
    Reference<Program> m_program;
    std::vector<Reference<UniformState>> m_uniformStates;
};

// Resolves uniform names against a program and fills a UniformsNode with
// states bound to the caller's variables.
class UniformsNodeBuilder : public Object
{
public:
    UniformsNodeBuilder();
    ~UniformsNodeBuilder() override;

    // Stores the program and starts a fresh node for it.
    void setProgram(const Reference<Program>& program);
    // Starts a fresh, empty node; a node handed out earlier stays with its holder.
    void createUniformsNode();
    Reference<UniformsNode> getUniformsNode() { return m_uniformsNode; }

    // Each returns false, adding nothing, when the program lacks the uniform
    // (reported) or no program was set.
    bool mapUniform(const std::string& name, int count, const float* values);
    bool mapUniform(const std::string& name, int count, const Vector2<float>* values);
    bool mapUniform(const std::string& name, int count, const Vector3<float>* values);
    bool mapUniform(const std::string& name, int count, const Vector4<float>* values);
    bool mapUniform(const std::string& name, int count, bool transpose, const Matrix3<float>* values);
    bool mapUniform(const std::string& name, int count, bool transpose, const Matrix4<float>* values);
    bool mapUniform(const std::string& name, const Reference<UniformBuffer>& uniformBufferBlock);

private:
    // Checks the arguments and looks the name up; -1 when nothing may be added.
    int resolve(const std::string& name, int count, const void* values);

    Reference<Program> m_program;
    Reference<UniformsNode> m_uniformsNode;
};
