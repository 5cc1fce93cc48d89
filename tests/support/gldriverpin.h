#pragma once

namespace testsupport
{
// Keeps the OpenGL driver libraries loaded for the rest of the process.
// Mesa unloads its driver when the last context goes; what the driver still
// held then is reported by the leak checker with no module to match a
// suppression against. Pinned, the driver stays mapped and its memory reachable.
void pinGLDriverLibraries();

// True while the driver itself (not only the dispatch libraries) is mapped.
bool isGLDriverLoaded();
}
