#pragma once

#include "core/object.h"

// The post-processing chain of one part. The passes belong to the
// post-processing library; the runtime holds a chain per part by reference.
class BlitEngine : public Object
{
public:
    BlitEngine() {}
    ~BlitEngine() override {}
};
