#pragma once

#include "app/applicationproperties.h"

struct SDL_Window;
typedef SDL_Window* WindowHandle;

// The program's one object: it owns the window, the OpenGL context and the
// main loop, and calls the program back through the on<Event> hooks.
class Application
{
public:
    // Opens the log: it starts with the application object.
    Application();
    // Closes the log.
    virtual ~Application();

    // Shell operations. run() is true when the program ran (to its end or until
    // the user quit it); false when it did not start, by failure or by the
    // user's choice (see wasCancelled).
    virtual bool run() = 0;
    virtual bool initiate() = 0;
    virtual void terminate() = 0;
    virtual bool processMessages() = 0;
    virtual void swapBuffers() = 0;
    virtual void quit() = 0;
    virtual WindowHandle getWindowHandle() = 0;

    // Hooks.
    virtual bool onPreInitiate() = 0;
    virtual bool onInitiate() = 0;
    virtual void onTerminate() = 0;
    virtual void onUpdate() = 0;
    virtual void onMouseMove(int x, int y) = 0;
    virtual void onMouseDown(int x, int y, int button) = 0;
    virtual void onMouseUp(int x, int y, int button) = 0;
    virtual void onKeyDown(int key, int repeatCount) = 0;
    virtual void onKeyUp(int key, int repeatCount) = 0;
    virtual void onActivate() = 0;
    virtual void onDeactivate() = 0;
    virtual void onResize(int width, int height) = 0;

    void setProperties(const ApplicationProperties& props) { m_props = props; }
    const ApplicationProperties& getProperties() const { return m_props; }

    // The requested size; the client size reaches the program through onResize.
    int getWidth() const { return m_props.width; }
    int getHeight() const { return m_props.height; }

    // True when the user chose not to start (Cancel before the window): that
    // run() returned false is then no failure.
    bool wasCancelled() const { return m_cancelled; }

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

protected:
    // Records the user's choice not to start; onPreInitiate then returns false.
    void setCancelled() { m_cancelled = true; }

    ApplicationProperties m_props;

private:
    bool m_cancelled;
};
