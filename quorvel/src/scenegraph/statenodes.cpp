/*
 * Implements the state nodes by forwarding each node's stored record or reference to the matching
 * StateSet push when the draw walk enters it, and to the matching pop when it leaves, so the
 * StateSet stacks restore the enclosing state. The combined nodes push and pop several stacks in
 * one call. ProgramNode also switches GL program point size around its subtree. In a shadow pass
 * it turns program switching on for its shadow program and puts the device flag back on pop, so
 * the shadow-pass flag must be the same at push and pop.
 */
#include "scenegraph/statenodes.h"

#include "rend/device.h"
#include "rend/deviceerror.h"
#include "rend/program.h"
#include "rend/samplerset.h"

#include <GL/glew.h>

#include <cstring>

namespace
{
// Sets every byte of the record to zero; the default constructors use it, so such nodes push
// all-zero records rather than StateSet's defaults.
template <class T> void zeroFill(T& record) { std::memset(static_cast<void*>(&record), 0, sizeof(T)); }
} // namespace

BlendStateNode::BlendStateNode() { zeroFill(m_blendState); }

BlendStateNode::BlendStateNode(const BlendState& state) : m_blendState(state) {}

// The stack holds BlendState values, so it keeps its own copy; edits made through getBlendState
// reach only later pushes.
void BlendStateNode::pushState(StateSet* states) { states->pushBlendState(m_blendState); }

void BlendStateNode::popState(StateSet* states) { states->popBlendState(); }

DepthStencilStateNode::DepthStencilStateNode() { zeroFill(m_depthStencilState); }

DepthStencilStateNode::DepthStencilStateNode(const DepthStencilState& state) : m_depthStencilState(state) {}

void DepthStencilStateNode::pushState(StateSet* states) { states->pushDepthStencilState(m_depthStencilState); }

void DepthStencilStateNode::popState(StateSet* states) { states->popDepthStencilState(); }

RasterizerStateNode::RasterizerStateNode() { zeroFill(m_rasterizerState); }

RasterizerStateNode::RasterizerStateNode(const RasterizerState& state) : m_rasterizerState(state) {}

void RasterizerStateNode::pushState(StateSet* states) { states->pushRasterizerState(m_rasterizerState); }

void RasterizerStateNode::popState(StateSet* states) { states->popRasterizerState(); }

SamplerSetNode::SamplerSetNode() {}

SamplerSetNode::SamplerSetNode(const Reference<SamplerSet>& samplerSet) : m_samplerSet(samplerSet) {}

SamplerSetNode::~SamplerSetNode() { m_samplerSet = nullptr; }

// A default-constructed node pushes a null reference; the stack still grows by one, which keeps
// this push paired with the pop.
void SamplerSetNode::pushState(StateSet* states) { states->pushSamplerSet(m_samplerSet); }

void SamplerSetNode::popState(StateSet* states) { states->popSamplerSet(); }

ProgramNode::ProgramNode() : m_programPointSize(false), m_savedProgramsEnabled(true) {}

ProgramNode::ProgramNode(const Reference<Program>& program, bool programPointSize)
    : m_program(program), m_programPointSize(programPointSize), m_savedProgramsEnabled(true)
{
}

ProgramNode::ProgramNode(const Reference<Program>& program, const Reference<Program>& shadowProgram,
                         bool programPointSize)
    : m_program(program), m_shadowProgram(shadowProgram), m_programPointSize(programPointSize),
      m_savedProgramsEnabled(true)
{
}

ProgramNode::~ProgramNode()
{
    m_program = nullptr;
    m_shadowProgram = nullptr;
}

void ProgramNode::pushState(StateSet* states)
{
    if (m_programPointSize)
    {
        // Lets the vertex program set the point size for the draws of this subtree.
        glEnable(GL_PROGRAM_POINT_SIZE);
        QV_CHECK_GL("ProgramNode::pushState");
    }
    Reference<Device>& device = states->getDevice();
    if (states->isShadowPass() && m_shadowProgram != nullptr)
    {
        // The device flag is saved in the node so that popState can put it back once the shadow
        // program is popped.
        m_savedProgramsEnabled = device->getProgramsEnabled();
        device->setProgramsEnabled(true);
        states->pushProgram(m_shadowProgram);
    }
    else
    {
        states->pushProgram(m_program);
    }
}

void ProgramNode::popState(StateSet* states)
{
    // The program is popped first, while switching is still on, so the enclosing program is
    // restored before the saved flag turns switching back off.
    states->popProgram();
    if (m_programPointSize)
    {
        glDisable(GL_PROGRAM_POINT_SIZE);
        QV_CHECK_GL("ProgramNode::popState");
    }
    // Same test as in pushState; it matches the earlier save only if the shadow-pass flag did not
    // change between push and pop.
    if (states->isShadowPass() && m_shadowProgram != nullptr)
        states->getDevice()->setProgramsEnabled(m_savedProgramsEnabled);
}

BlendDepthStencilStateNode::BlendDepthStencilStateNode(const BlendState& blendState,
                                                       const DepthStencilState& depthStencilState)
    : m_blendState(blendState), m_depthStencilState(depthStencilState)
{
}

// Each kind has its own stack, so the pops need not run in the reverse order of the pushes.
void BlendDepthStencilStateNode::pushState(StateSet* states)
{
    states->pushBlendState(m_blendState);
    states->pushDepthStencilState(m_depthStencilState);
}

void BlendDepthStencilStateNode::popState(StateSet* states)
{
    states->popBlendState();
    states->popDepthStencilState();
}

AllStatesNode::AllStatesNode(const BlendState& blendState, const DepthStencilState& depthStencilState,
                             const RasterizerState& rasterizerState)
    : m_blendState(blendState), m_depthStencilState(depthStencilState), m_rasterizerState(rasterizerState)
{
}

void AllStatesNode::pushState(StateSet* states)
{
    states->pushBlendState(m_blendState);
    states->pushDepthStencilState(m_depthStencilState);
    states->pushRasterizerState(m_rasterizerState);
}

void AllStatesNode::popState(StateSet* states)
{
    states->popBlendState();
    states->popDepthStencilState();
    states->popRasterizerState();
}
