// The option editor view on a real work page under Xvfb, over the item
// grids' definition with an enumeration, a two-state and a read-only
// option and a pressure in kPa: the editor each object and setting gets,
// "{ Read Only }" on the screen, a choice made with the mouse written to
// the calibration and told to scripts, a rebuild when a unit preference
// changes the units, the "edit_" name of a picked object, and a layout file
// read back into one build.

#include "app/gui/controls/OptionEditorView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/session/Session.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/instruments/ComTypeCheckBox.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/gui/TEnumerationCombo.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <functional>
#include <optional>
#include <string>

namespace vorn {
namespace {

using testing_support::runLoopUntil;
using vorncom::Var;

// The picture is only a record for people to look at. Neither the folder nor the save is checked,
// so a failed write does not fail a test. PATH_MKDIR_FULL makes missing parent folders and accepts
// a folder that exists, and a later picture with the same name replaces the earlier one.
void keepScreenshot(const wxImage& image, const char* name) {
    const wxString folder(VORN_CONTROLS_SCREENSHOT_FOLDER);
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    image.SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG);
}

units::UnitID pressureIn(const char* unit) { return units::UnitID(String(unit), String("pressure")); }

// The item grid world is declared first and so outlives the session and the frame built on it. The
// raw pointers at the end point to objects held by the definition or the frame, and are valid only
// while those stand.
struct EditorWorld {
    EditorWorld() {
        vorncom::Vyn* d = w.definition.get();
        d->setUnitsModel(&units::builtinUnits());
        auto* modes = static_cast<vorncom::Enumeration*>(d->enumerations().append(new vorncom::Enumeration(d)));
        modes->setName(String(L"Modes"));
        // These stored values are what raw() returns later: Off is 0, Idle is 1 and Run is 2. They
        // are one byte wide, as is the option that uses them.
        modes->addEntry(String(L"Off"), Var(uint8_t(0)));
        modes->addEntry(String(L"Idle"), Var(uint8_t(1)));
        modes->addEntry(String(L"Run"), Var(uint8_t(2)));
        mode = option(L"Launch Mode", 0x1020, 1);
        // Index 0 relies on "Modes" being the first enumeration in the definition.
        mode->setEnumerationIndex(0);
        pressure = static_cast<vorncom::UserScalar*>(d->userScalars().append(new vorncom::UserScalar(d)));
        pressure->setName(String(L"Boost Pressure"));
        pressure->setUnits(pressureIn("kPa"));
        pressure->setEnabled(true);
        target = option(L"Boost Target", 0x1030, 2);
        // The scalar was appended just above, so the last index is its own. This line has to stay
        // after that append.
        target->setUserScalarIndex(d->userScalars().count() - 1);
        // A mask with a single bit leaves an option two possible states, which is what the check
        // box cases need.
        w.boost->setMask(0x04);
        w.launch->setMask(0x01);
        // Edits go through the session's ECU object, as in the program.
        d->setCalibration(&w.ecu);

        // The sizer makes the page fill the frame, and Layout gives it its real size before any
        // view is docked in it.
        page = new WorkPage(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    // The views go first, while the definition and session they follow still exist. Only then is
    // the definition parted from the calibration that the constructor gave it.
    ~EditorWorld() {
        frame.frame->DestroyChildren();
        w.definition->setCalibration(nullptr);
    }

    // Appends an option to the definition and returns it with its own type. The address decides
    // how it is read: 0x1020 and 0x1030 lie in calibration memory, while a later test uses 0x8010
    // for live memory.
    vorncom::Option* option(const wchar_t* name, uint32_t address, uint32_t size) {
        vorncom::Vyn* d = w.definition.get();
        return static_cast<vorncom::Option*>(d->options().append(new vorncom::Option(d, String(name), {address, size, 0})));
    }

    // A view made by its registered name, bound to the session and placed.
    OptionEditorView* make() {
        auto* view = dynamic_cast<OptionEditorView*>(ViewRegistry::instance().create(String("OptionEditorView"), page));
        EXPECT_NE(view, nullptr) << "registered as \"OptionEditorView\"";
        if (!view) return nullptr;
        // The session is set before any object is picked, because the object lists come from it.
        view->setSession(&session);
        RefCountedGuardedPtr<DockedWindow> docked(new DockedWindow(view, String("Option Editor"), view->icon(), 0));
        page->addWindow(docked.get());
        // Each view gets a row of its own: 40 high and 50 apart, at 10, 60, 110 and so on. No view
        // covers another, which the mouse and pixel tests depend on.
        docked->setGeometry(10, 10 + 50 * placed++, 320, 40, 3);
        page->dockArea().applyGeometry();
        return view;
    }
    // Binds the object by the same call that takes a choice from the picker, without opening the
    // dialog.
    OptionEditorView* add(vorncom::MetaObject* object) {
        OptionEditorView* view = make();
        if (view) view->takePickedObject(object);
        return view;
    }

    // Reads the stored number from the calibration past the view, so a test can tell a real write
    // from a change that only shows in the editor.
    double raw(vorncom::MetaObject* object) {
        return object->getRaw(vorncom::SiteIndex::empty(), nullptr, &w.ecu).toDouble();
    }

    tables_test::ItemGridWorld w;
    Session session{&w.ecu, nullptr, Session::kPrivate};
    testing_support::TestFrame frame{"option editor view", wxSize(520, 420)};
    WorkPage* page = nullptr;
    vorncom::Option* mode = nullptr;
    vorncom::Option* target = nullptr;
    vorncom::UserScalar* pressure = nullptr;
    int placed = 0;
};

enum class Shown { CheckBox, Combo, SpinKnob, Knob, ReadOnly };

// The first cast that fits decides the name. The spin knob is tried before the plain knob, so it
// would be named correctly even if it were a kind of KnobEdit. A null editor fails each cast and
// ends as "none".
const char* shownName(wxWindow* editor) {
    if (dynamic_cast<ComTypeCheckBox*>(editor)) return "check box";
    if (dynamic_cast<gui::wx::ComboBox*>(editor)) return "combo";
    if (dynamic_cast<gui::wx::SpinKnobEdit*>(editor)) return "spin knob";
    if (dynamic_cast<gui::wx::KnobEdit*>(editor)) return "knob";
    if (auto* label = dynamic_cast<gui::wx::Label*>(editor))
        return label->GetLabel() == wxString(kOptionEditorReadOnlyText) ? "read only" : "label";
    return editor ? "other" : "none";
}

TEST(OptionEditorView, EachObjectAndSettingGetsItsEditorWithTheUnitsBeside) {
    EditorWorld f;
    // The object is given as a function of the world, so the table can name it without holding a
    // pointer. The label is compared only when the editor is a check box, and the dial only when
    // it is a knob.
    struct Case {
        const char* name;
        std::function<vorncom::MetaObject*(EditorWorld&)> object;
        std::function<void(PropertyModel&)> settings;
        const char* shown;
        const char* label;  // the check box's label
        const char* units;  // "" for no units label
        bool dial;
    };
    // Returns a function that sets one property when the case runs. The ASSERT inside leaves only
    // that function, so the checks of the case still follow.
    const auto set = [](const char* key, Variant value) {
        return [key, value](PropertyModel& model) {
            Property* p = model.findProperty(String(key));
            ASSERT_NE(p, nullptr) << key;
            p->setValueVariant(value);
        };
    };
    const auto none = [](PropertyModel&) {};
    // Read-only outranks the check box setting: the launch option asked for as a check box still
    // shows the read-only text. Turning off the dial hides it within the same spin knob, while
    // turning off the spin buttons changes the editor to a plain knob.
    const Case cases[] = {
        {"an enumeration", [](EditorWorld& e) { return e.mode; }, none, "combo", "", "", false},
        {"two states as a check box", [](EditorWorld& e) { return e.w.boost; }, set("show_checkbox", Variant(true)),
         "check box", "boost control", "", false},
        {"two states with a label of the view's own", [](EditorWorld& e) { return e.w.boost; },
         [set](PropertyModel& m) {
             set("show_checkbox", Variant(true))(m);
             set("checkbox_label", Variant(String(L"Boost On")))(m);
         },
         "check box", "Boost On", "", false},
        {"two states without the check box", [](EditorWorld& e) { return e.w.boost; }, none, "combo", "", "", false},
        {"a read-only option asked as a check box", [](EditorWorld& e) { return e.w.launch; },
         set("show_checkbox", Variant(true)), "read only", "", "", false},
        {"a read-only option", [](EditorWorld& e) { return e.w.launch; }, none, "read only", "", "", false},
        {"a scalar with units", [](EditorWorld& e) { return e.target; }, none, "spin knob", "", "kPa", true},
        {"units not shown", [](EditorWorld& e) { return e.target; }, set("show_units", Variant(false)), "spin knob", "",
         "", true},
        {"no dial", [](EditorWorld& e) { return e.target; }, set("show_dial", Variant(false)), "spin knob", "", "kPa",
         false},
        {"no spin buttons", [](EditorWorld& e) { return e.target; }, set("show_spin_buttons", Variant(false)), "knob", "",
         "kPa", true},
    };
    // The cases share one world but each adds a view of its own, so settings made on one view for
    // the boost option do not reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vorncom::MetaObject* object = c.object(f);
        OptionEditorView* view = f.add(object);
        ASSERT_NE(view, nullptr);
        // Counted after the object is bound and before the settings change, so the build for the
        // object itself is left out.
        const int built = view->rebuildCount();
        c.settings(*view->propertyModel());
        EXPECT_EQ(view->title(), object->name());
        EXPECT_STREQ(shownName(view->editor()), c.shown);
        if (auto* box = dynamic_cast<ComTypeCheckBox*>(view->editor())) {
            EXPECT_EQ(String(box->GetLabel()), String(c.label));
        }
        EXPECT_EQ(view->unitsLabel() ? String(view->unitsLabel()->GetLabel()) : String(), String(c.units));
        if (auto* knob = dynamic_cast<gui::wx::AbstractKnobEdit*>(view->editor())) {
            EXPECT_EQ(knob->knob()->IsShown(), c.dial);
        }
        // Cases without settings build nothing more, so the count may also stay equal.
        EXPECT_GE(view->rebuildCount(), built) << "each changed setting builds the editor again";
        const gui::wx::StyleValue* grow = view->defaultStyleSheet()->lookupOwn("layout_grow_y");
        EXPECT_TRUE(grow && grow->text == "0") << "the view keeps its height";
    }
}

TEST(OptionEditorView, ItsCollectorsGiveTheBoundObjectAndItsChannel) {
    EditorWorld w;
    OptionEditorView* unbound = w.make();
    ASSERT_NE(unbound, nullptr);
    OptionEditorView* option = w.add(w.mode);
    OptionEditorView* channel = w.add(w.w.load);
    std::vector<vorncom::MetaObject*> items;
    std::vector<vorncom::Parameter*> channels;
    // The collectors add to the vectors they are given and do not empty them, so one pair gathers
    // from all three views in loop order. The unbound view adds nothing, the option only an item,
    // and the channel both an item and a channel.
    for (OptionEditorView* view : {unbound, option, channel}) {
        view->collectBoundItems(items);
        view->collectBoundChannels(channels);
    }
    EXPECT_EQ(items, (std::vector<vorncom::MetaObject*>{w.mode, w.w.load}));
    EXPECT_EQ(channels, std::vector<vorncom::Parameter*>{w.w.load});
}

TEST(OptionEditorView, AReadOnlyObjectShowsTheReadOnlyTextOnTheScreen) {
    EditorWorld f;
    OptionEditorView* view = f.add(f.w.launch);
    ASSERT_NE(view, nullptr);
    auto* text = dynamic_cast<gui::wx::Label*>(view->editor());
    ASSERT_NE(text, nullptr);
    // The label must have been laid out as well as shown. With hardly any width there would be no
    // pixels to count.
    ASSERT_TRUE(runLoopUntil([&] { return text->IsShownOnScreen() && text->GetSize().x > 20; }));
    // Text is drawn in the label's colour over the view's background: some
    // pixels inside the label differ from the background. The server draws
    // it some time after the label shows: the screen is read until it does.
    int inked = 0;
    EXPECT_TRUE(runLoopUntil([&] {
        // A new picture is taken at each try, since an earlier one cannot show text drawn later.
        testing_support::ScreenPixels pixels(view);
        if (!pixels.ok()) return false;
        // Saved at each try, so the picture left on disk is the last one looked at, also when the
        // test fails.
        keepScreenshot(pixels.image(), "option-editor-read-only.png");
        // The background is sampled near the right edge at half height, beyond the end of the
        // short text.
        const wxColour background = pixels.at(view->GetClientSize().x - 3, view->GetClientSize().y / 2);
        const wxRect r = text->GetRect();
        // The count starts again for each picture. Without this, a few stray pixels would add up
        // over many tries and pass the limit.
        inked = 0;
        // The inner loop stops at the label's best width, because the label may be wider than its
        // text and the rest is only background.
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < std::min(r.GetRight(), r.x + text->GetBestSize().x); ++x)
                if (pixels.at(x, y) != background) ++inked;
        return inked > 20;
    })) << "the read-only text is drawn: " << inked << " pixels of ink";
    EXPECT_EQ(String(text->GetLabel()), String(L"{ Read Only }"));
}

TEST(OptionEditorView, AChoiceMadeWithTheMouseWritesTheEnumerationAndTellsScripts) {
    EditorWorld f;
    // The option is set to a known state, so that one step of the combo has a definite result:
    // from Off, 0, to Idle, 1.
    ASSERT_TRUE(f.mode->setReal(Var(0.0), vorncom::SiteIndex::empty(), 2, &f.w.ecu));
    OptionEditorView* view = f.add(f.mode);
    ASSERT_NE(view, nullptr);
    auto* combo = dynamic_cast<gui::wx::ComboBox*>(view->editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->getValueString(), String(L"Off"));

    script_tests::ScriptTestContext scripts;
    scripts.run("var changes = []; function onChange(v) { changes.push(v); }");
    view->setScriptId("edit_launch_mode");
    // The listener is added after the object is bound, so the list starts empty and holds only
    // later changes.
    scripts.context->addEventListener(view, scripts.object(), "change", scripts.run("onChange"));

    // The combo cycles to its next entry on a double click.
    ASSERT_TRUE(runLoopUntil([&] { return combo->IsShownOnScreen(); }));
    const wxRect r = combo->GetScreenRect();
    // The point is a third of the way across, over the text and well away from the right end where
    // a combo has its drop button.
    const wxPoint at(r.x + r.width / 3, r.y + r.height / 2);
    wxUIActionSimulator mouse;
    mouse.MouseMove(at);
    // The pointer moves asynchronously. The click waits for it to arrive, or it could land on
    // another window.
    ASSERT_TRUE(runLoopUntil([&] { return wxGetMousePosition() == at; }));
    mouse.MouseDblClick();
    ASSERT_TRUE(runLoopUntil([&] { return f.raw(f.mode) == 1.0; })) << "the choice reaches the calibration";
    EXPECT_EQ(combo->getValueString(), String(L"Idle"));
    // The whole list is compared, so a change told twice would read "1,1" and not match.
    ASSERT_TRUE(runLoopUntil([&] { return scripts.text("changes.join(',')") == "1"; }))
        << "scripts hear the new value once: " << scripts.text("changes.join(',')");

    // A change made elsewhere shows, and is told too.
    ASSERT_TRUE(f.mode->setReal(Var(2.0), vorncom::SiteIndex::empty(), 2, &f.w.ecu));
    ASSERT_TRUE(runLoopUntil([&] { return combo->getValueString() == String(L"Run"); }));
    EXPECT_EQ(scripts.text("changes.join(',')"), "1,2");
    // A change of another object tells nothing.
    ASSERT_TRUE(f.w.idle->setReal(Var(1.0), vorncom::SiteIndex::empty(), 2, &f.w.ecu));
    EXPECT_EQ(scripts.text("changes.join(',')"), "1,2");
    // The object's enabled state follows at its next change.
    f.mode->setEnabled(false);
    // setEnabled alone is not what updates the view, so a value is written after it to give the
    // notice at which the view reads the state.
    ASSERT_TRUE(f.mode->setReal(Var(0.0), vorncom::SiteIndex::empty(), 2, &f.w.ecu));
    EXPECT_TRUE(runLoopUntil([&] { return !view->IsEnabled(); }));
    f.mode->setEnabled(true);
    ASSERT_TRUE(f.mode->setReal(Var(1.0), vorncom::SiteIndex::empty(), 2, &f.w.ecu));
    EXPECT_TRUE(runLoopUntil([&] { return view->IsEnabled(); }));
    // The listener is removed while both the view and the script context still exist.
    scripts.context->removeAllEventListeners(view);
}

TEST(OptionEditorView, AUnitPreferenceThatChangesTheUnitsRebuildsTheEditor) {
    EditorWorld f;
    OptionEditorView* view = f.add(f.target);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->unitsLabel(), nullptr);
    EXPECT_EQ(String(view->unitsLabel()->GetLabel()), String(L"kPa"));
    // The count before the change is the base for both checks: one more build when the units
    // change, and none when the same notice comes again.
    const int built = view->rebuildCount();

    // As a unit preference is applied: the display units, then the notice.
    f.pressure->setDisplayUnits(pressureIn("bar"));
    f.w.definition->userScalarsChanged();
    // The label is asked for again because the rebuild makes a new one, and a pointer kept from
    // before would be stale. No event loop is run, so the rebuild has to happen within the notice.
    ASSERT_NE(view->unitsLabel(), nullptr);
    EXPECT_EQ(String(view->unitsLabel()->GetLabel()), String(L"bar"));
    EXPECT_EQ(view->rebuildCount(), built + 1);

    f.w.definition->userScalarsChanged();
    EXPECT_EQ(view->rebuildCount(), built + 1) << "the same units build nothing";
}

TEST(OptionEditorView, APickedObjectNamesTheViewAfterItAsAnIdentifier) {
    EditorWorld f;
    // The work page's creator asks for the object in "Select Object".
    using Picker = testing_support::ModalDriver<VynObjectSelectDialog>;
    bool asked = false;
    AppView* created = nullptr;
    DockedViewPtr docked;
    {
        // The driver must be in place before the view is created: that call stays inside the modal
        // dialog until the driver ends it.
        Picker driver({[&](VynObjectSelectDialog* dialog) {
            // Recorded inside the dialog and checked after it, so the test also fails if no dialog
            // opened at all.
            asked = dialog->GetTitle() == wxString("Select Object");
            dialog->selectObject(f.w.idle);
            dialog->EndModal(wxID_OK);
        }});
        docked = createOptionEditorView(&f.session, f.page, &created);
        ASSERT_TRUE(docked);
        f.page->addWindow(docked.get());
        EXPECT_EQ(docked->title(), String(L"Idle Control")) << "the docked window takes the object's name";
    }
    EXPECT_TRUE(asked);
    auto* view = dynamic_cast<OptionEditorView*>(created);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->object(), f.w.idle);
    // The name is put in lower case, the space replaced and "edit_" set in front: "Idle Control"
    // gives "edit_idle_control".
    EXPECT_EQ(view->scriptId(), std::string("edit_idle_control")) << "the space became \"_\"";
    // The settings store which list the object came from as well. The first list is that of the
    // options, where Idle Control belongs.
    EXPECT_EQ(view->optionEditorSettings().object.modelId, metaObjectModelId(*view->optionEditorObjectModels().front()));

    // A cancelled picker leaves the view unbound.
    {
        Picker driver({[](VynObjectSelectDialog* dialog) { dialog->EndModal(wxID_CANCEL); }});
        AppView* other = nullptr;
        DockedViewPtr second = createOptionEditorView(&f.session, f.page, &other);
        // Cancelling still yields a docked view, one without an object and therefore without an
        // editor.
        ASSERT_TRUE(second);
        f.page->addWindow(second.get());
        auto* unbound = dynamic_cast<OptionEditorView*>(other);
        ASSERT_NE(unbound, nullptr);
        EXPECT_EQ(unbound->object(), nullptr);
        EXPECT_EQ(unbound->editor(), nullptr);
    }
}

TEST(OptionEditorView, TheObjectRowPicksFromTheListsOfTheSessionGivenAfterIt) {
    EditorWorld f;
    // The view is created directly and not through make(), which would have given it the session
    // already.
    auto* view = dynamic_cast<OptionEditorView*>(ViewRegistry::instance().create(String("OptionEditorView"), f.page));
    ASSERT_NE(view, nullptr);
    Property* object = view->propertyModel()->findProperty(String("object"));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(view->optionEditorObjectModels().empty()) << "no session, no lists";
    view->setSession(&f.session);
    const std::vector<AbstractMetaObjectListModel*> lists = view->optionEditorObjectModels();
    ASSERT_EQ(lists.size(), 2u) << "options, then channels (no user objects)";
    // The session changes the lists, and with them the row is defined again, so the property has
    // to be looked up anew before it is used.
    object = view->propertyModel()->findProperty(String("object"));
    ASSERT_NE(object, nullptr);
    // The value is the list's id, a colon and the object's name. The id tells apart objects of the
    // same name in different lists.
    object->setValue(metaObjectModelId(*lists.front()) + String(L":Idle Control"));
    EXPECT_EQ(view->object(), f.w.idle) << "the row was defined again over the session's lists";
    EXPECT_EQ(view->title(), String(L"Idle Control"));
}

TEST(OptionEditorView, ALayoutFileComesBackIntoOneBuildWithEverySetting) {
    EditorWorld f;
    testing_support::TempFolder folder{"option-editor-layout"};
    const String path = String::FromUTF8((folder.path() / "page.xml").string().c_str());
    {
        OptionEditorView* view = f.add(f.w.boost);
        ASSERT_NE(view, nullptr);
        PropertyModel& model = *view->propertyModel();
        // The settings are moved away from what a new view has, so that matching values in the
        // copy can only have come from the file. show_dial is left alone and must come back as
        // true.
        model.findProperty(String("show_checkbox"))->setValueVariant(Variant(true));
        model.findProperty(String("checkbox_label"))->setValueVariant(Variant(String(L"Boost On")));
        model.findProperty(String("stretch"))->setValueVariant(Variant(true));
        model.findProperty(String("show_units"))->setValueVariant(Variant(false));
        model.findProperty(String("font_size"))->setValueVariant(Variant(13.0));
        ArchiveXmlDoc out(path, Archive::Save);
        ArchiveElement root(out, L"view");
        view->serialize(out);
    }
    ASSERT_TRUE(wxFileName::FileExists(path));

    // made with make() and not add(), the copy has a session but no object, so its object must
    // come from the file.
    OptionEditorView* copy = f.make();
    ASSERT_NE(copy, nullptr);
    const int before = copy->rebuildCount();
    {
        ArchiveXmlDoc in(path, Archive::Load);
        // The scope lends the reader the session during loading, so that the object stored in the
        // file can be found while the view reads itself. It has to be set up before serialize is
        // called.
        SessionArchiveScope scope(in, &f.session);
        ASSERT_TRUE(in.openChild(L"view"));
        copy->serialize(in);
    }
    // The file holds an object and several changed settings. A build for each would raise the
    // count by more than one.
    EXPECT_EQ(copy->rebuildCount(), before + 1) << "built once, after every setting was read";
    EXPECT_EQ(copy->object(), f.w.boost);
    const OptionEditorSettings& s = copy->optionEditorSettings();
    EXPECT_TRUE(s.showCheckbox);
    EXPECT_EQ(s.checkboxLabel, String(L"Boost On"));
    EXPECT_TRUE(s.stretch);
    EXPECT_FALSE(s.showUnits);
    EXPECT_TRUE(s.showDial);
    EXPECT_DOUBLE_EQ(s.fontSize, 13.0);
    // The size must reach the window's font as well as the stored settings.
    EXPECT_DOUBLE_EQ(copy->GetFont().GetFractionalPointSize(), 13.0);
    auto* box = dynamic_cast<ComTypeCheckBox*>(copy->editor());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(String(box->GetLabel()), String(L"Boost On"));
    EXPECT_EQ(copy->acquisition().registrationCount(), 0) << "calibration memory needs no live reads";
}

// The view's script object in an application context, as scripts meet it.
struct WrappedEditor {
    jscript::JScriptContext context{script_tests::mainIsolate()};
    // Optional so that the handle scope can be opened inside the constructor, once the context
    // exists, and closed at a chosen moment in the destructor.
    std::optional<v8::HandleScope> scope;

    WrappedEditor(OptionEditorView* view, const char* name) {
        // Errors pending from earlier scripts are dropped before this context is used.
        jscript::takePendingScriptErrors();
        scope.emplace(context.isolate());
        context.enter();
        ScriptClassTemplatePtr made = view->scriptTemplate(context);
        EXPECT_EQ(made->className(), std::string("OptionEditor"));
        EXPECT_EQ(made->members(), std::vector<std::string>{"value"});
        EXPECT_EQ(view->scriptTemplate(context), made) << "made once per context";
        // The wrapper holds the view as a GuardedObject, which is why that type is named in the
        // error once the view is gone.
        auto* native = static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(view));
        EXPECT_FALSE(
            jscript::newWrappedObject(context, v8::Local<v8::Object>(), native, name, context.instanceTemplate(*made))
                .IsEmpty());
    }
    // The context is left before the handle scope closes, the reverse of the constructor's order.
    ~WrappedEditor() {
        context.exit();
        scope.reset();
        jscript::takePendingScriptErrors();
    }
    // Runs a script and returns its last value as text. A script that throws gives "(threw)", so
    // tests that want the message catch the error in the script itself.
    std::string text(const char* source) {
        jscript::Script script(&context, String::FromUTF8(source), nullptr);
        v8::Local<v8::Value> result = v8::Undefined(context.isolate());
        if (!script.run(&result, nullptr)) return "(threw)";
        return jscript::JSValueToStdString(context.localContext(), result);
    }
};

TEST(OptionEditorView, ItsValueReadsAndWritesTheObjectForScriptsAndAGoneViewReportsTheCastsFailure) {
    EditorWorld f;
    ASSERT_TRUE(f.mode->setReal(Var(1.0), vorncom::SiteIndex::empty(), 2, &f.w.ecu));
    OptionEditorView* view = f.add(f.mode);
    OptionEditorView* unbound = f.make();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(unbound, nullptr);
    WrappedEditor w(view, "editor");
    EXPECT_EQ(w.text("editor.value"), "1");
    // The write and the read run in one script, so the new value must be there at once, without
    // the event loop.
    EXPECT_EQ(w.text("editor.value = 2; editor.value"), "2");
    EXPECT_EQ(f.raw(f.mode), 2.0) << "written to the calibration";
    auto* combo = dynamic_cast<gui::wx::ComboBox*>(view->editor());
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(runLoopUntil([&] { return combo->getValueString() == String(L"Run"); }));
    // With no object bound, a write reports failure and a read gives an undefined value, and
    // neither is an error.
    EXPECT_FALSE(unbound->setValue(Var(2.0))) << "nothing to write without an object";
    EXPECT_FALSE(unbound->value().isDefined());

    // The guarded pointer turns null when the panel is destroyed. Closing does not destroy the
    // view at once, so the loop runs until it does.
    GuardedPtr<gui::wx::Panel> alive(view);
    view->closeInDock();
    ASSERT_TRUE(runLoopUntil([&] { return !alive; }));
    // The script object outlives the view it wraps. The read must end in an error the script can
    // catch and not reach the destroyed view.
    EXPECT_EQ(w.text("try { editor.value; 'read' } catch (e) { String(e) }"), "JSPrivateCast<class vorn::GuardedObject> failed: Invalid object type.");
    EXPECT_EQ(w.text("try { editor.value = 0; 'done' } catch (e) { String(e) }"), "JSPrivateCast<class vorn::GuardedObject> failed: Invalid object type.")
        << "a write to a gone view does nothing but say so";
    // The failed write tried to store 0, so a value still at 2 shows that nothing got through.
    EXPECT_EQ(f.raw(f.mode), 2.0);
}

TEST(OptionEditorView, AnObjectInLiveMemoryIsReadFromTheEcuWhileItIsBound) {
    EditorWorld f;
    // This address lies in live memory, unlike those of the world's own options, so the view has
    // to ask the ECU for the value. The range checked below is the option's own: 0x8010, one byte.
    vorncom::Option* live = f.option(L"Live Gear", 0x8010, 1);
    OptionEditorView* view = f.add(live);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->acquisition().registrationCount(), 1);
    EXPECT_TRUE(f.w.comms.listeners().covers(0x8010, 0, 1));
    view->takePickedObject(f.mode);
    EXPECT_EQ(view->acquisition().registrationCount(), 0) << "another object ends the reads";
    EXPECT_FALSE(f.w.comms.listeners().covers(0x8010, 0, 1));
    // Binding the live option again brings the reads back, so that the view's end has something to
    // stop.
    view->takePickedObject(live);
    ASSERT_TRUE(f.w.comms.listeners().covers(0x8010, 0, 1));
    // The view is gone after this line, so the check asks the list of listeners and no longer the
    // view.
    f.frame.frame->DestroyChildren();
    EXPECT_FALSE(f.w.comms.listeners().covers(0x8010, 0, 1)) << "the view's end ends them too";
}

}  // namespace
}  // namespace vorn
