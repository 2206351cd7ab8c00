// The channel grid's selection properties, its "Update Rate" menu and the
// editors of its waveform and script cells, on real windows under Xvfb
// over a definition built in code (comms never connected).

#include "app/gui/tables/LimitsDialog.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/tables/ParameterGridPanel.h"
#include "app/gui/tables/ParameterGridProperties.h"
#include "app/gui/tables/ScriptEditorButtonEdit.h"

#include "app/base/session/Session.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/editors/EditorTestWorld.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/Parameter.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/textctrl.h>

#include <chrono>
#include <functional>

using namespace std::chrono_literals;
using vorn::ModelIndex;
using vorn::String;
using vorn::testing_support::ModalDriver;
using vorn::testing_support::runLoopUntil;

namespace {

// Channels "RPM", "Load" and "Coolant" in a grid of their own in a frame.
struct ChannelWorld {
    // Members are destroyed in reverse order, so the definition, which the others refer to, is
    // declared first and goes last.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition{new vorncom::Vyn()};
    // Plain pointers into the definition's channel list, valid as long as the definition lives.
    vorncom::Parameter* rpm = nullptr;
    vorncom::Parameter* load = nullptr;
    vorncom::Parameter* coolant = nullptr;
    vorn::RefCountedGuardedPtr<vorncom::Calibration> calibration;
    vorncom::Ecu ecu{std::make_unique<vorncom::CommsApi>()};
    std::unique_ptr<Session> session;
    vorn::testing_support::TestFrame frame{"channel grid properties", wxSize(900, 400)};
    // A child window of the frame, so the frame destroys it and this pointer is never deleted
    // here.
    ParameterGridPanel* panel = nullptr;

    ChannelWorld() {
        // Done before any test asks a property for its editor window.
        vorn::gui::wx::installPropertyEditorHost();
        vorncom::Vyn* d = definition.get();
        d->setName(String(L"ChannelProperties"));
        editors_test::addMainAndRam(*d);
        const editors_test::RpmAndLoad inputs = editors_test::addRpmAndLoad(*d);
        rpm = inputs.rpm;
        load = inputs.load;
        coolant = static_cast<vorncom::Parameter*>(
            d->channels().append(new vorncom::Parameter(d, String(L"Coolant"), {0x8004, 2, 0})));
        calibration = vorncom::Calibration::create(d);
        ecu.setVyn(d);
        ecu.setCalibration(calibration.get());
        // The definition and the ecu now point at each other; the destructor has to undo this link
        // by hand.
        d->setCalibration(&ecu);
        session = std::make_unique<Session>(&ecu, nullptr, Session::kPrivate);
        panel = new ParameterGridPanel(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
        // The session comes before the channels because it supplies the channel list that the grid
        // uses as its source.
        panel->setSession(session.get());
        panel->addChannels({rpm, load, coolant});
        // The result is not checked: after two seconds the test simply goes on, and its own
        // expectations report a panel that never appeared.
        runLoopUntil([&] { return panel->IsShownOnScreen(); }, 2s);
    }
    ~ChannelWorld() {
        // The order matters. The panel uses the session, so the windows go first. The definition
        // then drops its pointer to the ecu, which is destroyed before it, and the session, built
        // on the ecu's address, ends while the ecu still exists.
        frame.frame->DestroyChildren();
        definition->setCalibration(nullptr);
        session.reset();
        ecu.setCalibration(nullptr);
    }

    ParameterGrid* grid() const { return panel->parameterGrid(); }
    ParameterGridModel* model() const { return panel->parameterModel(); }
};

// Searches the top level only and compares the internal name, such as "selected", not the label
// shown to the user, such as "Selected Channel". Null when there is none.
vorn::Property* findCategory(vorn::PropertyModel& model, const String& name) {
    for (int r = 0; r < model.rowCount(ModelIndex()); ++r) {
        vorn::Property* p = model.propertyAt(model.index(r, 0, ModelIndex()));
        if (p && p->isCategory() && p->name() == name) return p;
    }
    return nullptr;
}

// The labels of a category's properties, and one of them by label.
std::vector<String> labelsIn(vorn::PropertyModel& model, const String& category) {
    // Only direct children are listed, in model order; a category that does not exist gives an
    // empty list, the same as one without properties.
    std::vector<String> out;
    for (int r = 0; r < model.rowCount(ModelIndex()); ++r) {
        const ModelIndex parent = model.index(r, 0, ModelIndex());
        vorn::Property* p = model.propertyAt(parent);
        if (!p || p->name() != category) continue;
        for (int c = 0; c < model.rowCount(parent); ++c) out.push_back(model.propertyAt(model.index(c, 0, parent))->label());
    }
    return out;
}

vorn::Property* property(vorn::PropertyModel& model, const String& label) {
    // A std::function and not auto, because the lambda calls itself by name. The walk is depth
    // first and returns the first match in tree order; categories are never returned themselves
    // but are searched inside.
    std::function<vorn::Property*(const ModelIndex&)> walk = [&](const ModelIndex& parent) -> vorn::Property* {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const ModelIndex index = model.index(r, 0, parent);
            vorn::Property* p = model.propertyAt(index);
            if (p && !p->isCategory() && p->label() == label) return p;
            if (vorn::Property* inner = walk(index)) return inner;
        }
        return nullptr;
    };
    return walk(ModelIndex());
}

// Compares the label without mnemonics and accelerators, and does not look into submenus, so
// entries of "Update Rate" have to be searched in its own submenu.
wxMenuItem* findItem(wxMenu& in, const wxString& label) {
    for (wxMenuItem* item : in.GetMenuItems())
        if (item->GetItemLabelText() == label) return item;
    return nullptr;
}

std::vector<wxString> checkedIn(wxMenu& menu) {
    std::vector<wxString> out;
    for (wxMenuItem* item : menu.GetMenuItems())
        if (item->IsCheckable() && item->IsChecked()) out.push_back(item->GetItemLabelText());
    return out;
}

// Sends the command straight to the menu's handlers, so the menu never has to pop up and run its
// own event loop.
void choose(wxMenu& menu, wxMenuItem* item) {
    wxCommandEvent chosen(wxEVT_MENU, item->GetId());
    chosen.SetEventObject(&menu);
    menu.ProcessEvent(chosen);
}

// Opens the editor of a model row's cell by column id.
wxWindow* openEditor(ParameterGrid* grid, int itemRow, int id) {
    // Item rows and grid rows are counted differently, so the model's row is translated before the
    // grid is addressed. The column position depends on which column ids are set at the moment.
    const int row = grid->gridRowOfItemRow(itemRow);
    const int column = grid->itemModel()->columnOfId(id);
    grid->setSelection(vorn::ModelSelection(grid->index(row, column)));
    grid->beginEdit(row, column, 0);
    // When the cell offers no editor, this waits the full two seconds and the function returns
    // null, which callers may expect.
    runLoopUntil([&] { return grid->editor() != nullptr; }, 2s);
    return grid->editor();
}

// Text as the user's typing leaves it (the toolkit's text event), and Enter.
void typeInto(wxTextCtrl* edit, const wxString& text) {
    // ChangeValue sends no event of its own, so the handlers see exactly one text event, the one
    // sent below. SetValue would add a second.
    edit->ChangeValue(text);
    wxCommandEvent typed(wxEVT_TEXT, edit->GetId());
    typed.SetEventObject(edit);
    edit->ProcessWindowEvent(typed);
}

void pressEnter(wxTextCtrl* edit) {
    wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->GetId());
    enter.SetEventObject(edit);
    edit->ProcessWindowEvent(enter);
}

// The program's object selector as far as the property needs it: a window
// that remembers what it was given and announces a choice when told.
class RecordingSelector : public ObjectSelectorControl {
public:
    explicit RecordingSelector(wxWindow* parent) : m_window(new wxWindow(parent, wxID_ANY)) {
        // The property creates the selector through the installed maker and hands back only its
        // window, so the test reaches the object through this pointer.
        last() = this;
        m_window->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            event.Skip();
            // Destroy events travel up from child windows, so one for a child could arrive here
            // too; only the end of the selector's own window may delete it.
            if (event.GetWindow() != m_window) return;
            // A newer selector may have taken the place already, and its pointer must stay.
            if (last() == this) last() = nullptr;
            // The selector belongs to its window: nobody else deletes it, and nothing may touch
            // its members after this.
            delete this;
        });
    }
    wxWindow* window() const override { return m_window; }
    void setLists(const Lists& lists) override { this->lists = lists; }
    void setObject(const vorncom::MetaObject* object) override { shown = object; }
    // Always null, so a choice reaches the property only through the objectChosen signal and not
    // by asking the selector.
    vorncom::MetaObject* currentObject() const override { return nullptr; }

    // Returns a reference to the static pointer, so the constructor and the destroy handler can
    // assign through it.
    static RecordingSelector*& last() {
        static RecordingSelector* selector = nullptr;
        return selector;
    }
    Lists lists;
    const vorncom::MetaObject* shown = nullptr;

private:
    wxWindow* m_window;
};

// The maker is one setting for the whole program. Resetting it in a destructor also covers a test
// that leaves early through a failed ASSERT.
struct ScopedSelector {
    ScopedSelector() {
        setObjectSelectorMaker(
            [](wxWindow* parent, long) -> ObjectSelectorControl* { return new RecordingSelector(parent); });
    }
    ~ScopedSelector() { setObjectSelectorMaker(nullptr); }
};

}  // namespace

TEST(ChannelGridProperties, TheChannelIsChosenInTheProgramsObjectSelector) {
    ChannelWorld w;
    // Must be in place before createEditor below, which asks the maker for the selector.
    ScopedSelector installed;
    w.grid()->selectItemRows({2});
    vorn::PropertyModel model;
    w.panel->defineProperties(model);
    vorn::Property* channel = property(model, String(L"Channel"));
    ASSERT_NE(channel, nullptr);
    wxWindow* editor = channel->createEditor(&model, w.frame.frame);
    RecordingSelector* selector = RecordingSelector::last();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(editor, selector->window());
    EXPECT_EQ(selector->shown, w.coolant) << "the row's channel";
    ASSERT_EQ(selector->lists.size(), 1u);
    EXPECT_EQ(selector->lists[0].get(), w.grid()->sourceList()) << "the session's channel list";
    // Row 0 already shows this channel; the same channel may stand in two rows, so the choice
    // replaces row 2's channel and the count stays 3.
    selector->objectChosen(w.rpm);
    EXPECT_EQ(w.model()->entry(2)->parameter(), w.rpm);
    selector->objectChosen(nullptr);
    EXPECT_EQ(w.model()->entry(2)->parameter(), w.rpm) << "no object: the row keeps its channel";
    EXPECT_EQ(w.model()->entryCount(), 3);
    editor->Destroy();
}

TEST(ChannelGridProperties, TheSelectionCategoryFollowsTheSelectedRows) {
    ChannelWorld w;
    {
        // Which properties are defined depends on the rows selected at the time of the call, so
        // each selection in this test gets a model of its own.
        vorn::PropertyModel none;
        w.panel->defineProperties(none);
        EXPECT_EQ(findCategory(none, String(L"selected")), nullptr) << "no row selected";
        for (const wchar_t* label : {L"Update Rate", L"Limits", L"Decimal Places", L"Channel"})
            EXPECT_EQ(property(none, String(label)), nullptr) << String(label);
        EXPECT_NE(property(none, String(L"Freezable")), nullptr);
    }
    w.grid()->selectItemRows({1});
    {
        vorn::PropertyModel one;
        w.panel->defineProperties(one);
        vorn::Property* category = findCategory(one, String(L"selected"));
        ASSERT_NE(category, nullptr);
        EXPECT_EQ(category->label(), String(L"Selected Channel"));
        EXPECT_EQ(labelsIn(one, String(L"selected")),
                  (std::vector<String>{String(L"Channel"), String(L"Update Rate"), String(L"Limits"),
                                       String(L"Decimal Places")}));
        EXPECT_EQ(property(one, String(L"Channel"))->valueText(), String(L"Load"));
        // A fixed text and not the limits themselves; a row without a channel shows the same.
        EXPECT_EQ(property(one, String(L"Limits"))->valueText(), String(L"{limits}"));

        // Another channel put into the row; an unknown name changes nothing.
        property(one, String(L"Channel"))->setValue(String(L"Nothing Like It"));
        EXPECT_EQ(w.model()->entry(1)->parameter(), w.load);
        property(one, String(L"Channel"))->setValue(String(L"Coolant"));
        EXPECT_EQ(w.model()->entry(1)->parameter(), w.coolant);
        EXPECT_EQ(w.model()->entryCount(), 3);
    }
    w.grid()->selectItemRows({0, 2});
    vorn::PropertyModel two;
    w.panel->defineProperties(two);
    EXPECT_EQ(findCategory(two, String(L"selected"))->label(), String(L"Selected Channels"));
    EXPECT_EQ(property(two, String(L"Channel")), nullptr) << "only with one row";
    EXPECT_NE(property(two, String(L"Update Rate")), nullptr);

    // The view's own model is defined again after a change of selection.
    std::shared_ptr<vorn::PropertyModel> shown = w.panel->propertyModel();
    ASSERT_NE(property(*shown, String(L"Update Rate")), nullptr);
    w.grid()->clearSelection();
    // The model is defined again some time after the selection changes, not within the call, so
    // the loop has to run. It is the same model object throughout: the pointer taken above sees
    // the new contents.
    EXPECT_TRUE(runLoopUntil([&] { return property(*shown, String(L"Update Rate")) == nullptr; }, 30s));
    w.grid()->selectItemRows({0});
    EXPECT_TRUE(runLoopUntil([&] { return property(*shown, String(L"Channel")) != nullptr; }, 30s));

    // Nothing of the selection is written to a layout.
    vorn::PropertyModel saved;
    // Row 0 is still the only selected row. The loop needs that, because with two rows "Channel"
    // would not be defined and the lookup would give null.
    w.panel->defineProperties(saved);
    for (const wchar_t* label : {L"Channel", L"Update Rate", L"Limits", L"Decimal Places"})
        EXPECT_FALSE(property(saved, String(label))->needsSaving()) << String(label);
}

TEST(ChannelGridProperties, UpdateRateMenuAndPropertyShowTheCommonRateAndSetAll) {
    ChannelWorld w;
    // Rows 0 and 1 get different rates, and row 2 keeps the default so that a change reaching
    // unselected rows would show.
    w.model()->setRowRate(0, 2);
    w.model()->setRowRate(1, 3);
    w.grid()->selectItemRows({0, 1});
    {
        vorn::PropertyModel model;
        w.panel->defineProperties(model);
        EXPECT_EQ(property(model, String(L"Update Rate"))->valueText(), String()) << "mixed rates";
    }
    {
        vorn::gui::wx::MenuPopup menu;
        w.panel->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
        wxMenuItem* rates = findItem(menu, "Update Rate");
        ASSERT_NE(rates, nullptr);
        wxMenu* sub = rates->GetSubMenu();
        std::vector<wxString> texts;
        for (wxMenuItem* item : sub->GetMenuItems()) texts.push_back(item->GetItemLabelText());
        EXPECT_EQ(texts, (std::vector<wxString>{"0 (Fastest)", "1 (Half Speed)", "2 (Quarter Speed)", "3 (Default)",
                                                "4", "5", "6", "7 (Slowest)"}));
        EXPECT_TRUE(checkedIn(*sub).empty()) << "nothing checked for a mixed selection";
        // The entry's position is the rate it sets: "5" is the sixth entry, at index 5, and stores
        // 5 in both selected rows.
        choose(*sub, findItem(*sub, "5"));
    }
    EXPECT_EQ(w.model()->entry(0)->rate, 5);
    EXPECT_EQ(w.model()->entry(1)->rate, 5);
    EXPECT_EQ(w.model()->entry(2)->rate, kDefaultChannelRate) << "not selected";
    {
        // The check marks are set while the menu is filled, so a new menu is needed to see the new
        // common rate.
        vorn::gui::wx::MenuPopup menu;
        w.panel->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
        EXPECT_EQ(checkedIn(*findItem(menu, "Update Rate")->GetSubMenu()), (std::vector<wxString>{"5"}));
    }
    vorn::PropertyModel model;
    w.panel->defineProperties(model);
    vorn::Property* rate = property(model, String(L"Update Rate"));
    EXPECT_EQ(rate->valueText(), String(L"5"));
    rate->setValue(String(L"7 (Slowest)"));
    EXPECT_EQ(w.model()->entry(0)->rate, 7);
    EXPECT_EQ(w.model()->entry(1)->rate, 7);
    // The whole text of an entry is needed, so "slowest" does not match "7 (Slowest)". Unlike an
    // unknown channel name, which leaves the row alone, it overwrites the 7 with 0.
    rate->setValue(String(L"slowest"));
    EXPECT_EQ(w.model()->entry(0)->rate, 0) << "a text of no entry gives 0";

    // The property's combo offers the table's texts in table order.
    wxWindow* editor = rate->createEditor(&model, w.frame.frame);
    auto* combo = dynamic_cast<vorn::gui::wx::ComboBox*>(editor);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 8);
    EXPECT_EQ(combo->itemText(0), String(L"0 (Fastest)"));
    EXPECT_EQ(combo->itemText(7), String(L"7 (Slowest)"));
    editor->Destroy();
}

TEST(ChannelGridProperties, DecimalPlacesShowAutoForMixedRowsAndReadNamesAndNumbers) {
    ChannelWorld w;
    // 2 and 3 differ, so the property shows "Auto" although neither row is set to it; an "Auto" on
    // display therefore does not prove that the rows hold -1.
    w.model()->setRowDecimalPlaces(0, 2);
    w.model()->setRowDecimalPlaces(1, 3);
    w.grid()->selectItemRows({0, 1});
    vorn::PropertyModel model;
    w.panel->defineProperties(model);
    vorn::Property* places = property(model, String(L"Decimal Places"));
    EXPECT_EQ(places->valueText(), String(L"Auto"));
    places->setValue(String(L"1"));
    EXPECT_EQ(w.model()->entry(0)->decimalPlaces, 1);
    EXPECT_EQ(w.model()->entry(1)->decimalPlaces, 1);
    EXPECT_EQ(places->valueText(), String(L"1"));
    places->setValue(String(L"auto"));
    EXPECT_EQ(w.model()->entry(0)->decimalPlaces, -1) << "names are read without regard to case";

    // Text that names no entry, the empty one included, reads as -1, the same value as "Auto", so
    // callers cannot tell the two apart. A trailing blank is ignored: "4 " gives 4.
    const struct {
        const wchar_t* text;
        int value;
    } texts[] = {{L"Auto", -1}, {L"AUTO", -1}, {L"0", 0}, {L"8", 8}, {L"4 ", 4}, {L"many", -1}, {L"", -1}};
    for (const auto& t : texts) EXPECT_EQ(int(decimalPlacesFromText(String(t.text))), t.value) << String(t.text);
    EXPECT_EQ(decimalPlacesText(vorn::DecimalPlaces(9)), String()) << "9 has no name";
    EXPECT_EQ(decimalPlacesText(vorn::DecimalPlacesAuto), String(L"Auto"));

    wxWindow* editor = places->createEditor(&model, w.frame.frame);
    auto* combo = dynamic_cast<vorn::gui::wx::ComboBox*>(editor);
    ASSERT_NE(combo, nullptr);
    // The names 0 to 8 sit at the index equal to their value, and "Auto", whose value is -1, comes
    // last at index 9. Index and value must not be mixed up for that entry.
    ASSERT_EQ(combo->GetCount(), 10);
    EXPECT_EQ(combo->itemText(0), String(L"0"));
    EXPECT_EQ(combo->itemText(8), String(L"8"));
    EXPECT_EQ(combo->itemText(9), String(L"Auto"));
    editor->Destroy();
}

TEST(ChannelGridProperties, TheLimitsButtonOpensTheDialogOnlyForRowsWithChannels) {
    ChannelWorld w;
    // A row whose channel the definition does not have.
    w.model()->insertItemBefore(3);
    ASSERT_EQ(w.model()->entryCount(), 4);
    ASSERT_EQ(w.model()->entry(3)->parameter(), nullptr);
    w.grid()->selectItemRows({3});
    vorn::PropertyModel model;
    w.panel->defineProperties(model);
    vorn::Property* limits = property(model, String(L"Limits"));
    ASSERT_NE(limits, nullptr);
    wxWindow* editor = limits->createEditor(&model, w.frame.frame);
    auto* edit = dynamic_cast<vorn::gui::wx::ButtonEdit*>(editor);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->textField()->text(), String(L"{limits}"));
    EXPECT_EQ(edit->button()->GetLabel(), wxString("..."));
    // Counts for both drivers below, so a final 1 means that only the second click opened a
    // dialog.
    int opened = 0;
    // No dialog is expected here; if one did open, this would count it and close it, so the test
    // would fail and not wait in a modal loop.
    ModalDriver<LimitsDialog> none({[&](LimitsDialog* d) {
        ++opened;
        d->endDialog(wxID_CANCEL);
    }});
    edit->button()->clicked();
    EXPECT_EQ(opened, 0) << "only empty rows: no dialog";
    editor->Destroy();

    // Two channels: the dialog opens; Cancel leaves every limit as it was.
    w.grid()->selectItemRows({0, 1});
    vorn::PropertyModel two;
    w.panel->defineProperties(two);
    editor = property(two, String(L"Limits"))->createEditor(&two, w.frame.frame);
    edit = dynamic_cast<vorn::gui::wx::ButtonEdit*>(editor);
    ASSERT_NE(edit, nullptr);
    ModalDriver<LimitsDialog> cancel({[&](LimitsDialog* d) {
        ++opened;
        // The dialog is changed before it is cancelled. Without a change, limits that stay as they
        // were would prove nothing.
        d->line(kLimitsAlarmRange, true).value->SetValue(wxT("500"));
        d->line(kLimitsAlarmRange, true).enabled->Set3StateValue(wxCHK_CHECKED);
        d->endDialog(wxID_CANCEL);
    }});
    edit->button()->clicked();
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(w.model()->entry(0)->limits.alarmMaximum.enabled);
    EXPECT_FALSE(w.model()->entry(1)->limits.alarmMaximum.enabled);
    // The first property was defined for row 3 and this one for rows 0 and 1, yet they compare
    // equal: the selection plays no part. The first model is still in scope, so its property is
    // still valid.
    EXPECT_TRUE(limits->hasSameValue(*property(two, String(L"Limits")))) << "both name the same panel";
    editor->Destroy();
}

TEST(ChannelGridCells, WaveformEditorsWriteOnlyTheirOwnField) {
    ChannelWorld w;
    // Columns are found by id when an editor opens, so they have to be set first. The wave shape
    // stands at position 2, which the cell text check near the end of this test relies on.
    w.model()->setColumnIds({kItemColumnName, kItemColumnValue, kItemColumnWave, kItemColumnWaveMin,
                             kItemColumnWaveMax, kItemColumnWaveStep, kItemColumnWaveRate, kItemColumnFormula});
    w.grid()->resetColumnWidths();
    // A reference into the row's entry, so the expectations below read what the editors stored
    // without fetching it again. Each field starts with a different value, which makes a write to
    // the wrong field visible.
    ChannelWaveform& wave = w.model()->entry(1)->wave;
    wave.shape = kWaveSine;
    wave.minimum = 1.0;
    wave.maximum = 9.0;
    wave.step = 2.0;
    wave.periodMs = 100.0;

    // The rate column edits the period: the editor shows the 100 of periodMs as it is, with no
    // conversion to a frequency.
    auto* rate = dynamic_cast<vorn::gui::wx::DoubleEdit*>(openEditor(w.grid(), 1, kItemColumnWaveRate));
    ASSERT_NE(rate, nullptr);
    EXPECT_DOUBLE_EQ(rate->value(), 100.0);
    // As typed: the text changes, then Enter commits it and ends the edit.
    typeInto(rate, wxT("250"));
    pressEnter(rate);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid()->editor() == nullptr; }, 30s)) << "Enter closes the editor";
    EXPECT_DOUBLE_EQ(wave.periodMs, 250.0);
    EXPECT_EQ(wave.shape, kWaveSine);
    EXPECT_DOUBLE_EQ(wave.minimum, 1.0);
    EXPECT_DOUBLE_EQ(wave.maximum, 9.0);
    EXPECT_DOUBLE_EQ(wave.step, 2.0);

    auto* step = dynamic_cast<vorn::gui::wx::DoubleEdit*>(openEditor(w.grid(), 1, kItemColumnWaveStep));
    ASSERT_NE(step, nullptr);
    typeInto(step, wxT("0.5"));
    // True keeps the typed text and false, used further down, does not ask for that; no Enter is
    // sent here, so the value can only come from the closing.
    w.grid()->closeEditor(true);
    ASSERT_TRUE(runLoopUntil([&] { return w.grid()->editor() == nullptr; }, 30s));
    EXPECT_DOUBLE_EQ(wave.step, 0.5) << "closing the editor keeps what was typed";
    EXPECT_DOUBLE_EQ(wave.periodMs, 250.0);

    // The shape combo lists the names by name, on the current shape.
    auto* shape =
        dynamic_cast<vorn::gui::wx::DataBoundComboBox<SimWaveformShape>*>(openEditor(w.grid(), 1, kItemColumnWave));
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetCount(), 7);
    EXPECT_EQ(shape->itemText(0), String(L"None"));
    EXPECT_EQ(shape->itemText(1), String(L"Random"));
    EXPECT_EQ(shape->itemText(6), String(L"Triangle"));
    EXPECT_EQ(shape->value(), SimWaveSine);
    // A choice in the combo is stored at once, before the editor closes, so closing with false
    // afterwards does not take it back.
    shape->valueChanged(SimWaveSquare);
    EXPECT_EQ(wave.shape, kWaveSquare);
    EXPECT_DOUBLE_EQ(wave.step, 0.5);
    w.grid()->closeEditor(false);
    runLoopUntil([&] { return w.grid()->editor() == nullptr; }, 2s);
    EXPECT_EQ(w.grid()->cellText(w.grid()->gridRowOfItemRow(1), 2), String(L"Square"));

    // A row without a channel gets no waveform editor; neither does a store.
    w.model()->insertItemBefore(3);
    // A cast of null is null too, so this holds whether the cell opens no editor at all or one of
    // another kind.
    EXPECT_EQ(dynamic_cast<vorn::gui::wx::DoubleEdit*>(openEditor(w.grid(), 3, kItemColumnWaveMin)), nullptr);
    w.grid()->closeEditor(false);
    // The value comes first and the row second. The call is ignored for a row without a channel,
    // and the field still equals that of a newly made waveform.
    w.grid()->setWaveMin(42.0, 3);
    EXPECT_DOUBLE_EQ(w.model()->entry(3)->wave.minimum, ChannelWaveform().minimum);
}

namespace {

// Clicks with the real pointer at the button's centre in screen coordinates. The pointer moves
// with a delay, so the click waits until it has arrived; sent earlier, it could land on whatever
// was under the old position.
void clickButton(wxWindow* button) {
    wxUIActionSimulator mouse;
    const wxPoint target = button->GetScreenRect().GetPosition() + wxPoint(button->GetSize().x / 2, button->GetSize().y / 2);
    mouse.MouseMove(target);
    runLoopUntil([&] { return wxGetMousePosition() == target; }, 2s);
    mouse.MouseClick();
}

}  // namespace

TEST(ChannelGridCells, TheScriptCellOpensTheRowsScriptInTheEditorWindow) {
    ChannelWorld w;
    w.model()->setColumnIds({kItemColumnName, kItemColumnValue, kItemColumnFormula});
    w.grid()->resetColumnWidths();
    // Two scripts that the cell shows differently: the function over several lines appears as
    // "{Script}", the short expression as its own text. Row 0 stays without one and shows nothing.
    w.model()->entry(1)->setScript(String(L"function calculateRaw() {\n  return 7;\n}"));
    w.model()->entry(2)->setScript(String(L"x = 1"));

    // Without an editor in the program the button opens nothing and the
    // edit ends as cancelled.
    vorn::setScriptEditorOpener(nullptr);
    wxWindow* opened = openEditor(w.grid(), 0, kItemColumnFormula);
    ASSERT_NE(opened, nullptr);
    auto* script = dynamic_cast<ScriptEditorButtonEdit*>(opened);
    ASSERT_NE(script, nullptr) << typeid(*opened).name();
    EXPECT_EQ(script->title(), String(L"Script"));
    EXPECT_FALSE(script->openEditor());
    ASSERT_TRUE(runLoopUntil([&] { return w.grid()->editor() == nullptr; }, 30s)) << "the edit ends";

    std::vector<vorn::IScriptable*> asked;
    // The opener is shared by the whole program and this one holds a reference to a local vector,
    // so it has to be removed before the test returns.
    vorn::setScriptEditorOpener([&](vorn::IScriptable& s) { asked.push_back(&s); });
    struct Row {
        int row;
        const wchar_t* shown;
    };
    for (const Row& row : {Row{0, L""}, Row{1, L"{Script}"}, Row{2, L"x = 1"}}) {
        // Fetched again for each row, because opening the script closes the cell's editor and the
        // pointer from the round before is no longer valid.
        script = dynamic_cast<ScriptEditorButtonEdit*>(openEditor(w.grid(), row.row, kItemColumnFormula));
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(String(script->textField()->GetValue()), String(row.shown)) << row.row;
        clickButton(script->button());
        ASSERT_TRUE(runLoopUntil([&] { return w.grid()->editor() == nullptr; }, 30s)) << "opening ends the edit";
        ASSERT_FALSE(asked.empty());
        // The opener receives the row's own entry and not a copy, so what an editor window changes
        // there would change the row.
        EXPECT_EQ(asked.back(), static_cast<vorn::IScriptable*>(w.model()->entry(row.row))) << row.row;
    }
    EXPECT_EQ(asked.size(), 3u);
    vorn::setScriptEditorOpener(nullptr);
    EXPECT_FALSE(w.model()->entry(0)->hasScriptData()) << "opening writes nothing";
}

TEST(ChannelGridProperties, AddToPcLoggingHandsEveryListedChannelToThePcLoggingPage) {
    ChannelWorld w;
    // The list now holds four rows, with RPM in the first and the last. Three channels are
    // expected further down: the repeat is dropped and RPM keeps its first place.
    w.panel->addChannels({w.rpm});
    w.grid()->selectItemRows({1});
    const vorn::WorkPageHooks saved = vorn::workPageHooks();
    EXPECT_FALSE(w.panel->addToPcLogging()) << "no PC logging to take them";
    std::vector<vorncom::MetaObject*> handed;
    // The hooks are set as a whole, so the copy keeps the others as they are and replaces only the
    // one under test.
    vorn::WorkPageHooks hooks = saved;
    hooks.addLoggingChannels = [&](const std::vector<vorncom::MetaObject*>& channels) { handed = channels; };
    vorn::setWorkPageHooks(hooks);
    {
        vorn::gui::wx::MenuPopup menu;
        w.panel->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
        wxMenuItem* item = findItem(menu, "Add to PC Logging");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetHelp(), wxString("Adds the channels in this list to the PC logging page."));
        choose(menu, item);
    }
    // Put back before the check, since the replaced hook refers to a local vector and later tests
    // share the same hooks.
    vorn::setWorkPageHooks(saved);
    EXPECT_EQ(handed, (std::vector<vorncom::MetaObject*>{w.rpm, w.load, w.coolant}))
        << "every channel of the list, once each, whatever is selected";
}
