// The unit selector and unit preference views on a real work page over a
// session with unit preferences: "change" only for another unit, a name
// the definition lacks choosing nothing, a picked unit recorded, applied
// (a label's unit reference follows it) and saved, and the selector
// following a unit change made elsewhere.
#include "app/gui/controls/LabelView.h"
#include "app/gui/controls/UnitViews.h"
#include "app/gui/controls/tests/PageViewWorld.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/instruments/ObjectProperty.h"
#include "app/base/settings/UnitPreferences.h"
#include "app/gui/browser/MetaObjectSelector.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/instruments/ViewPropertyEditors.h"
#include "app/gui/settings/UserScalarSelector.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/testsupport/scripting/ScriptTestSupport.h"
#include "ecu/definition/UserScalar.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/services/units/Units.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "logdata/config/gui/UnitSelector.h"

#include <gtest/gtest.h>

#include <wx/filename.h>

#include <memory>
#include <string>

namespace vorn {
namespace {

struct UnitWorld : PageViewWorld {
    vorncom::UserScalar* boost = nullptr;
    int layoutChanges = 0;
    SignalConnection counting;

    UnitWorld() {
        boost = new vorncom::UserScalar(definition.get());
        boost->setName(String(L"Boost"));
        boost->setUnits(units::UnitID(String(L"pressure:kPa")));
        boost->setEnabled(true);
        definition->userScalars().append(boost);
        // A channel shown in the user scalar's units.
        auto* pressure = static_cast<vorncom::Parameter*>(definition->channels().append(
            new vorncom::Parameter(definition.get(), String(L"Boost Pressure"), {0x8004, 2, 0})));
        pressure->setUserScalar(boost);
        // The unit system the objects convert with, as the session hands it
        // over when its units change.
        definition->setUnitSelection(std::make_shared<const units::UnitsModel>(session->unitsModel()->current()));
        counting = viewLayoutModifiedSignal().connect([this] { ++layoutChanges; });
    }

    // Made by the page's creator of the kind, as the page's Add menu does.
    template <class View>
    View* add(const char* creator) {
        AppView* made = nullptr;
        DockedViewPtr docked = createViewOfKind(creator, session.get(), page, &made);
        if (!docked) return nullptr;
        page->addWindow(docked.get());
        return dynamic_cast<View*>(made);
    }
};

// Records the "change" events of a view as "(argument)" texts.
struct ChangeLog {
    script_tests::ScriptTestContext scripts;
    AppView* view;
    ChangeLog(AppView* view, const char* id) : view(view) {
        scripts.run("var changes = []; function record(u) { changes.push('(' + u + ')'); }");
        view->setScriptId(id);
        scripts.context->addEventListener(view, scripts.object(), "change", scripts.run("record"));
    }
    ~ChangeLog() { scripts.context->removeAllEventListeners(view); }
    std::string text() { return scripts.text("changes.join(' ')"); }
};

TEST(UnitSelectorView, AnotherUnitFiresChangeOnceAndTheSameUnitNothing) {
    UnitWorld w;
    auto* view = w.add<UnitSelectorView>("createUnitSelectorView");
    ASSERT_NE(view, nullptr) << "registered under its class name";
    EXPECT_EQ(view->GetName(), wxString("UnitSelectorView"));
    ChangeLog log(view, "units1");
    Property* units = view->propertyModel()->findProperty(String(L"units"));
    ASSERT_NE(units, nullptr);

    const int before = w.layoutChanges;
    units->setValue(String(L"pressure:bar"));
    EXPECT_EQ(view->units(), String(L"pressure:bar"));
    EXPECT_EQ(log.text(), "(pressure:bar)");
    EXPECT_GT(w.layoutChanges, before) << "the layout is modified";

    const int after = w.layoutChanges;
    units->setValue(String(L"pressure:bar"));
    EXPECT_EQ(log.text(), "(pressure:bar)") << "the same unit fires nothing";
    EXPECT_EQ(w.layoutChanges, after);

    units->setValue(String(L"pressure:kPa"));
    EXPECT_EQ(log.text(), "(pressure:bar) (pressure:kPa)");
    EXPECT_EQ(units->valueText(), String(L"pressure:kPa"));
}

// The row of the selector's drop-down that offers the unit; -1.
int rowOf(UserScalarSelector* selector, const wchar_t* unit) {
    const std::vector<units::Unit>& rows = selector->choices().units();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].id.toString() == String(unit)) return int(i);
    return -1;
}

TEST(UnitPreferenceView, AMissingNameChoosesNothingAndAPickedUnitIsRecordedAppliedAndSaved) {
    UnitWorld w;
    auto* view = w.add<UnitPreferenceView>("createUnitPreferenceView");
    ASSERT_NE(view, nullptr) << "registered under its class name";
    ASSERT_NE(view->unitPreferences(), nullptr) << "the session's preferences";
    EXPECT_NE(view->propertyModel()->findProperty(String(L"unit_preference")), nullptr)
        << "the user-scalar picker is offered while a definition is loaded";
    ChangeLog log(view, "pref1");
    Property* name = view->propertyModel()->findProperty(String(L"unit_preference_name"));
    ASSERT_NE(name, nullptr);

    // A name that no user scalar has: kept, but nothing to choose for.
    name->setValue(String(L"Turbo"));
    EXPECT_EQ(view->unitPreferenceName(), String(L"Turbo"));
    EXPECT_EQ(view->userScalar(), nullptr);
    EXPECT_EQ(view->selector()->userScalar(), nullptr);
    view->selector()->onRowChosen(0);
    EXPECT_EQ(log.text(), "") << "no user scalar, no change";
    EXPECT_FALSE(view->unitPreferences()->findSelection(String(L"Turbo")).has_value());

    // A label on the same page names a channel in the user scalar's units.
    AppView* made = nullptr;
    DockedViewPtr docked = createLabelView(w.session.get(), w.page, &made, String(L"Boost [$[boost pressure]]"));
    ASSERT_TRUE(docked);
    w.page->addWindow(docked.get());
    auto* label = dynamic_cast<LabelView*>(made);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->displayText(), String(L"Boost [kPa]"));

    name->setValue(String(L"Boost"));
    ASSERT_EQ(view->userScalar(), w.boost);
    const int bar = rowOf(view->selector(), L"pressure:bar");
    ASSERT_GE(bar, 0) << "the units of the scalar's quantity are offered";
    view->selector()->onRowChosen(bar);
    EXPECT_EQ(log.text(), "(pressure:bar)");
    EXPECT_EQ(view->units(), String(L"pressure:bar"));
    const std::optional<UnitSelection> kept = view->unitPreferences()->findSelection(String(L"Boost"));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->unit.toString(), String(L"pressure:bar"));
    EXPECT_EQ(label->displayText(), String(L"Boost [bar]")) << "applied to the definition";
    EXPECT_TRUE(wxFileName::FileExists(UnitPreferences::userFilePath())) << "saved";

    // A choice applied elsewhere shows in the view.
    view->unitPreferences()->setSelection(w.boost, units::UnitID(String(L"pressure:psi")));
    view->unitPreferences()->applyTo(*w.definition);
    EXPECT_EQ(view->units(), String(L"pressure:psi"));
    EXPECT_EQ(log.text(), "(pressure:bar)") << "not the user's pick: no change";
}

using UserScalarIdProperty = MetaObjectIDPropertyPolicy<vorncom::UserScalar>::Base;

// The view's layout as text, and a new view of the kind read from it.
String layoutOf(AppView* view) {
    ArchiveXmlDoc out(Archive::Save);
    {
        ArchiveElement root(out, L"view");
        view->serialize(out);
    }
    String text;
    out.toString(text);
    return text;
}

void readLayout(AppView* view, const String& text, Session* session) {
    ArchiveXmlDoc in(Archive::Load);
    in.fromUtf8(std::string(text.utf8_str()));
    SessionArchiveScope scope(in, session);
    ASSERT_TRUE(in.openChild(L"view"));
    view->serialize(in);
}

// "unit_preference" names a user scalar of the loaded definition: set by
// name or through the picker over the definition's user scalars, kept in
// the layout with its key, and a key the definition lacks is kept, found
// nowhere and shown as no pick. Without a definition it is not offered.
TEST(UnitPreferenceView, TheUnitPreferencePicksAUserScalarAndKeepsAMissingOnesKey) {
    installViewPropertyEditors();
    installObjectSelector<MetaObjectSelector>();
    UnitWorld w;
    auto* view = w.add<UnitPreferenceView>("createUnitPreferenceView");
    ASSERT_NE(view, nullptr);
    auto* id = dynamic_cast<UserScalarIdProperty*>(view->propertyModel()->findProperty(String(L"unit_preference")));
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->label(), String(L"Unit Preference"));
    EXPECT_EQ(id->valueText(), String());

    id->setValue(String(L"Boost"));
    EXPECT_EQ(view->userScalar(), w.boost);
    EXPECT_EQ(view->selector()->userScalar(), w.boost);
    EXPECT_EQ(view->unitPreferenceName(), String(L"Boost")) << "one preference, two properties";
    EXPECT_EQ(id->valueText(), String(L"Boost"));
    const int changes = w.layoutChanges;
    id->setValue(String(L"Boost"));
    EXPECT_EQ(w.layoutChanges, changes) << "the same user scalar again changes nothing";

    // Through the picker: it shows the current user scalar; a pick sets it.
    auto* second = new vorncom::UserScalar(w.definition.get());
    second->setName(String(L"Fuel Pressure"));
    second->setUnits(units::UnitID(String(L"pressure:kPa")));
    second->setEnabled(true);
    w.definition->userScalars().append(second);
    wxWindow* editor = id->createEditor(view->propertyModel().get(), w.frame.frame);
    ASSERT_NE(editor, nullptr) << "the program's object picker";
    auto* selector = dynamic_cast<AbstractMetaObjectSelector*>(editor);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(selector->currentObject(), w.boost);
    selector->enterText(String(L"Fuel Pressure"));
    EXPECT_EQ(view->userScalar(), second);
    EXPECT_EQ(view->unitPreferenceName(), String(L"Fuel Pressure"));
    id->destroyEditor(view->propertyModel().get(), editor);

    // Kept with its key and read back found.
    const String kept = layoutOf(view);
    EXPECT_NE(kept.Find(L"name=\"Fuel Pressure\""), wxNOT_FOUND) << kept;
    auto* again = w.add<UnitPreferenceView>("createUnitPreferenceView");
    ASSERT_NE(again, nullptr);
    readLayout(again, kept, w.session.get());
    EXPECT_EQ(again->userScalar(), second);
    EXPECT_TRUE(again->unitPreference().isResolved());

    // A layout of another ECU type: the key stays, found nowhere, no pick shown.
    String foreign = kept;
    foreign.Replace(L"Fuel Pressure", L"Rail Pressure");
    auto* other = w.add<UnitPreferenceView>("createUnitPreferenceView");
    ASSERT_NE(other, nullptr);
    readLayout(other, foreign, w.session.get());
    const TMetaObjectID<vorncom::UserScalar> missing = other->unitPreference();
    EXPECT_EQ(missing.key().name, String(L"Rail Pressure"));
    EXPECT_TRUE(missing.isMissing());
    EXPECT_EQ(other->userScalar(), nullptr);
    auto* otherId = dynamic_cast<UserScalarIdProperty*>(other->propertyModel()->findProperty(String(L"unit_preference")));
    ASSERT_NE(otherId, nullptr);
    EXPECT_EQ(otherId->valueText(), String(L"Rail Pressure"));
    wxWindow* shown = otherId->createEditor(other->propertyModel().get(), w.frame.frame);
    ASSERT_NE(shown, nullptr);
    auto* empty = dynamic_cast<AbstractMetaObjectSelector*>(shown);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->currentObject(), nullptr) << "a missing user scalar: nothing picked";
    EXPECT_EQ(String(empty->textField()->GetValue()), String());
    otherId->destroyEditor(other->propertyModel().get(), shown);
    setObjectSelectorMaker(nullptr);

    // Without a session's definition the picker is not offered.
    other->setSession(nullptr);
    ASSERT_TRUE(testing_support::runLoopUntil(
        [&] { return !other->isRedefinePending(); }));
    EXPECT_EQ(other->propertyModel()->findProperty(String(L"unit_preference")), nullptr);
    EXPECT_NE(other->propertyModel()->findProperty(String(L"unit_preference_name")), nullptr);
}

}  // namespace
}  // namespace vorn
