// The translation from a Windows window's keyboard messages to the key codes ReadKey hands out,
// the same codes the other backends give for the same keys. Pure functions over the messages'
// numbers, without <windows.h>, so that host tests can check them; they know nothing of the key
// queue or the window.
//
// Every key press gives exactly one set of codes, whichever message carries them:
// - WM_KEYDOWN and WM_SYSKEYDOWN carry the keys with codes of their own: Esc, Enter, Backspace
//   and Tab (whatever is held), the keys without a character (arrows, Home, End, PgUp, PgDn, Ins,
//   Del, F1-F10 and F12, with Shift, Ctrl or Alt), Ctrl+letter and Alt+letter. F11 and Pause
//   give nothing: they are the window's full-screen and pause keys.
// - WM_CHAR and WM_SYSCHAR carry every other character, as the keyboard layout makes it: the
//   control characters and the letters that follow those key presses give nothing there.
// AltGr arrives as Ctrl and Alt together: a letter key then gives nothing on key down, and its
// character, if the layout has one, comes with WM_CHAR. A close request (WM_CLOSE) is no key
// message: the window procedure queues 0 and CLOSE_REQUEST_CODE for it itself.
#pragma once

#include <cstdint>

#include "keycodes.h"

// Called by the window procedure for every WM_KEYDOWN and WM_SYSKEYDOWN, repeats included, with
// the message's virtual-key code (wParam) and the modifiers held (MODIFIER_SHIFT, MODIFIER_CTRL,
// MODIFIER_ALT as GetKeyState reports VK_SHIFT, VK_CONTROL and VK_MENU while the message is
// handled): the key, or none when the key gives none or gives its character through WM_CHAR. A
// WM_SYSKEYDOWN goes no further than here: DefWindowProc would enter menu mode on F10 and Alt,
// and turn Alt+F4 into a close request that queues 0, CLOSE_REQUEST_CODE a second time.
TranslatedKeys translateWin32Key(unsigned virtualKey, int modifiers);

// Called for every WM_CHAR and WM_SYSCHAR with the message's UTF-16 code unit (wParam) and the
// modifiers held: the character's key, or none for a character that its key press gave codes for
// already, and for one beyond 255 (both halves of a surrogate pair among them). A WM_SYSCHAR
// handed to DefWindowProc would beep.
TranslatedKeys translateWin32Char(unsigned utf16Unit, int modifiers);
