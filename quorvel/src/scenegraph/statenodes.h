/*
 * Declares one State subclass for each kind of render state, plus two that set several kinds
 * together; each keeps its state by value, or a SamplerSet or Program by reference, and its
 * pushState and popState forward to the StateSet.
 */
#pragma once

#include "scenegraph/state.h"

// State nodes: each pushes its own copy (or reference) of one kind of state
// for its subtree. The default constructors give all-zero records, not the
// render-state defaults.

class BlendStateNode : public State
{
public:
    BlendStateNode();
    explicit BlendStateNode(const BlendState& state);
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;
    // Mutable access; a change takes effect at this node's next push, not in a copy already on the
    // stack.
    BlendState& getBlendState() { return m_blendState; }

private:
    BlendState m_blendState;
};

class DepthStencilStateNode : public State
{
public:
    DepthStencilStateNode();
    explicit DepthStencilStateNode(const DepthStencilState& state);
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;
    DepthStencilState& getDepthStencilState() { return m_depthStencilState; }

private:
    DepthStencilState m_depthStencilState;
};

class RasterizerStateNode : public State
{
public:
    RasterizerStateNode();
    explicit RasterizerStateNode(const RasterizerState& state);
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;
    RasterizerState& getRasterizerState() { return m_rasterizerState; }

private:
    RasterizerState m_rasterizerState;
};

class SamplerSetNode : public State
{
public:
    SamplerSetNode();
    explicit SamplerSetNode(const Reference<SamplerSet>& samplerSet);
    ~SamplerSetNode() override;
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;

private:
    Reference<SamplerSet> m_samplerSet;
};

// Makes a program current for its subtree. During a shadow pass a node with a
// shadow program binds that one, even while program switching is off.
class ProgramNode : public State
{
public:
    ProgramNode();
    ProgramNode(const Reference<Program>& program, bool programPointSize);
    // With a non-null shadow program, shadow passes bind that program instead of the main one.
    ProgramNode(const Reference<Program>& program, const Reference<Program>& shadowProgram, bool programPointSize);
    ~ProgramNode() override;
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;
    Reference<Program>& getProgram() { return m_program; }
    Reference<Program>& getShadowProgram() { return m_shadowProgram; }

private:
    Reference<Program> m_program;
    // Null means shadow passes bind m_program like any other pass.
    Reference<Program> m_shadowProgram;
    // Whether GL program point size is enabled on push and disabled on pop.
    bool m_programPointSize;
    // Device programs-enabled flag saved by a shadow-pass push and written back by the matching
    // pop; starts true.
    bool m_savedProgramsEnabled;
};

class BlendDepthStencilStateNode : public State
{
public:
    BlendDepthStencilStateNode(const BlendState& blendState, const DepthStencilState& depthStencilState);
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;

private:
    BlendState m_blendState;
    DepthStencilState m_depthStencilState;
};

class AllStatesNode : public State
{
public:
    // Pushes blend, depth-stencil and rasterizer states together, so one node does the work of a
    // chain of three.
    AllStatesNode(const BlendState& blendState, const DepthStencilState& depthStencilState,
                  const RasterizerState& rasterizerState);
    void pushState(StateSet* states) override;
    void popState(StateSet* states) override;

private:
    BlendState m_blendState;
    DepthStencilState m_depthStencilState;
    RasterizerState m_rasterizerState;
};
