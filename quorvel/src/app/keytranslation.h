#pragma once

#include <SDL2/SDL_keyboard.h>

#include <cstdint>

// Translation of SDL key events into the engine's key codes (keycodes.h).
namespace KeyTranslation
{
// Bytes of the keyboard-state buffer that the character translation reads:
// bit 0x80 = key held, bit 0x01 = lock on.
enum KeyStateIndex
{
    KS_SHIFT = 0x10,
    KS_CONTROL = 0x11,
    KS_ALT = 0x12,
    KS_CAPSLOCK = 0x14,
    KS_NUMLOCK = 0x90,
    KS_BUFFER_SIZE = 256
};

// The fixed code of a navigation, function or modifier key, or -1 when the
// key is not one of them (keypad keys count as navigation keys without NumLock).
int lookupFixedCode(SDL_Keycode key, uint16_t modifiers);

// Fills a KS_BUFFER_SIZE-byte keyboard state from SDL modifier flags.
void readKeyboardState(uint16_t modifiers, unsigned char* keyState);

// Writes the UTF-16 units of the character the key produces with the given
// keyboard state (US layout); returns how many were written (0: none).
int toUnicode(SDL_Keycode key, const unsigned char* keyState, uint16_t* out, int outLength);

// Keys the system keeps for itself: F10, the Alt keys and Alt combinations.
bool isSystemKey(SDL_Keycode key, uint16_t modifiers);

// Alt+F4, the system's close request.
bool isCloseRequest(SDL_Keycode key, uint16_t modifiers);
}
