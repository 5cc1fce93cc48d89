/*
 * Exercises Framebuffer against a live OpenGL context from the GLTest fixture. Attachments are
 * gathered with addAttachment, create builds the GL object and its draw-buffer list, and bind and
 * unbind switch drawing to it and back. Textures and renderbuffers are held through Reference, so
 * several tests check reference counts to see when the framebuffer holds or releases them. The
 * fixture's log shows GL errors after " : GL_" and failed assertions by their condition text, so
 * tests check the log as well as return values. The two FramebufferSlots tests run without the
 * fixture.
 */
#include "rend/framebuffer.h"
#include "rend/renderbuffer.h"
#include "rend/texture2d.h"
#include "rend/texture3d.h"
#include "rend/texturecube.h"

#include "glcontext.h"

#include <gtest/gtest.h>

namespace
{
class FramebufferTest : public testsupport::GLTest
{
};

// Creates and sizes a 2D texture and hands it out through the base Reference<Texture>, the form
// most tests pass to addAttachment.
Reference<Texture> makeTexture2D(int width, int height, PixelFormat format)
{
    Texture2D* texture = new Texture2D();
    texture->create(width, height, format);
    return Reference<Texture>(texture);
}

// Queries the attachment bound to GL_DRAW_FRAMEBUFFER, so the framebuffer under test must be bound
// first, as each caller does between bind and unbind; -1 stays if the query writes nothing.
GLint attachmentParameter(GLenum attachment, GLenum name)
{
    GLint value = -1;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, name, &value);
    return value;
}

// Reads level 0 of a 2D texture back as RGBA bytes, four per texel, so 16 x 8 gives 512 bytes; the
// size_t cast keeps the product out of int arithmetic.
std::vector<unsigned char> readTexture(Texture& texture, int width, int height)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    texture.bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    texture.unbind();
    return pixels;
}
}

TEST_F(FramebufferTest, TwoColourTargetsAndDepthRenderIntoBoth)
{
    // Colour slot 2 is added before slot 0 and is larger than it, which the size and draw-buffer
    // checks after create rely on.
    Reference<Texture> color0 = makeTexture2D(16, 8, PF_RGBA_8888);
    Reference<Texture> color2 = makeTexture2D(32, 32, PF_RGBA_8888);
    Reference<Texture> depth = makeTexture2D(16, 8, PF_DEPTH_24);
    Reference<Framebuffer> framebuffer(new Framebuffer());
    framebuffer->addAttachment(AT_COLOR2, color2, 0, 0);
    framebuffer->addAttachment(AT_COLOR0, color0, 0, 0);
    framebuffer->addAttachment(AT_DEPTH, depth, 0, 0);
    ASSERT_TRUE(framebuffer->create());
    EXPECT_NE(0u, framebuffer->getID());
    // The size is the slot-0 texture's; the draw buffers the used colour slots in slot order.
    EXPECT_EQ(16, framebuffer->getWidth());
    EXPECT_EQ(8, framebuffer->getHeight());
    ASSERT_EQ(2, framebuffer->getNumDrawBuffers());
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT0), framebuffer->getDrawBuffers()[0]);
    EXPECT_EQ(GLenum(GL_COLOR_ATTACHMENT2), framebuffer->getDrawBuffers()[1]);
    // The framebuffer keeps its textures alive.
    EXPECT_EQ(2, color0->getReferenceCount());

    // Builds a full-viewport quad from gl_VertexID alone, with its depth from a uniform, so no
    // vertex buffer is needed.
    const char* vertexSource = "#version 330 core\n"
                               "uniform float depth;\n"
                               "const vec2 corners[4] = vec2[](vec2(-1,-1), vec2(1,-1), vec2(-1,1), vec2(1,1));\n"
                               "void main() { gl_Position = vec4(corners[gl_VertexID], depth, 1); }\n";
    // Output locations 0 and 1 go to draw buffers 0 and 1, which create set to
    // GL_COLOR_ATTACHMENT0 and GL_COLOR_ATTACHMENT2, so out1 lands in color2.
    const char* fragmentSource = "#version 330 core\n"
                                 "uniform vec4 first;\n"
                                 "uniform vec4 second;\n"
                                 "layout(location = 0) out vec4 out0;\n"
                                 "layout(location = 1) out vec4 out1;\n"
                                 "void main() { out0 = first; out1 = second; }\n";
    GLuint program = testsupport::buildRawProgram(vertexSource, fragmentSource);
    ASSERT_NE(0u, program);
    // The core profile refuses draws with no vertex array object bound, so an empty one is bound
    // even though the shader reads no attributes.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glUseProgram(program);

    // Leaves the fixture's offscreen target for the window's framebuffer before the framebuffer
    // under test is bound.
    testsupport::OffscreenTarget::unbind();
    framebuffer->bind();
    // Only the 16 x 8 corner of the 32 x 32 color2 is drawn; its first texel lies in that corner
    // and is the only one checked there.
    glViewport(0, 0, 16, 8);
    const GLfloat clearColor[4] = {0, 0, 0, 0};
    // Buffer indices 0 and 1 address the draw-buffer list, here color0 and color2, so both targets
    // start cleared to zero.
    glClearBufferfv(GL_COLOR, 0, clearColor);
    glClearBufferfv(GL_COLOR, 1, clearColor);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // A near quad, then a far one that the depth test must hide.
    glUniform1f(glGetUniformLocation(program, "depth"), -0.5f);
    glUniform4f(glGetUniformLocation(program, "first"), 1, 0, 0, 1);
    glUniform4f(glGetUniformLocation(program, "second"), 0, 0, 1, 1);
    // Depth -0.5 becomes window depth 0.25, under the cleared 1.0, so the red and blue quad is
    // written; the second quad's 0.75 then fails the default less-than test, so green must not
    // appear.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glUniform1f(glGetUniformLocation(program, "depth"), 0.5f);
    glUniform4f(glGetUniformLocation(program, "first"), 0, 1, 0, 1);
    glUniform4f(glGetUniformLocation(program, "second"), 0, 1, 0, 1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_DEPTH_TEST);
    framebuffer->unbind();

    // Red in the first and last texel of color0 shows the near quad covered the whole target; blue
    // at color2's origin shows out1 reached the second draw buffer.
    std::vector<unsigned char> first = readTexture(*color0, 16, 8);
    std::vector<unsigned char> second = readTexture(*color2, 32, 32);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255}), std::vector<unsigned char>(first.begin(), first.begin() + 4));
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0, 255}),
              std::vector<unsigned char>(first.end() - 4, first.end()));
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 255, 255}),
              std::vector<unsigned char>(second.begin(), second.begin() + 4));
    EXPECT_FALSE(logContains(" : GL_"));

    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
}

TEST_F(FramebufferTest, DepthOnlyTargetDrawsNoColour)
{
    Reference<Framebuffer> framebuffer(new Framebuffer());
    framebuffer->addAttachment(AT_DEPTH, makeTexture2D(8, 8, PF_DEPTH_32), 0, 0);
    ASSERT_TRUE(framebuffer->create());
    EXPECT_EQ(0, framebuffer->getNumDrawBuffers());

    // Binding the raw object shows that create stored GL_NONE as both draw and read buffer in the
    // framebuffer's own state, which the completeness check can require when there is no colour
    // attachment.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->getID());
    GLint drawBuffer = -1, readBuffer = -1;
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    EXPECT_EQ(GL_NONE, drawBuffer);
    EXPECT_EQ(GL_NONE, readBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    // bind changes only the draw binding, so GL_READ_BUFFER still reports the window's GL_BACK
    // while the draw buffer is the framebuffer's GL_NONE.
    framebuffer->bind();
    glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    EXPECT_EQ(GL_NONE, drawBuffer);
    EXPECT_EQ(GL_BACK, readBuffer);
    framebuffer->unbind();
    EXPECT_FALSE(logContains(" : GL_"));
}

TEST_F(FramebufferTest, CubeMapsAttachLayeredOrOneFace)
{
    Reference<TextureCube> cube(new TextureCube());
    cube->create(8, 8, PF_RGBA_8888);
    Reference<TextureCube> depthCube(new TextureCube());
    depthCube->create(8, 8, PF_DEPTH_24);

    Reference<Framebuffer> layered(new Framebuffer());
    // Layer -1 attaches the whole cube as a layered target; the depth cube is attached the same
    // way because OpenGL reports a mix of layered and single-layer attachments as incomplete.
    layered->addAttachment(AT_COLOR0, cube.get(), 0, -1);
    layered->addAttachment(AT_DEPTH, depthCube.get(), 0, -1);
    ASSERT_TRUE(layered->create());
    layered->bind();
    EXPECT_EQ(GL_TRUE, attachmentParameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_LAYERED));
    layered->unbind();

    Reference<Framebuffer> face(new Framebuffer());
    // A layer from 0 to 5 attaches a single face; the test pins index 3 to the face the
    // framebuffer maps it to, GL_TEXTURE_CUBE_MAP_NEGATIVE_X.
    face->addAttachment(AT_COLOR0, cube.get(), 0, 3);
    ASSERT_TRUE(face->create());
    face->bind();
    EXPECT_EQ(GL_FALSE, attachmentParameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_LAYERED));
    EXPECT_EQ(GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
              attachmentParameter(GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE));
    face->unbind();

    // A layer past the six faces attaches nothing instead of reading past the face table.
    Reference<Framebuffer> bad(new Framebuffer());
    bad->addAttachment(AT_COLOR0, cube.get(), 0, 6);
    EXPECT_FALSE(bad->create());
    EXPECT_TRUE(logContains("Framebuffer::create  +"));
}

TEST_F(FramebufferTest, OtherKindsAttach)
{
    Reference<Texture3D> volume(new Texture3D());
    volume->create(4, 4, 4, PF_RGBA_8888);
    Reference<TextureRectangle> rectangle(new TextureRectangle());
    rectangle->create(4, 4, PF_RGBA_8888);
    Reference<RenderBuffer> depthStencil(new RenderBuffer());
    depthStencil->create(4, 4, PF_DEPTH_STENCIL_24_8);

    Reference<Framebuffer> framebuffer(new Framebuffer());
    // For a 3D texture the layer picks one depth slice, here slice 2 of 4, which the
    // GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER query reads back.
    framebuffer->addAttachment(AT_COLOR1, volume.get(), 0, 2);
    // Slots 1 and 3 are used with 0 and 2 left empty, so gaps in the colour slots must not stop
    // create.
    framebuffer->addAttachment(AT_COLOR3, rectangle.get(), 0, 0);
    // A depth-stencil renderbuffer in the combined slot must show up at both the depth and the
    // stencil attachment points.
    framebuffer->addAttachment(AT_DEPTH_STENCIL, depthStencil.get(), 0, 0);
    ASSERT_TRUE(framebuffer->create());
    framebuffer->bind();
    EXPECT_EQ(2, attachmentParameter(GL_COLOR_ATTACHMENT1, GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER));
    EXPECT_EQ(GL_RENDERBUFFER, attachmentParameter(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE));
    EXPECT_EQ(GL_RENDERBUFFER, attachmentParameter(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE));
    EXPECT_EQ(GLint(rectangle->getID()),
              attachmentParameter(GL_COLOR_ATTACHMENT3, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME));
    framebuffer->unbind();
    EXPECT_FALSE(logContains(" : GL_"));
}

TEST_F(FramebufferTest, IncompleteFramebufferReportsAndKeepsNoObject)
{
    Reference<Framebuffer> framebuffer(new Framebuffer());
    // A depth format in a colour slot makes the framebuffer incomplete with
    // GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT, which create logs before returning false.
    framebuffer->addAttachment(AT_COLOR0, makeTexture2D(8, 8, PF_DEPTH_24), 0, 0);
    EXPECT_FALSE(framebuffer->create());
    // A failed create leaves no GL object and no draw buffers behind.
    EXPECT_EQ(0u, framebuffer->getID());
    EXPECT_EQ(0, framebuffer->getNumDrawBuffers());
    EXPECT_TRUE(logContains("Framebuffer::create  +"));
    EXPECT_TRUE(logContains(" : GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"));
    // The attachments stay, and create may be tried again.
    EXPECT_NE(nullptr, framebuffer->getAttachment(AT_COLOR0).texture.get());
    // Binding after the failure trips the assertion whose text names m_ID.
    framebuffer->bind();
    EXPECT_TRUE(logContains("0 != m_ID"));
    // Adding to an occupied slot replaces what it held, so the second create sees a colour texture
    // and succeeds.
    framebuffer->addAttachment(AT_COLOR0, makeTexture2D(8, 8, PF_RGBA_8888), 0, 0);
    EXPECT_TRUE(framebuffer->create());
}

TEST_F(FramebufferTest, DrawBuffersNarrowUntilTheNextBind)
{
    Reference<Framebuffer> framebuffer(new Framebuffer());
    framebuffer->addAttachment(AT_COLOR0, makeTexture2D(4, 4, PF_RGBA_8888), 0, 0);
    framebuffer->addAttachment(AT_COLOR1, makeTexture2D(4, 4, PF_RGBA_8888), 0, 0);
    ASSERT_TRUE(framebuffer->create());
    framebuffer->bind();
    // Slot numbers are turned into GL_COLOR_ATTACHMENTn in place first, because setDrawBuffers
    // takes the GL values.
    unsigned list[1] = {AT_COLOR1};
    ASSERT_TRUE(Framebuffer::convertDrawBuffersToNativeFormat(list, 1));
    // The narrowed list lasts only until the next bind, which restores the full list built by
    // create.
    framebuffer->setDrawBuffers(list, 1);
    GLint drawBuffer0 = -1, drawBuffer1 = -1;
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer0);
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffer1);
    EXPECT_EQ(GL_COLOR_ATTACHMENT1, drawBuffer0);
    EXPECT_EQ(GL_NONE, drawBuffer1);
    framebuffer->bind();
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer0);
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffer1);
    EXPECT_EQ(GL_COLOR_ATTACHMENT0, drawBuffer0);
    EXPECT_EQ(GL_COLOR_ATTACHMENT1, drawBuffer1);

    GLenum three[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_NONE};
    // More entries than create found, 3 against 2, trips the assertion on count.
    framebuffer->setDrawBuffers(three, 3);
    EXPECT_TRUE(logContains("count <= m_numDrawBuffers"));
    framebuffer->unbind();
}

TEST_F(FramebufferTest, BindingAndUnbindingLogNoErrorWhateverIsBoundForReading)
{
    // The fixture reads from its offscreen target, which has no back buffer;
    // the other case reads from the window's own buffers.
    struct Case
    {
        const char* name;
        bool offscreenRead;
        bool depthOnly;
    };
    // Each case pairs a read source with a colour or a depth-only target, since create gives the
    // two kinds different draw and read buffers.
    const Case cases[] = {{"colour, offscreen target read", true, false},
                          {"depth only, offscreen target read", true, true},
                          {"colour, window read", false, false},
                          {"depth only, window read", false, true}};
    for (const Case& c : cases)
    {
        Reference<Framebuffer> framebuffer(new Framebuffer());
        if (c.depthOnly)
            framebuffer->addAttachment(AT_DEPTH, makeTexture2D(8, 8, PF_DEPTH_32), 0, 0);
        else
            framebuffer->addAttachment(AT_COLOR0, makeTexture2D(8, 8, PF_RGBA_8888), 0, 0);
        ASSERT_TRUE(framebuffer->create()) << c.name;
        if (c.offscreenRead)
            m_target.bind();
        else
            testsupport::OffscreenTarget::unbind();
        GLint readFramebuffer = -1, readBufferBefore = -1;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
        glGetIntegerv(GL_READ_BUFFER, &readBufferBefore);
        // Clearing here keeps messages from the setup above out of the check after bind and
        // unbind.
        clearLog();

        framebuffer->bind();
        framebuffer->unbind();
        EXPECT_FALSE(logContains(" : GL_")) << c.name << "\n" << logText();
        GLint readFramebufferAfter = -1, readBuffer = -1, drawBuffer = -1;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebufferAfter);
        glGetIntegerv(GL_READ_BUFFER, &readBuffer);
        glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
        // bind and unbind must leave the read framebuffer binding as it was in every case.
        EXPECT_EQ(readFramebuffer, readFramebufferAfter) << c.name;
        if (c.offscreenRead)
        {
            // Reading from the target goes on as it was.
            EXPECT_EQ(readBufferBefore, readBuffer) << c.name;
            continue;
        }
        // The window draws into and reads from a buffer it has.
        GLboolean doubleBuffered = GL_FALSE;
        glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
        // A single-buffered window has only a front buffer, so the expected buffer follows
        // GL_DOUBLEBUFFER.
        const GLint windowBuffer = doubleBuffered ? GL_BACK : GL_FRONT;
        EXPECT_EQ(windowBuffer, readBuffer) << c.name;
        EXPECT_EQ(windowBuffer, drawBuffer) << c.name;
    }
}

TEST(FramebufferSlots, ConvertingDrawBuffers)
{
    // Entries are converted in order: 1 becomes GL_COLOR_ATTACHMENT1, then 12 is refused, the call
    // returns false and that entry stays as it was while the entry before it keeps its new value.
    unsigned list[2] = {1, 12};
    EXPECT_FALSE(Framebuffer::convertDrawBuffersToNativeFormat(list, 2));
    EXPECT_EQ(unsigned(GL_COLOR_ATTACHMENT1), list[0]);
    EXPECT_EQ(12u, list[1]);
    // The value 11 is accepted and converted to GL_NONE.
    unsigned none[1] = {11};
    EXPECT_TRUE(Framebuffer::convertDrawBuffersToNativeFormat(none, 1));
    EXPECT_EQ(unsigned(GL_NONE), none[0]);
    // Depth and stencil slots convert as well, the combined slot to GL_DEPTH_STENCIL_ATTACHMENT.
    unsigned depth[3] = {AT_DEPTH, AT_STENCIL, AT_DEPTH_STENCIL};
    EXPECT_TRUE(Framebuffer::convertDrawBuffersToNativeFormat(depth, 3));
    EXPECT_EQ(unsigned(GL_DEPTH_STENCIL_ATTACHMENT), depth[2]);
}

TEST(FramebufferSlots, SlotsBeyondTheLastAreIgnored)
{
    Reference<Framebuffer> framebuffer(new Framebuffer());
    Reference<Texture> texture(new Texture2D());
    // A slot at MAX_ATTACHMENTS is dropped without taking a reference, so the count stays 1, and
    // removing an out-of-range slot is likewise ignored.
    framebuffer->addAttachment(static_cast<AttachmentType>(MAX_ATTACHMENTS), texture, 1, 1);
    framebuffer->removeAttachment(static_cast<AttachmentType>(12));
    EXPECT_EQ(1, texture->getReferenceCount());
    // Level 2 and layer 5 are stored as given, even on a texture that was never created.
    framebuffer->addAttachment(AT_STENCIL, texture, 2, 5);
    EXPECT_EQ(AT_STENCIL, framebuffer->getAttachment(AT_STENCIL).type);
    EXPECT_EQ(2, framebuffer->getAttachment(AT_STENCIL).level);
    EXPECT_EQ(5, framebuffer->getAttachment(AT_STENCIL).layer);
    // Removing the slot drops its reference and resets the stored level to 0.
    framebuffer->removeAttachment(AT_STENCIL);
    EXPECT_EQ(1, texture->getReferenceCount());
    EXPECT_EQ(0, framebuffer->getAttachment(AT_STENCIL).level);
}

TEST_F(FramebufferTest, DestroyReleasesTheTargets)
{
    Reference<Texture> color = makeTexture2D(4, 4, PF_RGBA_8888);
    Reference<Framebuffer> framebuffer(new Framebuffer());
    framebuffer->addAttachment(AT_COLOR0, color, 0, 0);
    ASSERT_TRUE(framebuffer->create());
    GLuint id = framebuffer->getID();
    EXPECT_TRUE(glIsFramebuffer(id));
    // destroy deletes the GL object and releases the attachments, but the width found by create is
    // still reported.
    framebuffer->destroy();
    EXPECT_FALSE(glIsFramebuffer(id));
    EXPECT_EQ(1, color->getReferenceCount());
    EXPECT_EQ(4, framebuffer->getWidth());
}
