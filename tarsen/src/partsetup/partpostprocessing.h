#pragma once

class Part;

// Gives a part its post-processing chain: the size of the back buffer, the
// "intro_gradient" grading, blurPasses blur passes and a gamma of 2.2. A
// missing back buffer is logged under owner (the caller's name, e.g.
// "Intro::createScene()") and gives false.
bool createPartPostProcessing(Part& part, int blurPasses, const char* owner);
