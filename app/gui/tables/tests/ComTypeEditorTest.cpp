// The in-place value editors on real windows: the editor the factory makes
// per object kind and flags, what a commit writes (nothing when unchanged),
// the knob field's step and sign keys, and the end of editing reported to
// the caller.
#include "app/gui/tables/ComTypeEditor.h"

#include "app/base/settings/AppSettings.h"
#include "app/base/tables/EcuObjectDAQ.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/PinSelector.h"
#include "app/gui/tables/tests/TableWindowsWorld.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/gui/TEnumerationCombo.h"
#include "framework/core/Command.h"
#include "framework/gui/controls/CanIdEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/ComboBoxNative.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/popup/BalloonTip.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <optional>

using tables_gui_test::TableWindowsWorld;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::EcuDataRef;
using vorncom::Option;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// Records how an edit ended. An empty value means that no end has been reported yet, so tests
// reset it before a step and then run the event loop until it is filled: false for a commit, true
// for a cancel. It does not destroy the editor, which is why a test can go on using the same field
// after Enter.
struct Notify : IEditorChangeNotify {
    std::optional<bool> cancelled;
    void editFinished(bool c) override { cancelled = c; }
};

// The fixture's definition with options of each kind, edited in its stored
// calibration as the application does, and a frame to hold the editors.
struct EditorWorld {
    // Declared before the frame so that it is destroyed after it: the editors in the frame refer
    // to objects of this definition.
    TableWindowsWorld world;
    vorn::testing_support::TestFrame frame{"editors", wxSize(300, 120)};
    Option* mode = nullptr;
    Option* flag = nullptr;
    Option* canId = nullptr;
    Option* level = nullptr;
    Notify notify;
    int changes = 0;
    vorn::SignalConnection counting;

    EditorWorld() {
        vorncom::Vyn* d = world.definition.get();
        auto* modes = static_cast<vorncom::Enumeration*>(d->enumerations().append(new vorncom::Enumeration(d)));
        modes->setName(String(L"Modes"));
        modes->addEntry(String(L"Off"), Var(uint8_t(0)));
        modes->addEntry(String(L"Idle"), Var(uint8_t(1)));
        modes->addEntry(String(L"Run"), Var(uint8_t(2)));
        mode = add(L"Mode", 0x1380, 1);
        mode->setEnumerationIndex(0);
        flag = add(L"Enable", 0x1381, 1);
        flag->setBitMask(0x01);
        canId = add(L"Tx Id", 0x1384, 4);
        canId->setAttribute(String(L"can_id"), String(L"1"));
        level = add(L"Level", 0x1390, 1);
        // Set before the first raw write below, because the options reach their values through the
        // definition's calibration.
        d->setCalibration(world.calibration.get());
        counting = world.calibration->dataChanged.connect(
            [this](const vorncom::ICalibration::Changes&) { ++changes; });
        level->setRaw(Var(uint8_t(40)));
        // Writing the start value 40 was itself counted, so the counter goes back to zero and
        // tests see only what the editors write.
        changes = 0;
    }
    // Runs before the members are destroyed, so the definition lets go of the calibration while
    // both still exist.
    ~EditorWorld() { world.definition->setCalibration(nullptr); }

    Option* add(const wchar_t* name, uint32_t address, uint32_t size) {
        vorncom::Vyn* d = world.definition.get();
        return static_cast<Option*>(d->options().append(new Option(d, String(name), EcuDataRef{address, size, 0})));
    }
    // Makes an editor through the factory under test, with this world's notify as the receiver of
    // the result. The factory may refuse and return null, which is passed on for the caller to
    // check. A non-empty initial text stands for the key that started the edit.
    wxWindow* make(Option* o, uint32_t flags, const char* initial = "") {
        wxWindow* w = CreateComTypeEditor(o, frame.frame, SiteIndex(), &notify, flags, String(initial), wxBORDER_NONE);
        if (w) w->SetSize(10, 10, 200, 28);
        return w;
    }
    int raw(Option* o) const { return int(o->getRaw().toInt()); }
};

}  // namespace

TEST(ComTypeEditor, TheFactoryMakesTheEditorOfTheObjectsKind) {
    EditorWorld w;
    wxWindow* combo = w.make(w.mode, 0);
    // The counter is checked after several of the creations and not just at the end, so a failure
    // tells which kind of editor wrote while being made.
    EXPECT_EQ(w.changes, 0) << "enum";
    EXPECT_NE(dynamic_cast<vorncom::TEnumerationCombo<vorn::gui::wx::ComboBox>*>(combo), nullptr);
    wxWindow* native = w.make(w.mode, kEditorNativeCombo);
    EXPECT_NE(dynamic_cast<vorncom::TEnumerationCombo<vorn::gui::wx::ComboBoxNative>*>(native), nullptr);

    w.mode->setReadOnly(true);
    EXPECT_EQ(w.make(w.mode, 0), nullptr) << "no editor for a read-only object";
    EXPECT_NE(w.make(w.mode, kEditorEvenReadOnly), nullptr);
    w.mode->setReadOnly(false);

    auto* twoState = dynamic_cast<vorn::gui::wx::ComboBox*>(w.make(w.flag, 0));
    ASSERT_NE(twoState, nullptr);
    EXPECT_EQ(twoState->GetCount(), 2u) << "the texts of raw 0 and raw 1";

    EXPECT_EQ(w.changes, 0) << "two";
    EXPECT_NE(dynamic_cast<vorn::gui::wx::CanIdEdit*>(w.make(w.canId, 0)), nullptr);
    EXPECT_EQ(w.changes, 0) << "can";
    EXPECT_NE(dynamic_cast<vorn::gui::wx::SpinKnobEdit*>(w.make(w.level, 0)), nullptr);
    wxWindow* knob = w.make(w.level, kEditorKnob);
    EXPECT_NE(dynamic_cast<vorn::gui::wx::KnobEdit*>(knob), nullptr);
    // The first cast would also accept a class derived from KnobEdit, so this one makes sure that
    // the flag gave a different editor from the default spin knob.
    EXPECT_EQ(dynamic_cast<vorn::gui::wx::SpinKnobEdit*>(knob), nullptr);
    auto* textOnly = dynamic_cast<vorn::gui::wx::AbstractKnobEdit*>(w.make(w.level, kEditorKnob | kEditorTextOnly));
    ASSERT_NE(textOnly, nullptr);
    // The text-only flag wins over the knob flag passed with it: the knob object still exists but
    // is hidden.
    EXPECT_FALSE(textOnly->knob()->IsShown());

    // An option without a parent definition. The even-read-only flag is passed so that a refusal
    // cannot come from the read-only check.
    Option orphan(nullptr, String(L"Orphan"), EcuDataRef{0x1000, 1, 0});
    EXPECT_EQ(w.make(&orphan, kEditorEvenReadOnly), nullptr) << "no definition";
    EXPECT_EQ(w.changes, 0) << "making editors writes nothing";
}

TEST(ComTypeEditor, TwoStateChoiceWritesAndEndsEditing) {
    EditorWorld w;
    auto* combo = dynamic_cast<vorn::gui::wx::ComboBox*>(w.make(w.flag, 0));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(w.raw(w.flag), 0);
    combo->SetSelection(1);
    // Emitted by hand as the user's choice, since the line above only moves the selection. The
    // editor's commit hangs on this signal.
    combo->indexChanged(1);
    EXPECT_TRUE(runLoopUntil([&] { return w.notify.cancelled.has_value(); }));
    EXPECT_EQ(w.notify.cancelled, std::optional<bool>(false));
    EXPECT_EQ(w.raw(w.flag), 1);
    EXPECT_EQ(w.changes, 1);
}

TEST(ComTypeEditor, KnobFieldCommitsOnlyAChangeStepsAndCancels) {
    EditorWorld w;
    vorn::testing_support::PointerFocus focus(w.frame.frame);
    auto* edit = dynamic_cast<vorn::gui::wx::AbstractKnobEdit*>(w.make(w.level, 0));
    ASSERT_NE(edit, nullptr);
    vorn::gui::wx::TextEdit* field = edit->edit();
    // Simulated keys go to whichever window has the keyboard focus, so the field must have it
    // before the first key. They are handled as the event loop runs, hence the polling after each
    // one.
    ASSERT_TRUE(vorn::testing_support::focusAndWait(field));
    wxUIActionSimulator keys;

    // Enter on the shown value writes nothing but ends the edit.
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return w.notify.cancelled.has_value(); }));
    EXPECT_EQ(w.notify.cancelled, std::optional<bool>(false));
    EXPECT_EQ(w.changes, 0) << "an unchanged commit records nothing";

    // "-" with the whole text selected steps down; "]" steps up.
    field->SelectAll();
    // A selected text makes "-" a step key: 40 becomes 39. Without a selection the same key can be
    // an ordinary character, as the empty field shows further down.
    keys.Char('-');
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 39; })) << w.raw(w.level);
    vorn::gui::wx::BalloonTip* tip = nullptr;
    // The tip is a child window of the field, so it is found by searching the field's children.
    for (wxWindow* child : field->GetChildren())
        if (auto* b = dynamic_cast<vorn::gui::wx::BalloonTip*>(child)) tip = b;
    ASSERT_NE(tip, nullptr) << "a sign key that steps shows the edit tip";
    EXPECT_EQ(tip->title(), String(L"Clear the text or selection to enter negative values."));
    // With a start position of 0, rfind can match only at the beginning, so this checks the tip's
    // first line and leaves the rest open.
    EXPECT_EQ(tip->text().rfind(String(L"Hold SHIFT for larger increments.\n"), 0), 0u);
    // The tip is removed and the focus taken back so that the next keys reach the field.
    tip->Destroy();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(field));
    keys.Char(']');
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 40; })) << w.raw(w.level);
    keys.Char(']', wxMOD_SHIFT);
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 56; })) << "Shift: sixteen steps, " << w.raw(w.level);

    // At the start of an unselected field "-" is typed as a sign.
    field->setText(String());
    field->SetInsertionPoint(0);
    keys.Char('-');
    ASSERT_TRUE(runLoopUntil([&] { return field->text() == String(L"-"); })) << std::string(field->text().utf8_str());
    EXPECT_EQ(w.raw(w.level), 56);

    // A typed text that only starts with a number writes nothing.
    for (const wchar_t* typed : {L"12abc", L"1,5"}) {
        field->setText(String(typed));
        // Without the reset, the wait below would see the result of the previous Enter and return
        // at once, before this text was handled. Taking just the leading number would turn "12abc"
        // into 12 and "1,5" into 1, so a raw value still at 56 shows that the whole text was
        // refused.
        w.notify.cancelled.reset();
        keys.Char(WXK_RETURN);
        ASSERT_TRUE(runLoopUntil([&] { return w.notify.cancelled.has_value(); }));
        EXPECT_EQ(w.raw(w.level), 56) << std::string(String(typed).utf8_str());
    }

    // A typed value is written on Enter; Escape cancels.
    field->setText(String(L"12"));
    w.notify.cancelled.reset();
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return w.notify.cancelled.has_value(); }));
    EXPECT_EQ(w.raw(w.level), 12);
    w.notify.cancelled.reset();
    keys.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return w.notify.cancelled.has_value(); }));
    EXPECT_EQ(w.notify.cancelled, std::optional<bool>(true));
}

TEST(ComTypeEditor, PinObjectsGetThePinSelectorOfTheirKind) {
    EditorWorld w;
    struct Case {
        const wchar_t* attribute;
        const char* kind;
    };
    const Case cases[] = {{L"swt_in", "switch"}, {L"pwm_sel", "pwm"}, {L"a2d_in", "analog"}, {L"out_pin", "output"}};
    uint32_t address = 0x13A0;
    for (const Case& c : cases) {
        // Each pin gets a byte of its own, 0x13A0 to 0x13A3, clear of the fixture's options.
        Option* pin = w.add(c.attribute, address++, 1);
        pin->setAttribute(String(c.attribute), String(L"1"));
        w.notify.cancelled.reset();
        wxWindow* editor = w.make(pin, 0, "D");
        // Stays false when the factory returns null or another class, because the cast then gives
        // null. The static cast after the assertion relies on this check.
        bool right = false;
        if (std::string(c.kind) == "switch") right = dynamic_cast<SwitchSelector*>(editor) != nullptr;
        if (std::string(c.kind) == "pwm") right = dynamic_cast<PwmPinSelector*>(editor) != nullptr;
        if (std::string(c.kind) == "analog") right = dynamic_cast<A2DPinSelector*>(editor) != nullptr;
        if (std::string(c.kind) == "output") right = dynamic_cast<OutPinSelector*>(editor) != nullptr;
        ASSERT_TRUE(right) << c.kind;
        auto* selector = static_cast<PinSelector*>(editor);
        EXPECT_EQ(selector->object(), pin) << c.kind;
        ASSERT_NE(selector->textEdit(), nullptr);
        EXPECT_EQ(String(selector->textEdit()->GetValue()), String(L"D")) << "the typed key starts the text";
        // Enter in the field ends the edit, Escape cancels it.
        selector->returnPressed(String(L"D"));
        vorn::testing_support::runLoopUntil([&] { return w.notify.cancelled.has_value(); });
        ASSERT_TRUE(w.notify.cancelled.has_value()) << c.kind;
        EXPECT_FALSE(*w.notify.cancelled);
        w.notify.cancelled.reset();
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        escape.SetEventObject(selector);
        selector->ProcessWindowEvent(escape);
        vorn::testing_support::runLoopUntil([&] { return w.notify.cancelled.has_value(); });
        ASSERT_TRUE(w.notify.cancelled.has_value()) << c.kind;
        EXPECT_TRUE(*w.notify.cancelled);
        editor->Destroy();
    }
    EXPECT_EQ(w.changes, 0) << "making and ending the editors writes nothing";
}

namespace {

// The editor world with the object edited through the ECU session, whose
// writes go to an undo history.
struct UndoEditorWorld : EditorWorld {
    vorn::CommandHistory history;
    bool coarse = false;

    UndoEditorWorld() {
        // Replaces the stored calibration that the base constructor set. The base's change counter
        // stays connected to the stored one, so tests on this world look at raw values and the
        // history instead.
        world.definition->setCalibration(&world.ecu);
        world.ecu.setUndoHandler(&history);
        MetaModelView::setCoarseStepSource([this] { return coarse; });
        // Written after the undo handler is in place, so the history need not be empty when a test
        // starts. Tests therefore compare positions with one they read first.
        level->setRaw(Var(uint8_t(100)));
    }
    // The step source captures this object and is held outside it, so it has to be cleared before
    // the object goes. The undo handler is removed here because the history is destroyed before
    // the base class, whose session would otherwise keep a pointer to it.
    ~UndoEditorWorld() {
        MetaModelView::setCoarseStepSource(nullptr);
        world.ecu.setUndoHandler(nullptr);
    }
};

}  // namespace

// Shift takes the large increment in either mode. Without a modifier, fine mode takes the small
// one and coarse mode the large one. Control goes one level finer: from large to small in coarse
// mode, and from small to a single raw step in fine mode. With increments 3 and 7, Control
// therefore gives 3 in coarse mode and 1 in fine mode.
TEST(ComTypeEditor, KnobKeyStepsFollowCoarseModeModifiersAndTheObjectsIncrements) {
    UndoEditorWorld w;
    vorn::testing_support::PointerFocus focus(w.frame.frame);
    auto* edit = dynamic_cast<vorn::gui::wx::AbstractKnobEdit*>(w.make(w.level, 0));
    ASSERT_NE(edit, nullptr);
    vorn::gui::wx::TextEdit* field = edit->edit();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(field));
    wxUIActionSimulator keys;

    struct Case {
        const wchar_t* smallInc;  // null: the attribute is empty
        const wchar_t* largeInc;
        bool coarse;
        int key;
        int modifiers;
        int delta;
    };
    // The cases run on one value without a reset, each from where the last one ended: 100, 101,
    // 102, 118, 119, 103, 106, 113, 112, 119, 122, 115. New cases must keep the sum within the
    // byte's range, or a clamped step would not match its delta.
    const Case cases[] = {
        {nullptr, nullptr, false, ']', wxMOD_NONE, 1},      {nullptr, nullptr, false, ']', wxMOD_CONTROL, 1},
        {nullptr, nullptr, true, ']', wxMOD_NONE, 16},      {nullptr, nullptr, true, ']', wxMOD_CONTROL, 1},
        {nullptr, nullptr, true, '[', wxMOD_NONE, -16},     {L"3", L"7", false, ']', wxMOD_NONE, 3},
        {L"3", L"7", false, ']', wxMOD_SHIFT, 7},           {L"3", L"7", false, '[', wxMOD_CONTROL, -1},
        {L"3", L"7", true, ']', wxMOD_NONE, 7},             {L"3", L"7", true, ']', wxMOD_CONTROL, 3},
        {L"3", L"7", true, '[', wxMOD_SHIFT, -7},
    };
    for (const Case& c : cases) {
        // An empty attribute is no number: the defaults 1 and 16 apply.
        w.level->setAttribute(String(L"small_inc"), c.smallInc ? String(c.smallInc) : String());
        w.level->setAttribute(String(L"large_inc"), c.largeInc ? String(c.largeInc) : String());
        // The step source reads this member when it is asked, so changing it here affects the
        // editor that already exists.
        w.coarse = c.coarse;
        const int before = w.raw(w.level);
        keys.Char(c.key, c.modifiers);
        ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == before + c.delta; }))
            << "key " << char(c.key) << " modifiers " << c.modifiers << " coarse " << c.coarse << ": "
            << w.raw(w.level) - before;
        EXPECT_EQ(field->text(), String::Format(wxT("%d"), w.raw(w.level)));
    }
}

TEST(ComTypeEditor, AKnobKeyHeldDownIsOneUndoStepUntilItsRelease) {
    UndoEditorWorld w;
    vorn::testing_support::PointerFocus focus(w.frame.frame);
    auto* edit = dynamic_cast<vorn::gui::wx::AbstractKnobEdit*>(w.make(w.level, 0));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(vorn::testing_support::focusAndWait(edit->edit()));
    wxUIActionSimulator keys;

    const int steps = w.history.position();
    // Repeated key-down events without a key-up between them imitate the auto-repeat of a held
    // key. Waiting for each value keeps the steps apart: 101, 102, 103.
    keys.KeyDown(']');
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 101; }));
    keys.KeyDown(']');
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 102; }));
    keys.KeyDown(']');
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 103; }));
    keys.KeyUp(']');
    // The three steps count as one entry once the release is handled, which happens in the event
    // loop and so is awaited.
    ASSERT_TRUE(runLoopUntil([&] { return w.history.position() == steps + 1; })) << w.history.position() - steps;
    w.history.undo();
    EXPECT_EQ(w.raw(w.level), 100) << "one undo takes back every step of the held key";

    // The next press opens a group of its own.
    keys.Char('[');
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 99; }));
    // The undo moved the position back to the start, so one new entry brings it to one past it
    // again.
    ASSERT_TRUE(runLoopUntil([&] { return w.history.position() == steps + 1; })) << w.history.position() - steps;
}

TEST(ComTypeEditor, AKnobFieldShowsChangesMadeElsewhereUnlessTheUserIsTyping) {
    UndoEditorWorld w;
    auto* edit = dynamic_cast<vorn::gui::wx::AbstractKnobEdit*>(w.make(w.level, 0));
    ASSERT_NE(edit, nullptr);
    vorn::gui::wx::TextEdit* field = edit->edit();
    EXPECT_EQ(field->text(), String(L"100"));
    const double before = edit->knob()->position();
    w.level->setRaw(Var(uint8_t(77)));
    // Read without running the event loop: the field has to follow the change within the write
    // itself.
    EXPECT_EQ(field->text(), String(L"77"));
    EXPECT_LT(edit->knob()->position(), before) << "the knob follows the value down";

    field->setText(String(L"12"));
    // Set by hand to stand for typing, because the text was put in by code. This mark is what
    // keeps the next outside change, 78, from replacing the 12.
    field->setModifiedByUser(true);
    w.level->setRaw(Var(uint8_t(78)));
    EXPECT_EQ(field->text(), String(L"12")) << "what the user types is kept";
}

TEST(ComTypeEditor, AKnobTargetSpansTheObjectsLimitsAndStepsByItsResolution) {
    EditorWorld w;
    struct Case {
        std::optional<std::pair<int, int>> limits;  // raw; none: the object has none
        double low, high;
    };
    // Equal limits give no range: the type's whole range stands in.
    const Case cases[] = {{std::nullopt, 0, 255}, {std::make_pair(10, 60), 10, 60}, {std::make_pair(20, 20), 0, 255}};
    for (const Case& c : cases) {
        if (c.limits)
            w.level->setLimits(Var(uint8_t(c.limits->first)), Var(uint8_t(c.limits->second)));
        else
            w.level->setLimits(Var(), Var());
        // Written again for every case, since the previous one left the value at its low end. For
        // the limits 10 to 60 the position is (40 - 10) / (60 - 10) = 0.6; for the whole byte
        // range it is 40 / 255. In the last case 40 lies outside the equal limits and is still
        // accepted.
        w.level->setRaw(Var(uint8_t(40)));
        vorn::RCPtr<KnobEditorTarget> t(new KnobEditorTarget(w.level, SiteIndex()));
        const auto range = t->range();
        EXPECT_EQ(range.minimum, c.low) << c.low << ".." << c.high;
        EXPECT_EQ(range.maximum, c.high) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(t->normalized(), (40 - c.low) / (c.high - c.low));
        t->setNormalized(1.0);
        EXPECT_EQ(w.raw(w.level), int(c.high));
        t->setNormalized(0.0);
        EXPECT_EQ(w.raw(w.level), int(c.low));
    }

    // The editor's knob spans the same limits.
    w.level->setLimits(Var(uint8_t(10)), Var(uint8_t(60)));
    auto* edit = dynamic_cast<vorn::gui::wx::AbstractKnobEdit*>(w.make(w.level, kEditorKnob));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->range().maximum, 60.0);

    // The resolution is one raw step in real units, also at the top of the
    // raw range where stepping up changes nothing.
    w.level->setMultiplier(Var(2.0));
    vorn::RCPtr<KnobEditorTarget> scaled(new KnobEditorTarget(w.level, SiteIndex()));
    for (int raw : {40, 255}) {
        w.level->setRaw(Var(uint8_t(raw)));
        EXPECT_DOUBLE_EQ(scaled->range().step, 2.0) << "raw " << raw;
    }

    // Without a range the position is 0 and any position writes the low end.
    vorn::RCPtr<KnobEditorTarget> flat(new KnobEditorTarget(w.level, SiteIndex(), Var(6.0), Var(6.0)));
    EXPECT_EQ(flat->normalized(), 0.0);
    flat->setNormalized(0.7);
    EXPECT_DOUBLE_EQ(w.level->getReal().toDouble(), 6.0);
}

TEST(ComTypeEditor, KnobTipsSwitchedOffStayOffForTheEditor) {
    EditorWorld w;
    vorn::testing_support::PointerFocus focus(w.frame.frame);
    const bool tipsWere = appSettings().user.balloonTipsEnabled;
    appSettings().user.balloonTipsEnabled = false;
    // Returns the field's tip window, or null when none is open.
    auto tipOf = [](wxWindow* field) -> vorn::gui::wx::BalloonTip* {
        for (wxWindow* child : field->GetChildren())
            if (auto* b = dynamic_cast<vorn::gui::wx::BalloonTip*>(child)) return b;
        return nullptr;
    };
    auto* edit = dynamic_cast<vorn::gui::wx::AbstractKnobEdit*>(w.make(w.level, 0));
    ASSERT_NE(edit, nullptr);
    vorn::gui::wx::TextEdit* field = edit->edit();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(field));
    wxUIActionSimulator keys;
    field->SelectAll();
    keys.Char('-');
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 39; })) << w.raw(w.level);
    EXPECT_EQ(tipOf(field), nullptr) << "tips are switched off";

    // Switched on meanwhile: this editor found them off and stays quiet.
    appSettings().user.balloonTipsEnabled = true;
    // Selected again so that the sign key steps instead of being typed: 39 goes back to 40.
    field->SelectAll();
    keys.Char('+');
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 40; })) << w.raw(w.level);
    EXPECT_EQ(tipOf(field), nullptr);
    edit->Destroy();

    // A new editor asks again.
    auto* next = dynamic_cast<vorn::gui::wx::AbstractKnobEdit*>(w.make(w.level, 0));
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(vorn::testing_support::focusAndWait(next->edit()));
    next->edit()->SelectAll();
    keys.Char('+');
    ASSERT_TRUE(runLoopUntil([&] { return w.raw(w.level) == 41; })) << w.raw(w.level);
    EXPECT_NE(tipOf(next->edit()), nullptr);
    appSettings().user.balloonTipsEnabled = tipsWere;
}

TEST(ComTypeEditor, AComboEditorFollowsChangesMadeElsewhereWithoutEndingTheEdit) {
    EditorWorld w;
    // One two-state value in calibration memory, one in live memory.
    Option* live = w.add(L"Live Enable", 0x8001, 1);
    live->setBitMask(0x01);
    // The two addresses must fall into different kinds of memory, or the live branch below would
    // test nothing of its own.
    ASSERT_FALSE(hasLiveData(*w.flag));
    ASSERT_TRUE(hasLiveData(*live));
    // Raised before each use, so every run writes a level different from the one before it and the
    // write is a real change.
    int bump = 50;
    for (const bool native : {false, true}) {
        for (Option* o : {w.flag, live}) {
            // The previous run with this object left it at 1, so the start state is restored
            // before the editor is made.
            o->setRaw(Var(uint8_t(0)));
            wxWindow* editor = w.make(o, native ? uint32_t(kEditorNativeCombo) : 0u);
            ASSERT_NE(editor, nullptr);
            // Reads the text on display. The two combo classes are cast separately, and the cast
            // relies on the factory having honoured the flag passed above.
            auto shown = [&] {
                if (native) return String(static_cast<vorn::gui::wx::ComboBoxNative*>(editor)->GetValue());
                return String(static_cast<vorn::gui::wx::ComboBox*>(editor)->GetValue());
            };
            String off, on;
            // The expected texts come from the object itself, so the test does not depend on their
            // wording.
            o->rawToText(off, Var(uint8_t(0)), SiteIndex(), -1, nullptr);
            o->rawToText(on, Var(uint8_t(1)), SiteIndex(), -1, nullptr);
            ASSERT_EQ(shown(), off);
            w.notify.cancelled.reset();
            o->setRaw(Var(uint8_t(1)));
            if (o == live) {
                // Live memory is shown as the comms report it, through the
                // volatile changes only.
                const vorncom::ICalibration::Changes changes{vorncom::ChangeDetail(o->dataRef())};
                // The first report must leave the combo at its old text and the second must update
                // it. Sending them in this order shows which of the two the editor listens to for
                // live memory.
                w.world.calibration->calibrationDataChanged(changes);
                EXPECT_EQ(shown(), off) << (native ? "native" : "");
                w.world.calibration->volatileDataChanged(changes);
            }
            EXPECT_EQ(shown(), on) << (native ? "native " : "") << std::string(o->name().utf8_str());
            // A change of another object leaves the combo alone.
            w.changes = 0;
            w.level->setRaw(Var(uint8_t(++bump)));
            EXPECT_EQ(shown(), on);
            // Handles pending events first, so that an end of editing that was merely queued would
            // be seen by the check below.
            wxYield();
            EXPECT_FALSE(w.notify.cancelled.has_value()) << "following a change is no choice";
            // The counter was cleared just before the level was written, so a combo that wrote its
            // value back on a change would push it above 1.
            EXPECT_EQ(w.changes, 1) << "the test's own write, nothing more";
            editor->Destroy();
        }
    }
}
