// The comm-code editor: what the code points at, the bytes it keeps when
// another object is chosen, typed names and texts, the byte-order toggle,
// and the editor factory's wiring (Enter ends the edit, Escape cancels, no
// editor without the browser's selector).

#include "app/gui/tables/ComTypeEditor.h"
#include "app/gui/tables/ComcodeSelector.h"
#include "app/gui/tables/ObjectSelectorControl.h"

#include "app/gui/tables/tests/TableWindowsWorld.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/EcuComCode.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "framework/testsupport/PointerFocus.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <optional>

using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::EcuComCode;
using vorncom::EcuDataRef;
using vorncom::MetaObject;
using vorncom::Option;
using vorncom::Var;

namespace {

// The browser's selector as far as the editor uses it: a name field over
// the lists, the shown object and the user's choice.
class NameFieldSelector : public wxPanel {
public:
    // Takes (parent, style) because installObjectSelector<NameFieldSelector>() has to be able to
    // build it from those two values when an editor asks for a selector.
    NameFieldSelector(wxWindow* parent, long style) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style) {
        // wxWANTS_CHARS lets Enter and Escape arrive at the field as key events instead of being
        // used up by dialog navigation; the Enter and Escape test depends on it.
        m_field = new vorn::gui::wx::TextEdit(this, String(), wxBORDER_NONE | wxWANTS_CHARS);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(m_field, 1, wxEXPAND);
        SetSizer(sizer);
    }
    void setModels(const ObjectSelectorControl::Lists& lists) { models = lists; }
    // Showing an object does not raise objectChosen, and ChangeValue sends no text event, so an
    // update from the editor cannot come back to it as a choice of the user. Null empties the
    // field.
    void setObject(const MetaObject* object) {
        shown = const_cast<MetaObject*>(object);
        m_field->ChangeValue(object ? object->name() : String());
    }
    MetaObject* currentObject() const { return shown; }
    void setMultipleSelection(bool) {}
    vorn::gui::wx::TextEdit* textField() const { return m_field; }

    // Nothing in this class raises these two signals. The tests act on the editor through
    // chooseObject, enterText and key presses.
    vorn::Signal<MetaObject*> objectChosen;
    vorn::Signal<const std::vector<MetaObject*>&> objectsPicked;
    ObjectSelectorControl::Lists models;
    MetaObject* shown = nullptr;

private:
    vorn::gui::wx::TextEdit* m_field;
};

struct Notify : IEditorChangeNotify {
    // Empty until an editor reports. Then false means the edit was ended and true that it was
    // cancelled, so "not called" and "called with false" stay distinct.
    std::optional<bool> cancelled;
    void editFinished(bool c) override { cancelled = c; }
};

// Channels "RPM" (0x8000) and "Load" (0x8002), two bytes each, in a
// big-endian definition; a 4-byte comm-code option "Target" with its
// byte-order option "Target bigend", and "Other" without one.
struct ComcodeWorld {
    // Declared before the frame, so it is destroyed after it: editors in the frame point at
    // options that this world holds.
    tables_gui_test::TableWindowsWorld world;
    vorn::testing_support::TestFrame frame{"comm codes", wxSize(320, 120)};
    Option* target = nullptr;
    Option* bigend = nullptr;
    Option* other = nullptr;
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    Notify notify;
    int changes = 0;
    vorn::SignalConnection counting;

    // The selector maker is installed before any editor is made, and the change counter is
    // connected after the first setCode, so that write is not counted and each test starts with
    // changes at 0.
    ComcodeWorld() {
        installObjectSelector<NameFieldSelector>();
        vorncom::Vyn* d = world.definition.get();
        d->setEndianMode(2);
        rpm = d->findChannelByName(String(L"RPM"));
        load = d->findChannelByName(String(L"Load"));
        target = add(L"Target", 0x1390, 4);
        target->setCommCode(true);
        bigend = add(L"Target bigend", 0x1394, 1);
        other = add(L"Other", 0x1398, 4);
        other->setCommCode(true);
        d->setCalibration(world.calibration.get());
        // One byte at 0x8001. RPM takes 0x8000 and 0x8001 with the high byte first, so this code
        // covers only its low byte.
        setCode(*target, EcuDataRef{0x8001, 1, 0});
        counting = world.calibration->dataChanged.connect([this](const vorncom::ICalibration::Changes&) { ++changes; });
    }
    // The maker is global and would stay installed for later tests in the same process if it were
    // not reset here.
    ~ComcodeWorld() {
        setObjectSelectorMaker(nullptr);
        world.definition->setCalibration(nullptr);
    }

    Option* add(const wchar_t* name, uint32_t address, uint32_t size) {
        vorncom::Vyn* d = world.definition.get();
        return static_cast<Option*>(d->options().append(new Option(d, String(name), EcuDataRef{address, size, 0})));
    }
    // Writes the option directly, past any editor, so the tests also use it as a change made
    // elsewhere. The 4 matches the size of the options that hold codes.
    static void setCode(Option& o, const EcuDataRef& ref) { o.setRaw(Var::fromComCode(EcuComCode::fromDataRef(ref), 4)); }
    static EcuDataRef code(const Option& o) { return o.commCodeValue().toDataRef(); }
    // The option's own text for its value. Tests compare the field with this, so they do not fix
    // how a code is written out.
    static String valueText(const Option& o) {
        String text;
        o.getText(text, vorncom::SiteIndex::empty(), nullptr, nullptr);
        return text;
    }
    // Returns null when no selector maker is installed, hence the check before SetSize. A
    // non-empty initial stands for the key that started the edit.
    wxWindow* make(Option* o, const char* initial = "") {
        wxWindow* w = CreateComTypeEditor(o, frame.frame, vorncom::SiteIndex(), &notify, 0, String(initial), wxBORDER_NONE);
        if (w) w->SetSize(10, 10, 260, 28);
        return w;
    }
};

}  // namespace

TEST(ComcodeSelector, ShowsWhatTheCodePointsAtAndKeepsTheBytesItCovers) {
    ComcodeWorld w;
    auto* selector = dynamic_cast<ComcodeSelector*>(w.make(w.target));
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(w.changes, 0) << "making the editor writes nothing";
    auto* lists = dynamic_cast<NameFieldSelector*>(selector->selector()->window());
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->models.size(), 4u) << "channels, options, tables and maps";

    // The low byte of the big-endian RPM.
    EXPECT_EQ(selector->shownObject(), w.rpm);
    // Mask bits count from the low byte of the value, not from the lowest address: the code covers
    // address 0x8001, the second byte of RPM, yet bit 0 is the one set.
    EXPECT_EQ(selector->keptBytes().mask(), 0x01);
    EXPECT_EQ(selector->keptBytes().size(), 2);
    EXPECT_EQ(String(selector->textField()->GetValue()), ComcodeWorld::valueText(*w.target));

    // Another channel: the same byte of it.
    selector->chooseObject(w.load);
    // Load starts at 0x8002 and its low byte lies one further on, so the kept mask 0x01 gives
    // 0x8003 with size 1.
    EXPECT_EQ(ComcodeWorld::code(*w.target), (EcuDataRef{0x8003, 1, 0}));
    EXPECT_EQ(selector->shownObject(), w.load);

    // A typed name points at the whole channel; other text that reads as
    // nothing writes nothing; an empty field clears the code.
    selector->enterText(String(L"rpm"));
    // The name is matched without regard to case. Typing it also drops the kept mask: the code
    // grows from one byte to both bytes of RPM, and the next chosen object is taken whole.
    EXPECT_EQ(ComcodeWorld::code(*w.target), (EcuDataRef{0x8000, 2, 0}));
    EXPECT_EQ(selector->shownObject(), w.rpm);
    EXPECT_EQ(w.target->commCodeTarget(vorncom::SiteIndex::empty(), nullptr), w.rpm);
    EXPECT_TRUE(selector->keptBytes().isAll());
    selector->chooseObject(w.load);
    EXPECT_EQ(ComcodeWorld::code(*w.target), (EcuDataRef{0x8002, 2, 0})) << "a whole object gives a whole object";
    const int before = w.changes;
    selector->enterText(String(L"no such thing"));
    EXPECT_EQ(w.changes, before);
    EXPECT_EQ(ComcodeWorld::code(*w.target), (EcuDataRef{0x8002, 2, 0}));
    selector->enterText(String());
    EXPECT_EQ(w.target->getRaw().payload(), 0u);
    EXPECT_EQ(selector->shownObject(), nullptr);
    EXPECT_EQ(String(selector->textField()->GetValue()), ComcodeWorld::valueText(*w.target));
    selector->chooseObject(nullptr);
    // The one write since "before" is the clearing by the empty text. Neither the unknown name nor
    // choosing null on a code that is already 0 adds another.
    EXPECT_EQ(w.changes, before + 1) << "clearing a cleared code writes nothing";

    // A change made elsewhere shows at once.
    ComcodeWorld::setCode(*w.target, EcuDataRef{0x8000, 2, 0});
    EXPECT_EQ(selector->shownObject(), w.rpm);
}

TEST(ComcodeSelector, TheByteOrderToggleFollowsItsOptionAndOnlyWhereThereIsOne) {
    ComcodeWorld w;
    auto* selector = dynamic_cast<ComcodeSelector*>(w.make(w.target));
    ASSERT_NE(selector, nullptr);
    vorn::gui::wx::BitmapToggleButton* toggle = selector->byteOrderButton();
    EXPECT_EQ(selector->byteOrderOption(), w.bigend);
    EXPECT_TRUE(toggle->IsShown());
    EXPECT_TRUE(toggle->IsEnabled());
    // The button mirrors the raw value of "Target bigend", not the definition's own byte order,
    // which is big-endian here while the button is released.
    EXPECT_EQ(toggle->currentValue(), int(ComcodeSelector::kReleased));
    EXPECT_EQ(toggle->GetToolTipText(), wxString("Swap byte order (endian)"));

    selector->toggleByteOrder();
    EXPECT_EQ(w.bigend->getRaw().toInt(), 1);
    EXPECT_EQ(toggle->currentValue(), int(ComcodeSelector::kPressed));
    w.bigend->setRaw(Var(uint8_t(0)));
    EXPECT_EQ(toggle->currentValue(), int(ComcodeSelector::kReleased)) << "the option changed elsewhere";

    auto* plain = dynamic_cast<ComcodeSelector*>(w.make(w.other));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->byteOrderOption(), nullptr);
    // The button exists even for an option without a byte-order partner; it is hidden and
    // disabled, so callers still get a valid pointer.
    EXPECT_FALSE(plain->byteOrderButton()->IsShown());
    EXPECT_FALSE(plain->byteOrderButton()->IsEnabled());
    EXPECT_EQ(plain->shownObject(), nullptr) << "a code that is not set points at nothing";
}

TEST(ComcodeSelector, EnterEndsTheEditEscapeCancelsAndNoSelectorMeansNoEditor) {
    ComcodeWorld w;
    vorn::testing_support::PointerFocus focus(w.frame.frame);
    auto* selector = dynamic_cast<ComcodeSelector*>(w.make(w.target));
    ASSERT_NE(selector, nullptr);
    vorn::gui::wx::TextEdit* field = selector->textField();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(field));
    // ChangeValue sends no text event, so the name is taken up only when Enter ends the edit.
    field->ChangeValue(wxString("Load"));
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return w.notify.cancelled.has_value(); }));
    EXPECT_EQ(w.notify.cancelled, std::optional<bool>(false));
    // Enter writes the typed name before it ends the edit: the code moves from one byte of RPM to
    // the whole of Load.
    EXPECT_EQ(ComcodeWorld::code(*w.target), (EcuDataRef{0x8002, 2, 0}));

    // Without this reset the value left by Enter would satisfy the next wait at once, before
    // Escape has been handled.
    w.notify.cancelled.reset();
    ASSERT_TRUE(vorn::testing_support::focusAndWait(field));
    keys.Char(WXK_ESCAPE);
    ASSERT_TRUE(runLoopUntil([&] { return w.notify.cancelled.has_value(); }));
    EXPECT_EQ(w.notify.cancelled, std::optional<bool>(true));

    // A typed first key starts the field's text.
    auto* typed = dynamic_cast<ComcodeSelector*>(w.make(w.other, "R"));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(String(typed->textField()->GetValue()), String(L"R"));

    // The maker is looked up each time an editor is made, so removing it affects the next call and
    // not the editors already open.
    setObjectSelectorMaker(nullptr);
    EXPECT_EQ(w.make(w.target), nullptr);
}

TEST(ComcodeSelector, AnEditorDestroyedIsNotCalledByLaterChangesOrChoices) {
    ComcodeWorld w;
    auto* selector = dynamic_cast<ComcodeSelector*>(w.make(w.target));
    ASSERT_NE(selector, nullptr);
    // The weak reference becomes null when the window is destroyed, so waiting for that makes sure
    // the change below comes after the editor has gone.
    wxWeakRef<wxWindow> alive(selector);
    selector->Destroy();
    ASSERT_TRUE(runLoopUntil([&] { return !alive; }));
    // A change of the code it showed reaches nothing (the sanitizers would
    // see a call into the gone editor).
    ComcodeWorld::setCode(*w.target, EcuDataRef{0x8002, 2, 0});
    EXPECT_EQ(ComcodeWorld::code(*w.target), (EcuDataRef{0x8002, 2, 0}));
    EXPECT_FALSE(w.notify.cancelled.has_value()) << "a destroyed editor reports nothing";
}
