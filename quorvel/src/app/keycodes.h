#pragma once

// The engine's key codes: a character key is the UTF-16 code unit of the
// character it produces; navigation, function and modifier keys have fixed
// codes above 255 (Delete is 127).
enum KeyCode
{
    KEY_NONE = 0,
    KEY_BACKSPACE = 8,
    KEY_TAB = 9,
    KEY_RETURN = 13,
    KEY_ESCAPE = 27,
    KEY_SPACE = 32,
    KEY_DELETE = 127,
    KEY_UP = 273,
    KEY_DOWN = 274,
    KEY_RIGHT = 275,
    KEY_LEFT = 276,
    KEY_INSERT = 277,
    KEY_HOME = 278,
    KEY_END = 279,
    KEY_PAGEUP = 280,
    KEY_PAGEDOWN = 281,
    KEY_F1 = 282,
    KEY_F12 = 293,
    KEY_RSHIFT = 303,
    KEY_LSHIFT = 304,
    KEY_RCTRL = 305,
    KEY_LCTRL = 306
};

// Button numbers of onMouseDown and onMouseUp.
enum MouseButton
{
    MB_NONE = 0,
    MB_LEFT = 1,
    MB_RIGHT = 2,
    MB_MIDDLE = 3,
    MB_WHEEL_TOWARDS = 4,
    MB_WHEEL_AWAY = 5
};
