/*
 * Sets one vertex attribute pointer from a shader input and a layout entry, choosing the component
 * count and GL type by the layout's storage type, then enables the array.
 */
#include "rend/vertexattributepointer.h"

#include "rend/deviceerror.h"

void setVertexAttributePointer(const Attribute& input, const VertexAttribute& attribute, int stride,
                               const char* base, const char* function)
{
    // A negative location leaves every attribute untouched.
    if (input.location < 0)
        return;
    GLuint location = GLuint(input.location);
    const char* pointer = base + attribute.offset;
    if (attribute.type == VAT_UNSIGNED_BYTE_NORMALIZED)
    {
        // A byte count outside 1..4 falls back to 4, the RGBA colour layout.
        GLint components = (attribute.components >= 1 && attribute.components <= 4) ? attribute.components : 4;
        glVertexAttribPointer(location, components, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer);
    }
    else
    {
        GLint components = input.components;
        // A vec4 input over a layout of 3 floats reads 3, while a layout count of 0 keeps the
        // shader's count.
        if (attribute.components > 0 && attribute.components < components)
            components = attribute.components;
        glVertexAttribPointer(location, components, input.type, GL_FALSE, stride, pointer);
    }
    CheckGLError(__FILE__, function, __LINE__, nullptr);
    glEnableVertexAttribArray(location);
    CheckGLError(__FILE__, function, __LINE__, nullptr);
}
