#pragma once

#include "app/application.h"

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_video.h>

// The shell over SDL2 on X11: one window with a GLX OpenGL core-profile
// context, a non-blocking message pump handling one event per frame, and the
// translation of key and mouse events into the engine's codes. The hooks stay
// abstract; ApplicationAdapter gives them defaults.
class ApplicationWIN : public Application
{
public:
    // Pins the calling thread (the main thread) to the first processor at the
    // highest ordinary priority. Every later window, OpenGL and audio call of
    // the shell must come from this thread.
    ApplicationWIN();
    ~ApplicationWIN() override;

    bool run() override;
    bool initiate() override;
    void terminate() override;
    bool processMessages() override;
    void swapBuffers() override;
    void quit() override;
    WindowHandle getWindowHandle() override { return m_window; }

    // Window and context (called by initiate and run).
    bool createWindow();
    bool changeDisplayMode(int width, int height, int bitsPerPixel);
    bool createGLContext();
    void destroyGLContext();
    void destroyWindow();

    // Messages (called by processMessages).
    bool handleMessage(const SDL_Event& message);
    void windowProc(const SDL_Event& message);
    int translateMouseButton(const SDL_Event& message) const;
    int translateKey(const SDL_Keysym& key);
    int getKeyboardCodePage() const;

    // Size of the keyboard-state buffer.
    static const int KEY_STATE_SIZE = 256;

    // The event type that quit() posts to end the loop.
    static Uint32 getCloseEventType();

protected:
    SDL_Window* m_window;
    // The drawable the context renders to, held from createGLContext to destroyGLContext.
    SDL_Window* m_deviceContext;
    SDL_GLContext m_renderContext;
    int m_codePage;
    unsigned char* m_keyState;

private:
    bool initiateVideo(bool& initiated);
    void choosePixelFormat(bool extended);
    void destroyNativeWindow();
    bool isOwnWindow(Uint32 windowID) const;
    void requestClose();

    // The video subsystem as the window class (created by createWindow, ended
    // by destroyWindow) and as the screen query of initiate.
    bool m_windowClassRegistered;
    bool m_screenQueried;
    SDL_DisplayMode m_fullscreenMode;

    // The application that receives the window's events.
    static ApplicationWIN* s_application;
};
