#pragma once
// The keyboard commands of map and table views and their grids, and the
// rules that turn a key press into one of them. A view (or its grid) hands
// each key-down to dispatchKey with its KeyIncrements record; the record's
// delegate receives the command and answers whether it handled it. What is
// left to the window (passing the event on, sending a navigation event) comes
// back as the outcome.
//
// Key codes and modifiers are the toolkit's (WXK_*, wxMOD_*); letters and
// digits arrive as their character codes. Window-free.

#include "framework/core/String.h"

#include <wx/defs.h>

class IKbdDelegate {
public:
    // Sizes of an increment: the small step, the large step, one raw unit.
    enum StepSize : int { kSmallStep = 0, kLargeStep = 1, kOneUnit = 2 };

    virtual ~IKbdDelegate();
    // (dx, dy) in sites: (-1, 0) left, (0, -1) up, (1, 0) right, (0, 1) down.
    virtual bool extendSelection(int dx, int dy) = 0;
    virtual bool moveSelection(int dx, int dy) = 0;
    // Collapse to the anchor site, then move.
    virtual bool stepToNextSite(int dx, int dy) = 0;
    virtual bool copySelection(int dx, int dy) = 0;
    virtual bool extendSelectionToEdge(int dx, int dy) = 0;
    virtual bool moveSelectionToEdge(int dx, int dy) = 0;
    // steps is +1 or -1; real steps the scaled value instead of raw units.
    virtual bool increment(int steps, int size, bool real) = 0;
    virtual bool selectNone() = 0;
    // Opens the value editor with the initial text (empty for Enter and F2).
    virtual bool startEditing(const vorn::String& initialText) = 0;
    // True when it closed an open editor.
    virtual bool escape() = 0;
    // Moves the keyboard focus forward or backward (Tab, Shift+Tab).
    virtual bool navigate(bool forward) = 0;
};

// The step sizes of the keyboard increments: raw units unless scaled, then
// units of the real value.
struct KeyIncrements {
    IKbdDelegate* delegate = nullptr;
    double small = 1.0;
    double large = 16.0;
    bool scaled = false;
};

// What the window does with the key event after the dispatch.
enum class KeyOutcome {
    Handled,             // consumed
    PassOn,              // skip it, so it goes on to the parent
    NavigateForward,     // send a forward navigation event to the parent
    NavigateBackward,    // the same, backward
    HandledAndPassOn,    // the delegate closed an editor; the event goes on
};

// Which window dispatches: the view's own key handling sends Tab navigation
// to its parent; a grid gives it to the delegate and passes the Tab on.
enum class KeySource { View, Grid };

struct KeyPress {
    int keyCode = 0;
    int modifiers = wxMOD_NONE;
};

// coarse is the application's coarse-step flag: plain and Shift steps take
// the large increment and Ctrl the small one.
KeyOutcome dispatchKey(const KeyIncrements& increments, const KeyPress& key, bool coarse, KeySource source);
