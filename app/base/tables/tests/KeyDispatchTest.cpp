/*
 * Sends single key presses through dispatchKey and checks two results: which delegate commands
 * were called, in order, and what the caller is told to do with the key. A recording delegate
 * turns each command into text, so a whole sequence compares as one string. A table covers the
 * ordinary keys for both the view and the grid; separate tests cover Escape with an open editor
 * and dispatch without a delegate.
 */
#include "app/base/tables/KeyDispatch.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records every command as text; escape answers as told.
class RecordingDelegate : public IKbdDelegate {
public:
    // Commands are joined by single spaces in call order, so "escape none" also proves that escape
    // came first. An empty string means that no command was called.
    std::string calls;
    // Becomes the return value of escape. True stands for an editor that was open and is now
    // closed.
    bool editorOpen = false;

    bool extendSelection(int dx, int dy) override { return note("extend", dx, dy); }
    bool moveSelection(int dx, int dy) override { return note("move", dx, dy); }
    bool stepToNextSite(int dx, int dy) override { return note("step", dx, dy); }
    bool copySelection(int dx, int dy) override { return note("copy", dx, dy); }
    bool extendSelectionToEdge(int dx, int dy) override { return note("extendEdge", dx, dy); }
    bool moveSelectionToEdge(int dx, int dy) override { return note("moveEdge", dx, dy); }
    // Keeps all three arguments in the text. In the table, size 0 is the small step, 1 the large
    // step and 2 the single raw unit; real or raw tells whether the step is scaled.
    bool increment(int steps, int size, bool real) override {
        add("inc(" + std::to_string(steps) + "," + std::to_string(size) + "," + (real ? "real" : "raw") + ")");
        return true;
    }
    bool selectNone() override {
        add("none");
        return true;
    }
    bool startEditing(const vorn::String& text) override {
        add("edit(" + std::string(text.utf8_str()) + ")");
        return true;
    }
    // The one command whose answer varies: dispatchKey uses it to decide whether the selection is
    // cleared as well.
    bool escape() override {
        add("escape");
        return editorOpen;
    }
    bool navigate(bool forward) override {
        add(forward ? "nav(fwd)" : "nav(back)");
        return true;
    }

private:
    // Shared by the direction commands. dx and dy keep their sign, so left is (-1,0) and up is
    // (0,-1).
    bool note(const char* what, int dx, int dy) {
        add(std::string(what) + "(" + std::to_string(dx) + "," + std::to_string(dy) + ")");
        return true;
    }
    void add(const std::string& call) { calls += (calls.empty() ? "" : " ") + call; }
};

// Turns the outcome into a word, so the table stays readable and a failure prints a name and not a
// number.
const char* outcomeName(KeyOutcome o) {
    switch (o) {
        case KeyOutcome::Handled: return "handled";
        case KeyOutcome::PassOn: return "pass";
        case KeyOutcome::NavigateForward: return "navFwd";
        case KeyOutcome::NavigateBackward: return "navBack";
        case KeyOutcome::HandledAndPassOn: return "handledPass";
    }
    return "?";
}

// Bit flags, so S | C in the table means Shift and Ctrl held together.
constexpr int S = wxMOD_SHIFT, C = wxMOD_CONTROL, A = wxMOD_ALT;

}  // namespace

// Each row gives a key with its context, then the expected commands and outcome. Combinations
// matter: Shift or Ctrl alone changes the step size, but Shift with Ctrl on the keypad minus falls
// back to the small step. For arrows Shift wins over Ctrl, so both together extend the selection.
TEST(KeyDispatch, KeysBecomeDelegateCalls) {
    struct Case {
        int key, modifiers;
        // The two flags take different routes: coarse is an argument of dispatchKey, while scaled
        // is set on the increments. With Ctrl the step stays raw even when scaled is set.
        bool coarse, scaled;
        KeySource source;
        const char* calls;
        const char* outcome;
    } const cases[] = {
        // Increments: small, Shift large, Ctrl one raw unit (never scaled).
        {']', 0, false, false, KeySource::View, "inc(1,0,raw)", "handled"},
        {'[', 0, false, false, KeySource::View, "inc(-1,0,raw)", "handled"},
        {'}', S, false, false, KeySource::View, "inc(1,1,raw)", "handled"},
        {'{', S, false, true, KeySource::View, "inc(-1,1,real)", "handled"},
        {'=', 0, false, true, KeySource::View, "inc(1,0,real)", "handled"},
        {'+', C, false, true, KeySource::View, "inc(1,2,raw)", "handled"},
        {'-', C, false, false, KeySource::Grid, "inc(-1,2,raw)", "handled"},
        {WXK_NUMPAD_ADD, 0, false, false, KeySource::Grid, "inc(1,0,raw)", "handled"},
        {WXK_SUBTRACT, S | C, false, false, KeySource::View, "inc(-1,0,raw)", "handled"},
        // The coarse flag: plain and Shift take the large step, Ctrl the small.
        {']', 0, true, false, KeySource::View, "inc(1,1,raw)", "handled"},
        {']', S, true, false, KeySource::View, "inc(1,1,raw)", "handled"},
        {']', C, true, true, KeySource::View, "inc(1,0,raw)", "handled"},
        // Editing: Enter and F2 empty, a typed letter, digit or keypad digit.
        {WXK_RETURN, 0, false, false, KeySource::View, "edit()", "handled"},
        {WXK_NUMPAD_ENTER, 0, false, false, KeySource::Grid, "edit()", "handled"},
        {WXK_F2, 0, false, false, KeySource::View, "edit()", "handled"},
        {'7', 0, false, false, KeySource::View, "edit(7)", "handled"},
        {'A', S, false, false, KeySource::Grid, "edit(A)", "handled"},
        {WXK_NUMPAD3, 0, false, false, KeySource::View, "edit(3)", "handled"},
        // Ctrl with a letter is a shortcut, not typing.
        {'C', C, false, false, KeySource::View, "", "pass"},
        // Arrows: Shift extends, Alt copies, Ctrl moves, plain steps.
        {WXK_LEFT, 0, false, false, KeySource::View, "step(-1,0)", "handled"},
        {WXK_UP, S, false, false, KeySource::View, "extend(0,-1)", "handled"},
        {WXK_RIGHT, A, false, false, KeySource::Grid, "copy(1,0)", "handled"},
        {WXK_DOWN, C, false, false, KeySource::View, "move(0,1)", "handled"},
        {WXK_DOWN, S | C, false, false, KeySource::View, "extend(0,1)", "handled"},
        // End and Home: Ctrl goes along the rows, Shift extends.
        {WXK_END, 0, false, false, KeySource::View, "moveEdge(1,0)", "handled"},
        {WXK_END, C, false, false, KeySource::View, "moveEdge(0,1)", "handled"},
        {WXK_END, S, false, false, KeySource::View, "extendEdge(1,0)", "handled"},
        {WXK_END, S | C, false, false, KeySource::View, "extendEdge(0,1)", "handled"},
        {WXK_HOME, 0, false, false, KeySource::Grid, "moveEdge(-1,0)", "handled"},
        {WXK_HOME, S | C, false, false, KeySource::View, "extendEdge(0,-1)", "handled"},
        // Escape with no open editor clears the selection.
        {WXK_ESCAPE, 0, false, false, KeySource::View, "escape none", "handled"},
        // Tab: the view navigates through its parent, the grid through the
        // delegate and passes the key on; Ctrl+Tab is not navigation.
        {WXK_TAB, 0, false, false, KeySource::View, "", "navFwd"},
        {WXK_TAB, S, false, false, KeySource::View, "", "navBack"},
        {WXK_TAB, 0, false, false, KeySource::Grid, "nav(fwd)", "pass"},
        {WXK_TAB, S, false, false, KeySource::Grid, "nav(back)", "pass"},
        {WXK_TAB, C, false, false, KeySource::View, "", "pass"},
        // Anything else goes on.
        {WXK_F5, 0, false, false, KeySource::View, "", "pass"},
        {WXK_PAGEUP, 0, false, false, KeySource::Grid, "", "pass"},
    };
    for (const Case& c : cases) {
        // A new delegate per row, because the calls string only grows and would carry commands
        // over from earlier rows.
        RecordingDelegate delegate;
        KeyIncrements increments;
        increments.delegate = &delegate;
        increments.scaled = c.scaled;
        const KeyOutcome outcome = dispatchKey(increments, KeyPress{c.key, c.modifiers}, c.coarse, c.source);
        // Names the key, modifiers, coarse flag and source, because all rows share the same two
        // checks and a failure could not be traced to its row otherwise.
        const std::string label = "key " + std::to_string(c.key) + " modifiers " + std::to_string(c.modifiers) +
                                  (c.coarse ? " coarse" : "") + (c.source == KeySource::Grid ? " grid" : " view");
        EXPECT_EQ(delegate.calls, c.calls) << label;
        // Both sides are C strings, so they are compared by content; a plain equality check would
        // compare pointers.
        EXPECT_STREQ(outcomeName(outcome), c.outcome) << label;
    }
}

// The counterpart of the Escape row in the table. There escape returns false, so selectNone
// follows and the key is handled. Here it returns true, so selectNone must not be called and the
// key is also passed on.
TEST(KeyDispatch, EscapeThatClosesAnEditorPassesTheKeyOnAndKeepsTheSelection) {
    RecordingDelegate delegate;
    delegate.editorOpen = true;
    KeyIncrements increments{&delegate, 1.0, 16.0, false};
    EXPECT_EQ(dispatchKey(increments, KeyPress{WXK_ESCAPE, 0}, false, KeySource::Grid), KeyOutcome::HandledAndPassOn);
    EXPECT_EQ(delegate.calls, "escape");
}

TEST(KeyDispatch, WithoutADelegateEveryKeyGoesOn) {
    // Default constructed, so no delegate is set.
    const KeyIncrements none;
    // One key from each group: increment, edit, arrow, Tab and Escape. Tab matters because in a
    // view it calls no delegate command even when one is set, yet it must still pass on here
    // instead of navigating. The casts give the list one element type, which the mix of a
    // character and wx key codes would not have.
    for (int key : {int(']'), int(WXK_RETURN), int(WXK_LEFT), int(WXK_TAB), int(WXK_ESCAPE)})
        EXPECT_EQ(dispatchKey(none, KeyPress{key, 0}, false, KeySource::View), KeyOutcome::PassOn) << key;
}
