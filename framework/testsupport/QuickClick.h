#pragma once
// A hand's clicks and keys as a quick hand gives them: each press and its
// release (twice for a double click) sent to the X server back to back
// through XTest, on a connection of their own, with nothing in between, so
// that the program meets them in one batch. A click lands where the pointer
// already is.

#include <X11/Xlib.h>
// A test-support header included before this one may have undone Xlib's
// short names (XlibNamesUndone.h), which the XTest header needs; these are
// Xlib's own definitions.
#ifndef Bool
#define Bool int
#endif
#ifndef Status
#define Status int
#endif
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <initializer_list>

namespace vorn::testing_support {

// button: 1 left, 2 middle, 3 right. False without a display.
inline bool quickClick(unsigned int button, int clicks = 1) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    for (int i = 0; i < clicks; ++i) {
        XTestFakeButtonEvent(display, button, 1, CurrentTime);
        XTestFakeButtonEvent(display, button, 0, CurrentTime);
    }
    XSync(display, 0);
    XCloseDisplay(display);
    return true;
}

// Each key pressed and released in turn, the modifiers held around them.
inline bool quickKeys(std::initializer_list<KeySym> keys, std::initializer_list<KeySym> held = {}) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    for (const KeySym key : held) XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), 1, CurrentTime);
    for (const KeySym key : keys) {
        const KeyCode code = XKeysymToKeycode(display, key);
        XTestFakeKeyEvent(display, code, 1, CurrentTime);
        XTestFakeKeyEvent(display, code, 0, CurrentTime);
    }
    for (const KeySym key : held) XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), 0, CurrentTime);
    XSync(display, 0);
    XCloseDisplay(display);
    return true;
}

}  // namespace vorn::testing_support

#include "framework/testsupport/XlibNamesUndone.h"
