/*
 * Turns SDL key events into the engine's key codes and characters. lookupFixedCode maps
 * navigation, function and modifier keys through tables. toUnicode derives a US-layout character
 * from a keyboard-state buffer, which readKeyboardState must fill from SDL modifier flags before
 * toUnicode reads it; held keys use bit 0x80 and locks use bit 0x01. Keypad keys become navigation
 * keys or digits depending on NumLock and Shift.
 */
#include "app/keytranslation.h"

#include "app/keycodes.h"

#include <cstring>

namespace
{
// Pairs an SDL keycode with the engine code it maps to; both tables are searched linearly and the
// first match wins.
struct FixedKey
{
    SDL_Keycode key;
    int code;
};

const FixedKey FIXED_KEYS[] = {
    {SDLK_PAGEUP, KEY_PAGEUP}, {SDLK_PAGEDOWN, KEY_PAGEDOWN}, {SDLK_END, KEY_END},
    {SDLK_HOME, KEY_HOME},     {SDLK_LEFT, KEY_LEFT},         {SDLK_UP, KEY_UP},
    {SDLK_RIGHT, KEY_RIGHT},   {SDLK_DOWN, KEY_DOWN},         {SDLK_INSERT, KEY_INSERT},
    {SDLK_DELETE, KEY_DELETE}, {SDLK_LSHIFT, KEY_LSHIFT},     {SDLK_RSHIFT, KEY_RSHIFT},
    {SDLK_LCTRL, KEY_LCTRL},   {SDLK_RCTRL, KEY_RCTRL},
};

// Keypad keys acting as navigation keys while NumLock is off.
const FixedKey KEYPAD_NAVIGATION[] = {
    {SDLK_KP_0, KEY_INSERT}, {SDLK_KP_1, KEY_END},    {SDLK_KP_2, KEY_DOWN},
    {SDLK_KP_3, KEY_PAGEDOWN}, {SDLK_KP_4, KEY_LEFT}, {SDLK_KP_6, KEY_RIGHT},
    {SDLK_KP_7, KEY_HOME},   {SDLK_KP_8, KEY_UP},     {SDLK_KP_9, KEY_PAGEUP},
    {SDLK_KP_PERIOD, KEY_DELETE},
};

bool held(const unsigned char* keyState, int index)
{
    return (keyState[index] & 0x80) != 0;
}

bool toggled(const unsigned char* keyState, int index)
{
    return (keyState[index] & 0x01) != 0;
}

// Shift inverts NumLock for the keypad: it navigates when NumLock is off, or when NumLock is on
// and Shift is held.
bool keypadNavigates(uint16_t modifiers)
{
    return !(modifiers & KMOD_NUM) || (modifiers & KMOD_SHIFT);
}

// US layout: the character of a non-letter key with Shift held.
int shiftedCharacter(int c)
{
    static const char UNSHIFTED[] = "1234567890-=[]\\;',./`";
    static const char SHIFTED[] = "!@#$%^&*()_+{}|:\"<>?~";
    // strchr also finds the terminator when c is 0, hence the check below; a match indexes the
    // same position in SHIFTED, so '1' gives '!' and '/' gives '?'.
    const char* found = std::strchr(UNSHIFTED, c);
    return found && c != 0 ? SHIFTED[found - UNSHIFTED] : c;
}

int keypadCharacter(SDL_Keycode key, bool navigates)
{
    switch (key)
    {
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_ENTER: return KEY_RETURN;
    case SDLK_KP_EQUALS: return '=';
    default: break;
    }
    // The operator keys above give characters in either NumLock state; digits and the period give
    // them only when the keypad is not navigating.
    if (navigates)
        return 0;
    // Relies on SDLK_KP_1 to SDLK_KP_9 being consecutive, so SDLK_KP_5 gives '5'.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return '1' + (key - SDLK_KP_1);
    if (key == SDLK_KP_0)
        return '0';
    if (key == SDLK_KP_PERIOD)
        return '.';
    return 0;
}

int character(SDL_Keycode key, const unsigned char* keyState)
{
    bool shift = held(keyState, KeyTranslation::KS_SHIFT);
    bool control = held(keyState, KeyTranslation::KS_CONTROL);
    bool alt = held(keyState, KeyTranslation::KS_ALT);

    if (key & SDLK_SCANCODE_MASK)
    {
        // Rebuilds SDL-style flags from the buffer so keypadNavigates is shared with
        // lookupFixedCode; a held Shift counts as left Shift, which KMOD_SHIFT includes.
        uint16_t modifiers = (toggled(keyState, KeyTranslation::KS_NUMLOCK) ? KMOD_NUM : 0) |
                             (shift ? KMOD_LSHIFT : 0);
        // With Control or Alt held, only keypad Enter among these keys yields a character ('\n');
        // other scancode-based keys such as the arrows fall to keypadCharacter's default of 0.
        return control || alt ? (key == SDLK_KP_ENTER ? '\n' : 0) : keypadCharacter(key, keypadNavigates(modifiers));
    }
    if (control && alt)
        return 0;
    if (control)
    {
        // Control letters give codes 1 to 26: Ctrl+C ('c') gives 3.
        if (key >= 'a' && key <= 'z')
            return key - 'a' + 1;
        switch (key)
        {
        case '[': return 27;
        case '\\': return 28;
        case ']': return 29;
        case SDLK_RETURN: return '\n';
        case SDLK_BACKSPACE: return 127;
        case SDLK_ESCAPE: return KEY_ESCAPE;
        case SDLK_SPACE: return KEY_SPACE;
        default: return 0;
        }
    }
    switch (key)
    {
    case SDLK_RETURN:
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_TAB:
        return key;
    default:
        break;
    }
    // Delete (127) and other keys outside printable ASCII produce no character here; Delete gets
    // its fixed code from lookupFixedCode instead.
    if (key < 32 || key > 126)
        return 0;
    if (key >= 'a' && key <= 'z')
    {
        // Shift and CapsLock cancel each other, so with both on a letter stays lowercase.
        bool upper = shift != toggled(keyState, KeyTranslation::KS_CAPSLOCK);
        return upper ? key - 'a' + 'A' : key;
    }
    return shift ? shiftedCharacter(key) : key;
}
}

namespace KeyTranslation
{
int lookupFixedCode(SDL_Keycode key, uint16_t modifiers)
{
    // Function keys map by offset: F5 gives KEY_F1 + 4 = 286.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return KEY_F1 + (key - SDLK_F1);
    for (const FixedKey& entry : FIXED_KEYS)
    {
        if (entry.key == key)
            return entry.code;
    }
    // The keypad table is consulted only while the keypad navigates; otherwise keypad keys return
    // -1 and are left to toUnicode.
    if (keypadNavigates(modifiers))
    {
        for (const FixedKey& entry : KEYPAD_NAVIGATION)
        {
            if (entry.key == key)
                return entry.code;
        }
    }
    return -1;
}

void readKeyboardState(uint16_t modifiers, unsigned char* keyState)
{
    // keyState must hold KS_BUFFER_SIZE bytes; every byte other than the five set below stays
    // zero.
    std::memset(keyState, 0, KS_BUFFER_SIZE);
    keyState[KS_SHIFT] = (modifiers & KMOD_SHIFT) ? 0x80 : 0;
    keyState[KS_CONTROL] = (modifiers & KMOD_CTRL) ? 0x80 : 0;
    keyState[KS_ALT] = (modifiers & KMOD_ALT) ? 0x80 : 0;
    keyState[KS_CAPSLOCK] = (modifiers & KMOD_CAPS) ? 0x01 : 0;
    keyState[KS_NUMLOCK] = (modifiers & KMOD_NUM) ? 0x01 : 0;
}

int toUnicode(SDL_Keycode key, const unsigned char* keyState, uint16_t* out, int outLength)
{
    // At most one UTF-16 unit is ever written; 0 means no character, and a zero-length output also
    // returns 0.
    if (outLength < 1)
        return 0;
    int c = character(key, keyState);
    if (c == 0)
        return 0;
    out[0] = static_cast<uint16_t>(c);
    return 1;
}

bool isSystemKey(SDL_Keycode key, uint16_t modifiers)
{
    // F10 is tested before the Control check, so Ctrl+F10 is a system key too.
    if (key == SDLK_F10)
        return true;
    // With Control held, Alt combinations are ordinary keys.
    if (modifiers & KMOD_CTRL)
        return false;
    return key == SDLK_LALT || key == SDLK_RALT || (modifiers & KMOD_ALT) != 0;
}

bool isCloseRequest(SDL_Keycode key, uint16_t modifiers)
{
    return key == SDLK_F4 && (modifiers & KMOD_ALT) && !(modifiers & KMOD_CTRL);
}
}
