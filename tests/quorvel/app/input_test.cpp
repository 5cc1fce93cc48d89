/*
 * Checks that SDL key, mouse, wheel and window events reach the application's hooks as the
 * engine's codes. Each table case is turned into SDL events by makeEvent, pushed under a filter
 * that drops what the window system sends on its own, and followed by a marker event. The test
 * then runs message turns until the marker's call appears and compares the calls recorded before
 * it with the case's expected list. All cases share one window, so the recorded calls are cleared
 * before each case.
 */
#include "recordingapplication.h"

#include "app/keycodes.h"

#include <SDL2/SDL.h>

#include <algorithm>

using namespace apptest;

namespace
{
// WHEEL_FLIPPED is a wheel event that also carries SDL's flipped-direction flag.
enum EventKind
{
    KEY_DOWN,
    KEY_UP,
    MOUSE_MOVE,
    BUTTON_DOWN,
    BUTTON_UP,
    WHEEL,
    WHEEL_FLIPPED,
    WINDOW
};

// One event pushed into SDL: a key with modifiers, or a mouse event, or a
// window event (value = the SDL window event, x and y its data).
struct Input
{
    EventKind kind;
    // The key code for keys, the button number for buttons, the vertical step for wheels, or the
    // SDL window event.
    int value;
    uint16_t mod;
    int x;
    int y;
    // When set, the event goes to a window ID 100 above the test window's, and no hook may see it.
    bool otherWindow;
};

Input keyDown(SDL_Keycode key, uint16_t mod = 0) { return {KEY_DOWN, key, mod, 0, 0, false}; }
Input keyUp(SDL_Keycode key, uint16_t mod = 0) { return {KEY_UP, key, mod, 0, 0, false}; }

SDL_Event makeEvent(const Input& input, Uint32 windowID)
{
    SDL_Event event;
    SDL_zero(event);
    switch (input.kind)
    {
    case KEY_DOWN:
    case KEY_UP:
        event.type = input.kind == KEY_DOWN ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowID;
        event.key.state = input.kind == KEY_DOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = input.value;
        // The scancode is derived from the key code so that both fields describe the same key.
        event.key.keysym.scancode = SDL_GetScancodeFromKey(input.value);
        event.key.keysym.mod = input.mod;
        break;
    case MOUSE_MOVE:
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowID;
        event.motion.x = input.x;
        event.motion.y = input.y;
        break;
    case BUTTON_DOWN:
    case BUTTON_UP:
        event.type = input.kind == BUTTON_DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowID;
        event.button.button = static_cast<Uint8>(input.value);
        event.button.state = input.kind == BUTTON_DOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = input.x;
        event.button.y = input.y;
        break;
    case WHEEL:
    case WHEEL_FLIPPED:
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = windowID;
        // A vertical step of 0 still gets a horizontal step of 1; the Wheel case expects no call
        // for it.
        event.wheel.x = input.value == 0 ? 1 : 0;
        event.wheel.y = input.value;
        event.wheel.direction = input.kind == WHEEL_FLIPPED ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = input.x;
        event.wheel.mouseY = input.y;
        break;
    case WINDOW:
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowID;
        event.window.event = static_cast<Uint8>(input.value);
        event.window.data1 = input.x;
        event.window.data2 = input.y;
        break;
    }
    return event;
}

struct InputCase
{
    const char* name;
    std::vector<Input> inputs;
    std::vector<Call> expected;
};

// Every expected key call carries 1 as its second argument.
Call down(int key) { return {"onKeyDown", key, 1}; }
Call up(int key) { return {"onKeyUp", key, 1}; }

// A few of the expected translations: Shift or Caps Lock turn 'a' into 65, both together give 97
// again; Control+C gives 3; F1 gives 282; wheel step 1 gives button 5, while -2 and flipped 1 give
// button 4; Alt combinations, F10, extra buttons and the exposed window event produce no call.
const InputCase INPUT_CASES[] = {
    {"Escape", {keyDown(SDLK_ESCAPE), keyUp(SDLK_ESCAPE)}, {down(27), up(27)}},
    {"LowerA", {keyDown(SDLK_a)}, {down(97)}},
    {"ShiftA", {keyDown(SDLK_a, KMOD_LSHIFT), keyUp(SDLK_a, KMOD_LSHIFT)}, {down(65), up(65)}},
    {"CapsLockA", {keyDown(SDLK_a, KMOD_CAPS)}, {down(65)}},
    {"CapsLockShiftA", {keyDown(SDLK_a, KMOD_CAPS | KMOD_RSHIFT)}, {down(97)}},
    {"ShiftDigitAndSlash", {keyDown(SDLK_1, KMOD_LSHIFT), keyDown(SDLK_SLASH, KMOD_LSHIFT)}, {down('!'), down('?')}},
    {"Digit", {keyDown(SDLK_7)}, {down('7')}},
    {"ControlC", {keyDown(SDLK_c, KMOD_LCTRL)}, {down(3)}},
    {"ControlDigitHasNoCharacter", {keyDown(SDLK_5, KMOD_LCTRL)}, {down(0)}},
    {"ReturnBackspaceTabSpace",
     {keyDown(SDLK_RETURN), keyDown(SDLK_BACKSPACE), keyDown(SDLK_TAB), keyDown(SDLK_SPACE)},
     {down(13), down(8), down(9), down(32)}},
    {"FunctionKeys", {keyDown(SDLK_F1), keyDown(SDLK_F5), keyDown(SDLK_F12)}, {down(282), down(286), down(293)}},
    {"LeftShiftPressAndRelease", {keyDown(SDLK_LSHIFT, KMOD_LSHIFT), keyUp(SDLK_LSHIFT)}, {down(304), up(304)}},
    {"RightShift", {keyDown(SDLK_RSHIFT, KMOD_RSHIFT)}, {down(303)}},
    {"Controls", {keyDown(SDLK_LCTRL, KMOD_LCTRL), keyDown(SDLK_RCTRL, KMOD_RCTRL)}, {down(306), down(305)}},
    {"Navigation",
     {keyDown(SDLK_PAGEUP), keyDown(SDLK_PAGEDOWN), keyDown(SDLK_END), keyDown(SDLK_HOME), keyDown(SDLK_LEFT),
      keyDown(SDLK_UP), keyDown(SDLK_RIGHT), keyDown(SDLK_DOWN), keyDown(SDLK_INSERT), keyDown(SDLK_DELETE)},
     {down(280), down(281), down(279), down(278), down(276), down(273), down(275), down(274), down(277),
      down(127)}},
    {"KeypadWithNumLock", {keyDown(SDLK_KP_8, KMOD_NUM), keyDown(SDLK_KP_PERIOD, KMOD_NUM)}, {down('8'), down('.')}},
    {"KeypadWithoutNumLock", {keyDown(SDLK_KP_8), keyDown(SDLK_KP_3), keyDown(SDLK_KP_5)},
     {down(273), down(281), down(0)}},
    {"KeypadOperatorsAndEnter", {keyDown(SDLK_KP_PLUS), keyDown(SDLK_KP_ENTER)}, {down('+'), down(13)}},
    {"KeyWithoutCharacter", {keyDown(SDLK_PAUSE), keyDown(SDLK_CAPSLOCK)}, {down(0), down(0)}},
    {"SystemKeysNeverArrive",
     {keyDown(SDLK_F10), keyUp(SDLK_F10), keyDown(SDLK_LALT, KMOD_LALT), keyDown(SDLK_x, KMOD_LALT),
      keyUp(SDLK_x, KMOD_RALT), keyUp(SDLK_LALT)},
     {}},
    {"ControlAltIsNoSystemKey", {keyDown(SDLK_x, KMOD_LCTRL | KMOD_LALT)}, {down(0)}},
    {"OtherWindow", {{KEY_DOWN, SDLK_a, 0, 0, 0, true}, {BUTTON_DOWN, SDL_BUTTON_LEFT, 0, 1, 1, true}}, {}},
    {"MouseMove", {{MOUSE_MOVE, 0, 0, 10, 20, false}}, {{"onMouseMove", 10, 20}}},
    {"MouseButtons",
     {{BUTTON_DOWN, SDL_BUTTON_LEFT, 0, 5, 6, false}, {BUTTON_UP, SDL_BUTTON_LEFT, 0, 7, 8, false},
      {BUTTON_DOWN, SDL_BUTTON_RIGHT, 0, 1, 2, false}, {BUTTON_UP, SDL_BUTTON_RIGHT, 0, 1, 2, false},
      {BUTTON_DOWN, SDL_BUTTON_MIDDLE, 0, 3, 4, false}, {BUTTON_UP, SDL_BUTTON_MIDDLE, 0, 3, 4, false}},
     {{"onMouseDown", 5, 6, 1}, {"onMouseUp", 7, 8, 1}, {"onMouseDown", 1, 2, 2}, {"onMouseUp", 1, 2, 2},
      {"onMouseDown", 3, 4, 3}, {"onMouseUp", 3, 4, 3}}},
    {"ExtraButtonsDoNotArrive",
     {{BUTTON_DOWN, SDL_BUTTON_X1, 0, 1, 1, false}, {BUTTON_UP, SDL_BUTTON_X2, 0, 1, 1, false}},
     {}},
    {"Wheel",
     {{WHEEL, 1, 0, 30, 40, false}, {WHEEL, -2, 0, 31, 41, false}, {WHEEL_FLIPPED, 1, 0, 32, 42, false},
      {WHEEL, 0, 0, 33, 43, false}},
     {{"onMouseDown", 30, 40, 5}, {"onMouseDown", 31, 41, 4}, {"onMouseDown", 32, 42, 4}}},
    {"WindowEvents",
     {{WINDOW, SDL_WINDOWEVENT_SIZE_CHANGED, 0, 800, 600, false}, {WINDOW, SDL_WINDOWEVENT_FOCUS_LOST, 0, 0, 0, false},
      {WINDOW, SDL_WINDOWEVENT_FOCUS_GAINED, 0, 0, 0, false}, {WINDOW, SDL_WINDOWEVENT_EXPOSED, 0, 0, 0, false}},
     {{"onResize", 800, 600}, {"onDeactivate"}, {"onActivate"}}},
};

// The display is shared with tests running beside this one: a window of
// theirs that is mapped takes the input focus from ours, or appears under the
// pointer, and the window system reports that to this window. While a filter
// of this guard is set, only the events the test pushes itself reach the
// queue; what the window system sends is dropped.
class PushedEventsOnly
{
public:
    // Sets SDL's single global event filter, and the destructor clears it, so only one guard may
    // exist at a time.
    PushedEventsOnly() { SDL_SetEventFilter(&PushedEventsOnly::filter, nullptr); }
    ~PushedEventsOnly() { SDL_SetEventFilter(nullptr, nullptr); }
    PushedEventsOnly(const PushedEventsOnly&) = delete;
    PushedEventsOnly& operator=(const PushedEventsOnly&) = delete;

    // SDL_PushEvent runs the filter on the calling thread before it returns,
    // so the flag marks exactly the events pushed here.
    static int push(SDL_Event& event)
    {
        s_pushing = true;
        int result = SDL_PushEvent(&event);
        s_pushing = false;
        return result;
    }

private:
    // Returns 1 to keep an event and 0 to drop it.
    static int SDLCALL filter(void*, SDL_Event*) { return s_pushing ? 1 : 0; }
    static bool s_pushing;
};

bool PushedEventsOnly::s_pushing = false;

// The marker pushed after a case's events: a middle-button release at a
// position no case uses.
const Input MARKER = {BUTTON_UP, SDL_BUTTON_MIDDLE, 0, -7, -9, false};
// Middle-button calls carry button number 3, as in the MouseButtons case.
const Call MARKER_CALL = {"onMouseUp", -7, -9, 3};
}

TEST_F(ShellTest, KeyAndMouseEventsReachTheHooksWithEngineCodes)
{
    RecordingApplication app;
    ASSERT_TRUE(app.initiate());
    SDL_Window* window = app.getWindowHandle();
    ASSERT_NE(nullptr, window);
    Uint32 windowID = SDL_GetWindowID(window);

    // Let the window system's own start-up events pass first.
    for (int quiet = 0, turn = 0; quiet < 20 && turn < 2000; ++turn)
    {
        // Handles events until the queue has been empty for 20 turns in a row, at most 2000 turns,
        // sleeping 1 ms after each empty peek.
        SDL_PumpEvents();
        // Peeking with no array and count 0 reports how many events are queued without removing
        // them.
        bool empty = SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0;
        quiet = empty ? quiet + 1 : 0;
        app.processMessages();
        if (empty)
            SDL_Delay(1);
    }

    // The filter is set only after the drain, so start-up events are handled without it.
    PushedEventsOnly pushedOnly;
    for (const InputCase& inputCase : INPUT_CASES)
    {
        SCOPED_TRACE(inputCase.name);
        app.calls.clear();
        for (const Input& input : inputCase.inputs)
        {
            // Events for another window get an ID that is not the test window's.
            SDL_Event event = makeEvent(input, input.otherWindow ? windowID + 100 : windowID);
            ASSERT_EQ(1, PushedEventsOnly::push(event));
        }
        SDL_Event marker = makeEvent(MARKER, windowID);
        ASSERT_EQ(1, PushedEventsOnly::push(marker));

        std::vector<Call> received;
        bool sawMarker = false;
        // Turns until the marker's call appears, at most 2000; the marker itself is kept out of
        // received.
        for (int turn = 0; turn < 2000 && !sawMarker; ++turn)
        {
            size_t before = app.calls.size();
            ASSERT_TRUE(app.processMessages());
            for (size_t i = before; i < app.calls.size(); ++i)
            {
                const Call& call = app.calls[i];
                if (call == MARKER_CALL)
                    sawMarker = true;
                else
                    received.push_back(call);
            }
        }
        EXPECT_TRUE(sawMarker);
        EXPECT_EQ(inputCase.expected, received);
    }

    // The window was set up by initiate() rather than run(), so teardown happens by hand in this
    // order.
    app.terminate();
    app.destroyGLContext();
    app.destroyWindow();
}
