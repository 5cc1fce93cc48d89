/*
 * Drains SDL's event queue one event per processMessages call and hands each event to windowProc,
 * which filters by the shell's window ID and turns window, key, mouse and wheel events into hook
 * calls on the application in s_application. Every way of closing (the close box, SDL_QUIT, a
 * system close key) goes through requestClose to quit(), which posts the registered close event.
 * Only that event, once polled, makes handleMessage return false and so ends run's loop.
 */
#include "app/applicationwin.h"

#include "app/keycodes.h"
#include "app/keytranslation.h"
#include "core/logger.h"

namespace
{
// Wheel turns with the platform's "natural scrolling" report the opposite sign.
int wheelDelta(const SDL_MouseWheelEvent& wheel)
{
    // Example: y = 1 with SDL_MOUSEWHEEL_FLIPPED yields -1, which translateMouseButton maps to
    // MB_WHEEL_TOWARDS instead of MB_WHEEL_AWAY.
    return wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
}
}

bool ApplicationWIN::processMessages()
{
    SDL_Event message;
    // An empty queue still returns true, so run calls onUpdate every frame without waiting for
    // input; a burst of events is spread over several frames, one per frame.
    if (!SDL_PollEvent(&message))
        return true;
    return handleMessage(message);
}

bool ApplicationWIN::handleMessage(const SDL_Event& message)
{
    // The close posted by quit() ends the loop and goes nowhere else.
    if (message.type == getCloseEventType())
        return false;
    // Every other event, including the window's own close, goes on to windowProc and can end the
    // loop only by way of quit().
    windowProc(message);
    return true;
}

bool ApplicationWIN::isOwnWindow(Uint32 windowID) const
{
    // False before createWindow and after destroyNativeWindow, so events that arrive then are
    // dropped.
    return m_window && windowID == SDL_GetWindowID(m_window);
}

void ApplicationWIN::requestClose()
{
    Logger::getInstance()->log("Got CLOSE message");
    // The close is posted, not acted on: the loop ends when the posted event is polled, after the
    // events queued before it.
    if (s_application)
        s_application->quit();
}

void ApplicationWIN::windowProc(const SDL_Event& message)
{
    // Hooks go to the application registered by createWindow, not necessarily to this object, and
    // each hook call checks it for null.
    ApplicationWIN* application = s_application;
    switch (message.type)
    {
    case SDL_WINDOWEVENT:
        if (!isOwnWindow(message.window.windowID))
            return;
        switch (message.window.event)
        {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (application)
                application->onResize(message.window.data1, message.window.data2);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            if (application)
                application->onActivate();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (application)
                application->onDeactivate();
            break;
        case SDL_WINDOWEVENT_CLOSE:
            requestClose();
            break;
        default:
            break;
        }
        break;

    // SIGINT and SIGTERM arrive as this event: they close like the window's close box.
    case SDL_QUIT:
        requestClose();
        break;

    // Not filtered by window ID: any layout change refreshes the application's stored code page.
    case SDL_KEYMAPCHANGED:
        if (application)
            application->m_codePage = application->getKeyboardCodePage();
        break;

    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        if (!isOwnWindow(message.key.windowID))
            return;
        const SDL_Keysym& keysym = message.key.keysym;
        // System keys never reach onKeyDown or onKeyUp; only the press of a close combination
        // acts, and its release is swallowed too.
        if (KeyTranslation::isSystemKey(keysym.sym, keysym.mod))
        {
            if (message.type == SDL_KEYDOWN && KeyTranslation::isCloseRequest(keysym.sym, keysym.mod))
                requestClose();
            return;
        }
        if (!application)
            return;
        int key = application->translateKey(keysym);
        // Every key event stands for one keystroke.
        if (message.type == SDL_KEYDOWN)
            application->onKeyDown(key, 1);
        else
            application->onKeyUp(key, 1);
        break;
    }

    case SDL_MOUSEMOTION:
        if (isOwnWindow(message.motion.windowID) && application)
            application->onMouseMove(message.motion.x, message.motion.y);
        break;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        if (!isOwnWindow(message.button.windowID) || !application)
            return;
        int button = translateMouseButton(message);
        if (button == MB_NONE)
            return;
        if (message.type == SDL_MOUSEBUTTONDOWN)
            application->onMouseDown(message.button.x, message.button.y, button);
        else
            application->onMouseUp(message.button.x, message.button.y, button);
        break;
    }

    case SDL_MOUSEWHEEL:
        // A wheel turn is a button press with no release; sideways turns are not reported.
        if (!isOwnWindow(message.wheel.windowID) || !application || wheelDelta(message.wheel) == 0)
            return;
        // No onMouseUp follows, and a turn of several notches in one event still makes a single
        // press.
        application->onMouseDown(message.wheel.mouseX, message.wheel.mouseY, translateMouseButton(message));
        break;

    default:
        break;
    }
}

int ApplicationWIN::translateMouseButton(const SDL_Event& message) const
{
    switch (message.type)
    {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        switch (message.button.button)
        {
        case SDL_BUTTON_LEFT: return MB_LEFT;
        case SDL_BUTTON_RIGHT: return MB_RIGHT;
        case SDL_BUTTON_MIDDLE: return MB_MIDDLE;
        default: return MB_NONE;
        }
    case SDL_MOUSEWHEEL:
        return wheelDelta(message.wheel) > 0 ? MB_WHEEL_AWAY : MB_WHEEL_TOWARDS;
    default:
        return MB_NONE;
    }
}

int ApplicationWIN::translateKey(const SDL_Keysym& key)
{
    // A code of 0 or above is a fixed mapping and wins; a negative result means the character has
    // to come from the layout.
    int code = KeyTranslation::lookupFixedCode(key.sym, key.mod);
    if (code >= 0)
        return code;
    unsigned char localState[KEY_STATE_SIZE];
    // m_keyState exists only between initiate and terminate; outside that span a stack buffer of
    // the same size holds the keyboard state.
    unsigned char* keyState = m_keyState ? m_keyState : localState;
    KeyTranslation::readKeyboardState(key.mod, keyState);
    uint16_t result[2] = {0, 0};
    int count = KeyTranslation::toUnicode(key.sym, keyState, result, 2);
    // There is room for two units: if one or two are written the first is returned, and any other
    // count gives 0.
    return count == 1 || count == 2 ? result[0] : 0;
}

int ApplicationWIN::getKeyboardCodePage() const
{
    // X11 layouts deliver Unicode key symbols; there is no narrow code page.
    return 65001;
}
