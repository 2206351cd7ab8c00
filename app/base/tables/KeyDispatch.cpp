/*
 * Translates a key press into a call on the delegate and tells the window what to do with the
 * event. The key groups are tested in turn: increments, editing and edge keys, arrows, typed
 * characters, then Tab, and the first match returns. No state is kept between calls. Apart from
 * escape, the delegate's answers are ignored, so a recognised command counts as handled even if it
 * changed nothing.
 */
#include "app/base/tables/KeyDispatch.h"

#include <cctype>

IKbdDelegate::~IKbdDelegate() = default;

namespace {

// +1 for the increment keys, -1 for the decrement keys, 0 for the others.
int incrementSteps(int code) {
    switch (code) {
        case WXK_SUBTRACT:
        case WXK_NUMPAD_SUBTRACT:
        case '-':
        case '[':
        case '{':
            return -1;
        case WXK_ADD:
        case WXK_NUMPAD_ADD:
        case '+':
        case '=':
        case ']':
        case '}':
            return 1;
        default:
            return 0;
    }
}

bool arrowStep(int code, int& dx, int& dy) {
    dx = dy = 0;
    switch (code) {
        case WXK_LEFT: dx = -1; return true;
        case WXK_UP: dy = -1; return true;
        case WXK_RIGHT: dx = 1; return true;
        case WXK_DOWN: dy = 1; return true;
        default: return false;
    }
}

}  // namespace

KeyOutcome dispatchKey(const KeyIncrements& increments, const KeyPress& key, bool coarse, KeySource source) {
    IKbdDelegate* d = increments.delegate;
    if (!d) return KeyOutcome::PassOn;
    const int code = key.keyCode;
    // Other modifier bits are masked out so that the equality tests below work; with an extra bit
    // set, a comparison with wxMOD_CONTROL would fail.
    const int m = key.modifiers & (wxMOD_SHIFT | wxMOD_CONTROL | wxMOD_ALT);
    const bool shift = m & wxMOD_SHIFT, ctrl = m & wxMOD_CONTROL, alt = m & wxMOD_ALT;

    if (const int steps = incrementSteps(code)) {
        int size = IKbdDelegate::kSmallStep;
        bool real = increments.scaled;
        // These tests need exactly one modifier, so Ctrl+Shift or Alt with an increment key falls
        // back to the small step. Ctrl also turns real stepping off, because one unit means a raw
        // unit.
        if (m == wxMOD_CONTROL) {
            size = IKbdDelegate::kOneUnit;
            real = false;
        } else if (m == wxMOD_SHIFT) {
            size = IKbdDelegate::kLargeStep;
        }
        // Only the size moves up here: Ctrl becomes the small step but still counts in raw units,
        // as real stays false.
        if (coarse) size = size == IKbdDelegate::kOneUnit ? IKbdDelegate::kSmallStep : IKbdDelegate::kLargeStep;
        d->increment(steps, size, real);
        return KeyOutcome::Handled;
    }

    switch (code) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_F2:
            d->startEditing(vorn::String());
            return KeyOutcome::Handled;
        case WXK_ESCAPE:
            // When an editor was closed the selection is kept; a further Escape, with none open,
            // clears it.
            if (d->escape()) return KeyOutcome::HandledAndPassOn;
            d->selectNone();
            return KeyOutcome::Handled;
        case WXK_END:
        case WXK_HOME: {
            const int sign = code == WXK_END ? 1 : -1;
            // Plain Home and End move along the row and Ctrl turns them to the column: End gives
            // (1, 0), Ctrl+End gives (0, 1) and Ctrl+Home gives (0, -1).
            const int dx = ctrl ? 0 : sign, dy = ctrl ? sign : 0;
            if (shift)
                d->extendSelectionToEdge(dx, dy);
            else
                d->moveSelectionToEdge(dx, dy);
            return KeyOutcome::Handled;
        }
        default:
            break;
    }

    int dx = 0, dy = 0;
    if (arrowStep(code, dx, dy)) {
        // The order of the tests settles combinations: Shift wins over Alt and Ctrl, and Alt over
        // Ctrl, so Ctrl+Shift+Right extends the selection.
        if (shift)
            d->extendSelection(dx, dy);
        else if (alt)
            d->copySelection(dx, dy);
        else if (ctrl)
            d->moveSelection(dx, dy);
        else
            d->stepToNextSite(dx, dy);
        return KeyOutcome::Handled;
    }

    // A typed character opens the editor with it; with Ctrl or Alt the key
    // is a shortcut (copy, paste, menus) and goes on.
    const bool typing = m == wxMOD_NONE || m == wxMOD_SHIFT;
    // Keypad digits have toolkit codes of their own, so the offset from WXK_NUMPAD0 is added to
    // the character 0: WXK_NUMPAD7 opens the editor with 7.
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9 && typing) {
        d->startEditing(vorn::String(wxString(wxUniChar(L'0' + (code - WXK_NUMPAD0)))));
        return KeyOutcome::Handled;
    }
    // The range test must come first, because std::isalnum is defined only for unsigned char
    // values and EOF, while toolkit key codes can be larger.
    if (code > 0 && code < 255 && std::isalnum(code) && typing) {
        d->startEditing(vorn::String(wxString(wxUniChar(code))));
        return KeyOutcome::Handled;
    }

    if (code == WXK_TAB && (m == wxMOD_NONE || m == wxMOD_SHIFT)) {
        // A view leaves the focus change to the window through the outcome, so its delegate's
        // navigate is not called. Tab with Ctrl or Alt does not get here and is passed on.
        if (source == KeySource::View) return shift ? KeyOutcome::NavigateBackward : KeyOutcome::NavigateForward;
        d->navigate(!shift);
        return KeyOutcome::PassOn;
    }
    return KeyOutcome::PassOn;
}
