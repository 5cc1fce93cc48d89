/*
 * State nodes and the StateSet stacks they push onto during the draw walk. StateSet keeps one
 * stack per kind of render state. Each push applies its new top to the device and each pop
 * reapplies the entry below, so nested state nodes restore the outer state. reset clears the
 * stacks and seeds the blend, depth-stencil and rasterizer stacks with the defaults, which the
 * push asserts expect.
 */
#include "scenegraph/state.h"

#include "core/assert.h"
#include "rend/device.h"
#include "rend/program.h"
#include "rend/samplerset.h"

// The draw walk recognises a state node only by this exact type code.
State::State() : Node(NT_STATE) {}

State::~State() {}

StateSet::StateSet() : m_shadowPass(false)
{
    setDefaultBlendState(m_defaultBlendState);
    setDefaultDepthStencilState(m_defaultDepthStencilState);
    // The defaults are then changed to depth testing and writing with less-or-equal comparison,
    // and to culling enabled.
    m_defaultDepthStencilState.depthTest = true;
    m_defaultDepthStencilState.depthWrite = true;
    m_defaultDepthStencilState.depthFunc = CO_LEQUAL;
    setDefaultRasterizerState(m_defaultRasterizerState);
    m_defaultRasterizerState.cullEnabled = true;
}

StateSet::~StateSet()
{
    clearStacks();
    m_overrideProgram = nullptr;
    m_noProgram = nullptr;
    m_device = nullptr;
}

void StateSet::clearStacks()
{
    m_blendStates.clear();
    m_depthStencilStates.clear();
    m_rasterizerStates.clear();
    m_samplerSets.clear();
    m_programs.clear();
}

void StateSet::reset()
{
    clearStacks();
    m_blendStates.push_back(m_defaultBlendState);
    m_depthStencilStates.push_back(m_defaultDepthStencilState);
    m_rasterizerStates.push_back(m_defaultRasterizerState);
    m_device->setBlendState(m_defaultBlendState);
    m_device->setDepthStencilState(m_defaultDepthStencilState);
    m_device->setRasterizerState(m_defaultRasterizerState);
}

void StateSet::pushBlendState(const BlendState& state)
{
    QV_ASSERT(!m_blendStates.empty());
    m_blendStates.push_back(state);
    m_device->setBlendState(m_blendStates.back());
}

void StateSet::popBlendState()
{
    QV_ASSERT(!m_blendStates.empty());
    if (m_blendStates.empty())
        return;
    m_blendStates.pop_back();
    // Popping the last entry leaves the device as it is.
    if (!m_blendStates.empty())
        m_device->setBlendState(m_blendStates.back());
}

void StateSet::pushDepthStencilState(const DepthStencilState& state)
{
    QV_ASSERT(!m_depthStencilStates.empty());
    m_depthStencilStates.push_back(state);
    m_device->setDepthStencilState(m_depthStencilStates.back());
}

void StateSet::popDepthStencilState()
{
    QV_ASSERT(!m_depthStencilStates.empty());
    if (m_depthStencilStates.empty())
        return;
    m_depthStencilStates.pop_back();
    if (!m_depthStencilStates.empty())
        m_device->setDepthStencilState(m_depthStencilStates.back());
}

void StateSet::pushRasterizerState(const RasterizerState& state)
{
    QV_ASSERT(!m_rasterizerStates.empty());
    m_rasterizerStates.push_back(state);
    m_device->setRasterizerState(m_rasterizerStates.back());
}

void StateSet::popRasterizerState()
{
    QV_ASSERT(!m_rasterizerStates.empty());
    if (m_rasterizerStates.empty())
        return;
    m_rasterizerStates.pop_back();
    if (!m_rasterizerStates.empty())
        m_device->setRasterizerState(m_rasterizerStates.back());
}

void StateSet::pushSamplerSet(const Reference<SamplerSet>& samplerSet)
{
    m_samplerSets.push_back(samplerSet);
    // A null entry is still pushed so pushes and pops stay paired; the device keeps its previous
    // sampler set.
    if (samplerSet != nullptr)
        m_device->setSamplerSet(samplerSet);
}

void StateSet::popSamplerSet()
{
    if (m_samplerSets.empty())
        return;
    m_samplerSets.pop_back();
    if (!m_samplerSets.empty() && m_samplerSets.back() != nullptr)
        m_device->setSamplerSet(m_samplerSets.back());
}

void StateSet::pushProgram(const Reference<Program>& program)
{
    if (m_device->getProgramsEnabled())
    {
        m_programs.push_back(program);
        if (program != nullptr)
            m_device->setProgram(program);
    }
    else
    {
        // With programs disabled on the device, the override program is recorded instead and
        // nothing is bound, so getProgram reports it.
        m_programs.push_back(m_overrideProgram);
    }
}

void StateSet::popProgram()
{
    if (m_programs.empty())
        return;
    m_programs.pop_back();
    if (!m_programs.empty() && m_programs.back() != nullptr)
        m_device->setProgram(m_programs.back());
}

Reference<Program>& StateSet::getProgram()
{
    if (m_programs.empty())
    {
        // Cleared on each call so the returned reference is null even if a caller assigned through
        // an earlier one.
        m_noProgram = nullptr;
        return m_noProgram;
    }
    return m_programs.back();
}
