// The aspect selector on a real window over the item grids' world: which
// item it shows for the calibration (plain, "* " flexibly, or the no-match
// text in orange, read back from the screen), following writes from
// elsewhere without rebuilding, applying an item as one undo step and
// undoing it, the deferred rebuild after the calibration is replaced, its
// layout archive, and the customize button and text size properties.

#include "app/gui/instruments/AspectSelectorView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Command.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <cstdlib>
#include <string>
#include <vector>

using vorn::AspectRequirement;
using vorn::AspectSelectorItem;
using vorn::AspectSelectorView;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

namespace {

const int kOption = vorncom::kObjOption;

struct SelectorWorld {
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"aspects", wxSize(320, 120)};
    AspectSelectorView* view = nullptr;

    // The view is left without a session: tests choose when it gets one, after the calibration
    // values, title or no-match text they need are in place. The property tests work without any.
    SelectorWorld() {
        appSettings();
        view = new AspectSelectorView(frame.frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 0, wxEXPAND);
        frame.frame->SetSizer(sizer);
        frame.frame->Layout();
    }
    ~SelectorWorld() { frame.frame->DestroyChildren(); }

    void set(vorncom::Option* option, double value) {
        ASSERT_TRUE(option->setReal(Var(value), vorncom::SiteIndex::empty(), 2, &world.ecu));
    }
    double value(vorncom::Option* option) {
        Var v;
        option->getReal(v, vorncom::SiteIndex::empty(), nullptr, &world.ecu);
        return v.toDouble();
    }
    // An item holding idle and boost as the calibration has them now.
    AspectSelectorItem itemOf(const wchar_t* name, double idle, double boost) {
        // The values stored are the two passed in. They are written to the calibration for the
        // moment it takes the aspect to read them, then the old ones return: with idle 1 and boost
        // 1, itemOf(L"Base", 1, 0) sets boost to 0, reads 1 and 0, and sets boost back to 1. A
        // view that already has the session sees these writes.
        const double oldIdle = value(world.idle), oldBoost = value(world.boost);
        set(world.idle, idle);
        set(world.boost, boost);
        AspectSelectorItem item{String(name), std::string(), std::make_shared<vorncom::CalibrationAspect>()};
        item.aspect->add(kOption, world.idle->name());
        item.aspect->add(kOption, world.boost->name());
        std::vector<String> warnings;
        item.aspect->readValues(world.definition.get(), &world.ecu, warnings);
        EXPECT_TRUE(warnings.empty());
        set(world.idle, oldIdle);
        set(world.boost, oldBoost);
        return item;
    }
    // Idle is strict in both forms; the flag loosens boost alone. Idle is requirement 0 and boost
    // 1, the order the layout test indexes by.
    void requireBoth(bool boostFlexible) {
        view->setRequirements({AspectRequirement::make(kOption, world.idle->name()),
                               AspectRequirement::make(kOption, world.boost->name(), boostFlexible)});
    }
};

// Compares channel by channel, limits included. With a tolerance of 24, the orange (255, 127, 0)
// accepts red from 231, green from 103 to 151 and blue up to 24.
bool near(const wxColour& a, const wxColour& b, int tolerance) {
    return std::abs(a.Red() - b.Red()) <= tolerance && std::abs(a.Green() - b.Green()) <= tolerance &&
           std::abs(a.Blue() - b.Blue()) <= tolerance;
}

// Whether the drop-down's face on the screen shows a pixel of the colour
// (the text's full colour, whatever its edges are smoothed into).
bool faceShows(wxWindow* combo, const wxColour& colour) {
    // The pixels come from the screen, so the drop-down must be visible and painted; callers poll
    // this in the event loop, since a change of text is painted later than it is made. Pixels that
    // can't be read count as not showing the colour.
    vorn::testing_support::ScreenPixels pixels(combo);
    if (!pixels.ok()) return false;
    const wxSize size = combo->GetSize();
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (near(pixels.at(x, y), colour, 24)) return true;
    return false;
}

// Saves a picture for people to look at when the build names a folder, and does nothing otherwise.
// No result is checked, so a picture that can't be written fails no test.
void keep(wxWindow* window, const char* name) {
#ifdef VORN_INSTRUMENTS_SCREENSHOT_FOLDER
    vorn::testing_support::ScreenPixels pixels(window);
    wxFileName::Mkdir(VORN_INSTRUMENTS_SCREENSHOT_FOLDER, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    pixels.image().SaveFile(wxString(VORN_INSTRUMENTS_SCREENSHOT_FOLDER) + "/" + name, wxBITMAP_TYPE_PNG);
#else
    (void)window;
    (void)name;
#endif
}

// The user wizards as the program installs them: "tune", with a picture of
// its own; what ran, in order.
struct Wizards : UserWizardCatalogue {
    Wizards() { setUserWizardCatalogue(this); }
    ~Wizards() override { setUserWizardCatalogue(nullptr); }
    vorn::Model* model() override { return nullptr; }
    std::vector<std::string> topLevelIds() const override { return {"tune"}; }
    // An unknown id gives false and leaves the entry untouched; "tune" gets the label and the
    // picture. The button test leans on both answers to tell the wizard's picture from the pencil.
    bool findWizard(const std::string& id, CatalogueEntry& out) const override {
        if (id != "tune") return false;
        out.label = String(L"Tune Idle");
        out.icon = icon;
        return true;
    }
    vorn::ModelIndex indexOf(const std::string&) const override { return vorn::ModelIndex(); }
    std::string idAt(const vorn::ModelIndex&) const override { return std::string(); }
    bool runWizard(const std::string& id) override {
        if (id != "tune") return false;
        ran.push_back(id);
        return true;
    }
    vorn::gui::wx::Icon icon{wxBitmap(wxImage(12, 12))};
    std::vector<std::string> ran;
};

// The category the property sits in; empty at the top level, "?" when the
// model lacks it.
std::string categoryOf(const vorn::PropertyModel& model, const char* name) {
    // Looks at the top level and one level below it. A property nested deeper is reported as "?",
    // the same as one that is missing.
    for (const auto& node : model.rootNode().children) {
        if (node->property->name() == String(name)) return std::string();
        for (const auto& child : node->children)
            if (child->property->name() == String(name)) return vorn::toStdString(node->property->name());
    }
    return "?";
}

// Whether what the window queued before now has run.
bool queueRan(wxWindow* window) {
    // Queued calls of a window run in order, so once this one has run, those queued earlier have
    // run too. Tests need it to show that nothing happened: checking straight after a click would
    // pass even with a wizard still waiting to run.
    bool ran = false;
    window->CallAfter([&ran] { ran = true; });
    return runLoopUntil([&] { return ran; });
}

}  // namespace

TEST(AspectSelectorView, IsRegisteredUnderItsClassName) {
    EXPECT_NE(vorn::ViewRegistry::instance().entry(String("AspectSelectorView")), nullptr);
}

TEST(AspectSelectorView, ShowsTheMatchingItemAndFollowsWritesFromElsewhereWithoutRebuilding) {
    SelectorWorld w;
    w.view->setNoMatchText(String(L"Custom"));
    w.set(w.world.idle, 1);
    w.set(w.world.boost, 0);
    w.view->setSession(&w.session);
    w.requireBoth(false);
    w.view->setItems({w.itemOf(L"Idle on", 1, 0), w.itemOf(L"Idle off", 0, 0)});
    ASSERT_TRUE(runLoopUntil([&] { return w.view->IsShownOnScreen(); }));
    EXPECT_EQ(w.view->shownRow(), 0);
    EXPECT_EQ(w.view->shownText(), String(L"Idle on"));
    // Taken after the set-up, because setting the session, the requirements and the items may
    // build patterns; from here on the number must stand still.
    const int builds = w.view->rebuildCount();

    struct Step {
        double idle, boost;
        int row;
        const wchar_t* text;
    };
    // The view answers inside the write itself, so the checks follow with no event loop between.
    // The middle step has idle 0 and boost 3, which no item holds, hence -1. In the last step idle
    // goes to 1 while boost is still 3, which matches nothing, and boost going to 0 brings "Idle
    // on" back.
    for (const Step& s : {Step{0, 0, 1, L"Idle off"}, Step{0, 3, -1, L"Custom"}, Step{1, 0, 0, L"Idle on"}}) {
        SCOPED_TRACE(String(s.text));
        w.set(w.world.idle, s.idle);
        w.set(w.world.boost, s.boost);
        EXPECT_EQ(w.view->shownRow(), s.row);
        EXPECT_EQ(w.view->shownText(), String(s.text));
        EXPECT_EQ(w.view->shownColour(),
                  s.row < 0 ? wxColour(255, 127, 0) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    }
    EXPECT_EQ(w.view->rebuildCount(), builds) << "following a write compares bytes and builds nothing";
    EXPECT_FALSE(w.view->rebuildPending());
}

TEST(AspectSelectorView, AFlexibleHitShowsStarAndNameInOrangeAndNoMatchShowsTheTextInOrange) {
    SelectorWorld w;
    w.view->setNoMatchText(String(L"Unknown"));
    w.set(w.world.idle, 1);
    w.set(w.world.boost, 1);
    w.view->setSession(&w.session);
    // No items: the no-match text, orange.
    ASSERT_TRUE(runLoopUntil([&] { return w.view->IsShownOnScreen(); }));
    EXPECT_EQ(w.view->shownRow(), -1);
    EXPECT_EQ(w.view->shownText(), String(L"Unknown"));
    const wxColour orange(255, 127, 0);
    EXPECT_TRUE(runLoopUntil([&] { return faceShows(w.view->comboBox(), orange); }))
        << "the no-match text is drawn orange";
    keep(w.view, "aspect-selector-no-match.png");

    // The calibration holds the second item exactly; the first, earlier,
    // differs only in a flexible requirement and is found first.
    w.requireBoth(true);
    w.view->setItems({w.itemOf(L"Base", 1, 0), w.itemOf(L"Boosted", 1, 1)});
    // Base agrees on idle, 1 and 1, and its boost, 0 against 1, is allowed to differ. The search
    // stops at the first row that fits, strictly or flexibly, and does not go on to look for a
    // better one.
    EXPECT_EQ(w.view->shownRow(), 0);
    EXPECT_TRUE(w.view->shownFlexibly());
    EXPECT_EQ(w.view->shownText(), String(L"* Base"));
    EXPECT_EQ(w.view->shownColour(), orange);
    EXPECT_TRUE(runLoopUntil([&] { return faceShows(w.view->comboBox(), orange); }));
    keep(w.view, "aspect-selector-flexible.png");

    // Without flexible requirements the exact hit shows plainly.
    w.requireBoth(false);
    // With boost strict, Base drops out on 0 against 1 and row 1 is what remains. Changing the
    // requirements is enough to search again; the items are not set anew.
    EXPECT_EQ(w.view->shownRow(), 1);
    EXPECT_FALSE(w.view->shownFlexibly());
    EXPECT_EQ(w.view->shownText(), String(L"Boosted"));
    EXPECT_TRUE(runLoopUntil([&] { return !faceShows(w.view->comboBox(), orange); }))
        << "a plain hit is drawn in the window text colour";
    keep(w.view, "aspect-selector-exact.png");
}

TEST(AspectSelectorView, ApplyingAnItemIsOneUndoStepNamedAfterTitleAndItemAndUndoingShowsTheFormerItem) {
    SelectorWorld w;
    vorn::CommandHistory history;
    // The handler is given to the ecu by address and the history dies before the world, being
    // declared later, so it is taken off again at the end of the test.
    w.world.ecu.setUndoHandler(&history);
    w.set(w.world.idle, 1);
    w.set(w.world.boost, 0);
    w.view->setTitle(String(L"Modes"));
    w.view->setSession(&w.session);
    w.requireBoth(false);
    w.view->setItems({w.itemOf(L"Street", 1, 0), w.itemOf(L"Track", 0, 5)});
    ASSERT_EQ(w.view->shownRow(), 0);
    // The writes made so far, itemOf()'s included, may have left steps in the history. Emptied
    // here, position 1 below can mean the applied item and nothing else.
    history.clear();

    // Chosen in the drop-down, as the user does.
    auto* combo = w.view->comboBox();
    combo->setCurrentIndex(combo->standardModel().index(1, 0, vorn::rootIndex()));
    combo->notifyCurrent();
    EXPECT_EQ(w.value(w.world.idle), 0);
    EXPECT_EQ(w.value(w.world.boost), 5);
    EXPECT_EQ(history.position(), 1) << "both writes are one step";
    // Row 0 stands for the state before the first step.
    EXPECT_EQ(history.text(history.index(1, 0, vorn::rootIndex()), vorn::DisplayRole),
              String(L"Modes: Apply option \"Track\""));
    EXPECT_EQ(w.view->shownRow(), 1);
    EXPECT_EQ(w.view->shownText(), String(L"Track"));

    // A single undo brings both values back, idle to 1 and boost to 0. The view follows these
    // writes as it does others and finds Street again.
    history.undo();
    EXPECT_EQ(w.value(w.world.idle), 1);
    EXPECT_EQ(w.value(w.world.boost), 0);
    EXPECT_EQ(w.view->shownRow(), 0);
    EXPECT_EQ(w.view->shownText(), String(L"Street"));
    w.world.ecu.setUndoHandler(nullptr);
}

TEST(AspectSelectorView, AReplacedCalibrationRebuildsThePatternsOnceOnALaterTick) {
    SelectorWorld w;
    w.set(w.world.idle, 1);
    w.set(w.world.boost, 0);
    w.view->setSession(&w.session);
    w.requireBoth(false);
    w.view->setItems({w.itemOf(L"Idle on", 1, 0)});
    ASSERT_EQ(w.view->shownRow(), 0);
    const int builds = w.view->rebuildCount();

    // A new, empty calibration holds zeros: no item matches it any more.
    w.world.ecu.newCalibration();
    // Checked before the event loop gets a turn: the replacement leaves just a mark, and the
    // patterns are built on a later tick. Building at once would repeat the work for each change
    // in a burst.
    EXPECT_TRUE(w.view->rebuildPending());
    ASSERT_TRUE(runLoopUntil([&] { return w.view->rebuildCount() > builds; }));
    EXPECT_EQ(w.view->rebuildCount(), builds + 1) << "one item, built once for the burst";
    EXPECT_FALSE(w.view->rebuildPending());
    EXPECT_EQ(w.view->shownRow(), -1);
}

TEST(AspectSelectorView, TheLayoutKeepsItemsWithTheirValuesAndRequirements) {
    SelectorWorld w;
    w.set(w.world.idle, 0);
    w.set(w.world.boost, 2);
    w.view->setSession(&w.session);
    w.requireBoth(true);
    w.view->setItems({w.itemOf(L"Warm", 1, 0), w.itemOf(L"Cold", 0, 2)});
    w.view->setNoMatchText(String(L"None"));

    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"view");
        w.view->serialize(writer);
    }
    String text;
    writer.toString(text, false);

    auto* back = new AspectSelectorView(w.frame.frame);
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(text);
    {
        vorn::ArchiveElement root(reader, L"view");
        back->serialize(reader);
    }
    // A layout read without a session leaves the view without one until
    // its page gives it one.
    EXPECT_EQ(back->session(), nullptr);
    back->setSession(&w.session);
    ASSERT_EQ(back->items().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back->items()[i].name, w.view->items()[i].name);
        EXPECT_EQ(*back->items()[i].aspect, *w.view->items()[i].aspect);
    }
    EXPECT_EQ(back->requirements(), w.view->requirements());
    EXPECT_EQ(back->requirements()[1].label, String(L"Option: boost control"));
    EXPECT_EQ(back->noMatchText(), String(L"None"));
    // Warm fails on idle, which is strict. Cold holds 0 and 2 exactly as the calibration does, so
    // its name appears without the star although boost is flexible.
    EXPECT_EQ(back->shownRow(), 1) << "the loaded view finds the item the calibration holds";
    EXPECT_EQ(back->shownText(), String(L"Cold"));
}

TEST(AspectSelectorView, TheCustomizeButtonShowsPencilOrTheWizardsPictureAndRunsOnlyASetWizard) {
    SelectorWorld w;
    // Has to be in place before the wizard property is set, because the button takes its picture
    // from the catalogue. Declared after the world, it is unregistered again before the view is
    // destroyed.
    Wizards wizards;
    vorn::PropertyModel model;
    w.view->defineProperties(model);
    struct Row {
        const char* key;
        const char* category;
        const wchar_t* label;
    };
    for (const Row& r : {Row{"font_size", "appearance", L"Font Size"}, Row{"no_match_text", "", L"No Match Text"},
                         Row{"show_customize_button", "", L"Show Customize Button"},
                         Row{"customize_button_icon", "", L"Customize Icon"},
                         Row{"customize_wizard", "", L"Customize Wizard"}}) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(categoryOf(model, r.key), r.category);
        ASSERT_NE(model.findProperty(String(r.key)), nullptr);
        EXPECT_EQ(model.findProperty(String(r.key))->label(), String(r.label));
    }
    EXPECT_EQ(model.findProperty(String("customize_wizard"))->helpText(),
              String(L"Wizard to display if customize button is clicked."));
    EXPECT_EQ(w.view->customizeButton(), nullptr) << "no button until it is asked for";

    model.findProperty(String("show_customize_button"))->setValue(String(L"1"));
    vorn::gui::wx::Button* button = w.view->customizeButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->icon() == vorn::gui::wx::findThemedPng(String("pencil.png")));
    ASSERT_TRUE(runLoopUntil([&] { return button->IsShownOnScreen() && button->GetSize().x > 0; }));
    // As a work page gives it room.
    w.view->SetSize(wxSize(300, 60));
    w.view->Layout();
    const wxRect combo = w.view->comboBox()->GetRect(), face = button->GetRect();
    // GetRight() is the last column that still belongs to the drop-down, so a button that touches
    // it passes: a drop-down from 0 with a width of 270 has 269 there, and the button may start at
    // 269 or later.
    EXPECT_GE(face.x, combo.GetRight()) << "right of the drop-down";
    EXPECT_LE(std::abs(face.width - face.height), 1) << "square: " << face.width << " x " << face.height;
    keep(w.view, "aspect-selector-customize.png");
    button->click();
    ASSERT_TRUE(queueRan(w.view));
    EXPECT_TRUE(wizards.ran.empty()) << "no wizard: the click does nothing";

    model.findProperty(String("customize_wizard"))->setValue(String(L"tune"));
    EXPECT_TRUE(button->icon() == wizards.icon) << "the wizard's own picture";
    button->click();
    EXPECT_TRUE(wizards.ran.empty()) << "the wizard runs after the click's event";
    ASSERT_TRUE(runLoopUntil([&] { return !wizards.ran.empty(); }));
    EXPECT_EQ(wizards.ran, std::vector<std::string>{"tune"});

    // An id the catalogue does not know is accepted as a value, but the picture falls back to the
    // pencil and the click leads to no run, so the count stays at the one run of "tune".
    model.findProperty(String("customize_wizard"))->setValue(String(L"missing"));
    EXPECT_TRUE(button->icon() == vorn::gui::wx::findThemedPng(String("pencil.png")));
    button->click();
    ASSERT_TRUE(queueRan(w.view));
    EXPECT_EQ(wizards.ran.size(), 1u) << "a wizard the program lacks runs nothing";

    model.findProperty(String("show_customize_button"))->setValue(String(L"0"));
    EXPECT_FALSE(button->IsShown());
    EXPECT_EQ(w.view->customizeButton(), button) << "hidden, kept";
}

TEST(AspectSelectorView, TheFontSizeSetsTheDropDownsTextWithinEightToTwentyFourPoints) {
    SelectorWorld w;
    vorn::PropertyModel model;
    w.view->defineProperties(model);
    vorn::Property* size = model.findProperty(String("font_size"));
    ASSERT_NE(size, nullptr);
    // Before the property is set the size is that of the system's default GUI font, which may be
    // fractional; hence the comparison as doubles.
    EXPECT_DOUBLE_EQ(w.view->fontSize(), wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFractionalPointSize());
    size->setValue(String(L"20"));
    EXPECT_DOUBLE_EQ(w.view->fontSize(), 20.0);
    EXPECT_DOUBLE_EQ(w.view->comboBox()->GetFont().GetFractionalPointSize(), 20.0);
    EXPECT_EQ(size->valueText(), String(L"20"));
    // Values out of range are refused and not brought to the nearest limit: after 20, a 30 leaves
    // 20 and not 24, and a 4 leaves 20 and not 8.
    for (const wchar_t* outside : {L"30", L"4"}) {
        size->setValue(String(outside));
        EXPECT_DOUBLE_EQ(w.view->fontSize(), 20.0) << "outside 8 to 24: " << String(outside);
    }
}
