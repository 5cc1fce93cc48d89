/*
 * Evaluates the oscillator's sine at time t, in single precision.
 */
#include "thesentinel/oscillator.h"

#include <cmath>

float Oscillator::evaluate(float t) const
{
    return amplitude * std::sin(frequency * t + phase);
}
