#pragma once

#include "core/object.h"
#include "core/reference.h"
#include "rend/device.h"
#include "rend/drawstate.h"
#include "scenegraph/node.h"

#include <list>

class StateSet;

// A node that scopes a piece of render state to its subtree: the draw walk
// pushes it before the children and pops it after them.
class State : public Node
{
public:
    State();
    ~State() override;

    virtual void pushState(StateSet* states) = 0;
    virtual void popState(StateSet* states) = 0;
};

// One stack per kind of render state. Every change applies the new top to the
// device, so after a pop the enclosing scope's state is in force again.
// Also carries the override program of forced-program passes and the
// shadow-pass flag.
class StateSet : public Object
{
public:
    StateSet();
    ~StateSet() override;

    void setDevice(const Reference<Device>& device) { m_device = device; }
    Reference<Device>& getDevice() { return m_device; }

    // Empties every stack, puts the defaults at the bottom of the three state
    // stacks and applies them. Call before every scene draw.
    void reset();

    void pushBlendState(const BlendState& state);
    void popBlendState();
    void pushDepthStencilState(const DepthStencilState& state);
    void popDepthStencilState();
    void pushRasterizerState(const RasterizerState& state);
    void popRasterizerState();
    void pushSamplerSet(const Reference<SamplerSet>& samplerSet);
    void popSamplerSet();
    // While the device refuses program switches the override program is
    // stacked instead, and the device is left alone.
    void pushProgram(const Reference<Program>& program);
    void popProgram();
    // Top of the program stack; a null reference when the stack is empty.
    Reference<Program>& getProgram();

    void setOverrideProgram(const Reference<Program>& program) { m_overrideProgram = program; }
    Reference<Program>& getOverrideProgram() { return m_overrideProgram; }
    void setShadowPass(bool shadowPass) { m_shadowPass = shadowPass; }
    bool isShadowPass() const { return m_shadowPass; }

    int getBlendStateDepth() const { return static_cast<int>(m_blendStates.size()); }
    int getDepthStencilStateDepth() const { return static_cast<int>(m_depthStencilStates.size()); }
    int getRasterizerStateDepth() const { return static_cast<int>(m_rasterizerStates.size()); }
    int getSamplerSetDepth() const { return static_cast<int>(m_samplerSets.size()); }
    int getProgramDepth() const { return static_cast<int>(m_programs.size()); }

    const BlendState& getDefaultBlendState() const { return m_defaultBlendState; }
    const DepthStencilState& getDefaultDepthStencilState() const { return m_defaultDepthStencilState; }
    const RasterizerState& getDefaultRasterizerState() const { return m_defaultRasterizerState; }

private:
    void clearStacks();

    Reference<Device> m_device;
    std::list<BlendState> m_blendStates;
    std::list<DepthStencilState> m_depthStencilStates;
    std::list<RasterizerState> m_rasterizerStates;
    std::list<Reference<SamplerSet>> m_samplerSets;
    std::list<Reference<Program>> m_programs;
    Reference<Program> m_overrideProgram;
    bool m_shadowPass;
    BlendState m_defaultBlendState;
    DepthStencilState m_defaultDepthStencilState;
    RasterizerState m_defaultRasterizerState;
    Reference<Program> m_noProgram; // what getProgram returns for an empty stack
};
