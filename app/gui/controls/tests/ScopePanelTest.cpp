// The oscilloscope view under Xvfb over the item-grid world's definition:
// its first channel and title, the ends of an empty list, the parameter
// taking the object's limits, a type change clearing the samples while a
// new time per division keeps them, live values reaching the scope by row
// and read time only while the view is shown, layouts read back (also an
// older one naming the parameter only), and the configuration dialog and
// the property model showing each other's changes.

#include "app/gui/controls/ScopePanel.h"

#include "app/base/session/Session.h"
#include "app/gui/instruments/Scope.h"
#include "app/gui/instruments/ScopeConfigDialog.h"
#include "app/testsupport/ScriptedView.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TestFrame.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>

#include <memory>
#include <string>
#include <vector>

using vorn::ScopeChannelInfo;
using vorn::ScopePanel;
using vorn::String;
using vorn::testing_support::runLoopUntil;
using vorncom::Var;

namespace {

// Builds real scope views in a test frame over an item-grid definition and reads their state back
// from the scope they draw. Samples enter through putSample, through a script's putData or as raw
// bytes given to the comms' listeners; the last way passes the view's parameter model, which
// matches them to a row. Settings enter by setter, property, XML, dialog or script. The fixture's
// members stand in order of dependence, since the session points at the world's ECU and the views
// use the session: on the way out the frame goes first, then the session, then the world.
struct ScopeViewWorld {
    tables_test::ItemGridWorld world;
    Session session{&world.ecu, nullptr, Session::kPrivate};
    vorn::testing_support::TestFrame frame{"scope view", wxSize(460, 320)};
    // Belongs to the frame as its wx child, so nothing here deletes it. Further views from make()
    // are not recorded, and the destructor therefore closes the dialog of this first view only.
    ScopePanel* panel = nullptr;

    ScopeViewWorld() { panel = make(); }
    // The body runs before the members are destroyed, so an open dialog is gone while the view,
    // the session and the ECU it refers to still exist. A null dialog means none is open and there
    // is nothing to wait for.
    ~ScopeViewWorld() {
        if (vorn::ScopeConfigDialog* dialog = panel ? panel->configDialog() : nullptr)
            vorn::testing_support::destroyAndWait(dialog);
    }

    // The size is set by hand because no sizer lays the view out, and the session is given before
    // the wait. A timeout records a failure but still returns the view.
    ScopePanel* make() {
        auto* view = new ScopePanel(frame.frame);
        view->SetSize(frame.frame->GetClientSize());
        view->setSession(&session);
        // Columns exist only once the view has a size and has been drawn; tests that read
        // bucketInterval() or index into the rings depend on this wait.
        EXPECT_TRUE(runLoopUntil([&] { return view->scope()->renderCount() > 0 && view->scope()->bucketCount() > 0; }));
        return view;
    }

    // The live bytes of a channel as the comms hand them over, read at timeUs.
    void deliver(vorncom::Parameter* channel, std::vector<uint8_t> bytes, uint64_t timeUs) {
        // Address and size come from the channel itself, resolved against this world's ECU, so a
        // test names a parameter and not a memory location.
        const vorncom::EcuDataRef ref = channel->dataRef(vorncom::SiteIndex::empty(), &world.ecu);
        // Pads with zeros or cuts to the channel's size, so that the pointer passed on covers
        // exactly the ref.size bytes it promises.
        bytes.resize(ref.size);
        const vorncom::EcuDataRef block{ref.address, ref.size, ref.extension};
        // The bytes travel as the address of a local vector, which is valid only until this
        // function returns. A listener has to decode or copy them during the call.
        world.comms.listeners().deliver(block, 0, reinterpret_cast<uintptr_t>(bytes.data()), 0, nullptr, timeUs);
    }
    // Gives the expected value for deliver(): the same resizing and the same address and size, but
    // decoded directly. Tests compare with this and need not repeat the parameter's scaling.
    Var decoded(vorncom::Parameter* channel, std::vector<uint8_t> bytes) {
        const vorncom::EcuDataRef ref = channel->dataRef(vorncom::SiteIndex::empty(), &world.ecu);
        bytes.resize(ref.size);
        return decodeLiveValue(*channel, bytes.data(), ref.size, &world.ecu);
    }
    // Both ends start undefined and stay so if the parameter sets none, so a caller checks
    // isDefined() before it converts them.
    std::pair<Var, Var> limits(vorncom::Parameter* p) {
        Var lo;
        Var hi;
        p->limits(&lo, &hi, &world.ecu);
        return {lo, hi};
    }

    // Writes the view inside a root element named "view", the name load() opens again.
    String save(ScopePanel* view) {
        vorn::ArchiveXml out(vorn::Archive::Save);
        {
            // The inner block closes the root element first and the session scope second, both
            // before toString() takes the text, so the XML is complete.
            vorn::SessionArchiveScope scope(out, &session);
            vorn::ArchiveElement root(out, L"view");
            view->serialize(out);
        }
        String xml;
        out.toString(xml, false);
        return xml;
    }
    // Reads into a view that already has its defaults; serialize() is the same function as in
    // save(), and the archive's mode decides the direction.
    void load(ScopePanel* view, const String& xml) {
        vorn::ArchiveXml in(vorn::Archive::Load);
        in.fromString(xml);
        vorn::SessionArchiveScope scope(in, &session);
        vorn::ArchiveElement root(in, L"view");
        view->serialize(in);
    }
};

// One filled column in one ring is enough. No rings, or rings without data, give false, which is
// what the clearing tests look for.
bool anySample(const vorn::Scope& scope) {
    for (const auto& ring : scope.rings())
        for (const vorn::ScopeBucket& b : ring)
            if (b.hasData) return true;
    return false;
}

// A missing key is reported with its name but does not end the test: ASSERT_NE cannot be used in a
// function that returns a value.
vorn::Property* property(ScopePanel* view, const char* key) {
    vorn::Property* p = view->propertyModel()->findProperty(String(key));
    EXPECT_NE(p, nullptr) << key;
    return p;
}

}  // namespace

TEST(ScopePanel, ANewViewHasOneBlankChannelAndAnEmptyListReadsZeroToOne) {
    ScopeViewWorld w;
    ScopePanel* view = w.panel;
    ASSERT_EQ(view->scope()->channels().size(), 1u);
    EXPECT_EQ(view->scope()->channels().front().object(), nullptr);
    EXPECT_EQ(view->defaultTitle(), String("Scope"));
    // With a channel in the list the ends are that channel's, and a blank one gives 0 for both.
    // The 1.0 further down is the answer when there is no channel to ask.
    EXPECT_EQ(view->minimum(), 0.0);
    EXPECT_EQ(view->maximum(), 0.0);
    EXPECT_EQ(view->paramModel().entryCount(), 1);

    view->setChannels({});
    EXPECT_EQ(view->minimum(), 0.0);
    EXPECT_EQ(view->maximum(), 1.0);
    EXPECT_EQ(view->paramModel().entryCount(), 0);
    // The 9 set next differs from the fallback of 1, so a setter that stored its value anyway, or
    // made a channel to hold it, would show.
    view->setMinimum(5.0);
    view->setMaximum(9.0);
    EXPECT_TRUE(view->scope()->channels().empty()) << "the ends of no channel set nothing";
    EXPECT_EQ(view->maximum(), 1.0);
}

TEST(ScopePanel, AParameterTakesItsObjectsLimitsAndNamesTheView) {
    ScopeViewWorld w;
    ScopePanel* view = w.panel;
    view->setParameterObject(w.world.load);
    const auto [lo, hi] = w.limits(w.world.load);
    // Without defined limits the comparisons below would say nothing about whether the channel
    // took them over.
    ASSERT_TRUE(lo.isDefined() && hi.isDefined());
    // The view began with one blank channel; the count is still 1, so the parameter went into that
    // channel and was not appended.
    ASSERT_EQ(view->scope()->channels().size(), 1u);
    // This reference is used only until the parameter changes below; the later checks ask the view
    // again.
    const ScopeChannelInfo& first = view->scope()->channels().front();
    EXPECT_EQ(first.object(), w.world.load);
    EXPECT_EQ(first.minimumValue(), lo.toDouble());
    EXPECT_EQ(first.maximumValue(), hi.toDouble());
    EXPECT_EQ(view->defaultTitle(), String("Load : Scope"));
    ASSERT_EQ(view->paramModel().entryCount(), 1);
    EXPECT_EQ(view->paramModel().entry(0)->parameter(), w.world.load);
    EXPECT_EQ(view->currentObject(), w.world.load);

    // The property names the parameter; a name the definition lacks keeps
    // its key without an object, and titles the view.
    property(view, "parameter")->setValue(String("RPM"));
    EXPECT_EQ(view->parameter().object(), w.world.rpm);
    property(view, "parameter")->setValue(String("Nothing Here"));
    EXPECT_EQ(view->parameter().object(), nullptr);
    EXPECT_EQ(view->parameter().key().name, String("Nothing Here"));
    EXPECT_EQ(view->defaultTitle(), String("Nothing Here : Scope"));
}

TEST(ScopePanel, ATypeChangeClearsTheSamplesAndANewTimePerDivisionKeepsThem) {
    ScopeViewWorld w;
    ScopePanel* view = w.panel;
    // The type and the time per division are changed on a view whose channel has a parameter, so
    // row 0 is a real channel for putSample.
    view->setParameterObject(w.world.rpm);
    vorn::Scope& scope = *view->scope();
    const uint64_t step = scope.bucketInterval();
    // Sample i has the value i and the time 5,000,000 + i × step, so the 20 samples lie one column
    // apart. The ASSERT leaves only the lambda, not the test, when it fails.
    auto fill = [&] {
        for (uint32_t i = 0; i < 20; ++i) view->putSample(0, 5'000'000 + i * step, Var(double(i)));
        ASSERT_TRUE(anySample(scope));
    };
    fill();
    // This comes before the type change because that empties the rings, after which keeping the
    // samples could not be seen. step stays the spacing read before this call, which is enough for
    // the second fill.
    view->setMsPerDiv(50.0);
    EXPECT_EQ(scope.msPerDiv(), 50.0);
    EXPECT_TRUE(anySample(scope)) << "the time per division keeps the samples";
    view->setScopeType(kScopeScrollFromRight);
    EXPECT_EQ(scope.scopeType(), kScopeScrollFromRight);
    EXPECT_FALSE(anySample(scope)) << "the type clears them";
    // The rings are empty after the type change, so they are filled again; otherwise setting the
    // same type could not be told from clearing.
    fill();
    view->setScopeType(kScopeScrollFromRight);
    EXPECT_TRUE(anySample(scope)) << "the same type again changes nothing";
}

TEST(ScopePanel, LiveValuesReachTheirChannelAtTheirReadTimeOnlyWhileTheViewIsShown) {
    ScopeViewWorld w;
    ScopePanel* view = w.panel;
    std::vector<ScopeChannelInfo> channels(2);
    channels[0].parameter.set(w.world.rpm);
    channels[1].parameter.set(w.world.load);
    view->setChannels(channels);
    // An ASSERT, since without the two subscriptions the deliveries below would reach no row.
    ASSERT_EQ(view->paramModel().subscribedCount(), 2) << "each channel is polled";
    vorn::Scope& scope = *view->scope();
    const uint64_t step = scope.bucketInterval();
    // With a step of 0 the deliveries would share one read time and the column numbers would mean
    // nothing.
    ASSERT_GT(step, 0u);
    // The first value, read at t0, lands in column 0, so a later column is the read time's
    // distance from t0 divided by step: t0 + 3 * step is column 3, t0 + 12 * step is column 12.
    const uint64_t t0 = 7'000'000;
    w.deliver(w.world.rpm, {0x0B, 0xB8}, t0);
    w.deliver(w.world.load, {0x00, 0x40}, t0 + 3 * step);
    EXPECT_EQ(scope.currentIndex(), 3u) << "the second value's read time is three columns on";
    ASSERT_EQ(scope.rings().size(), 2u);
    const vorn::ScopeBucket& rpmColumn = scope.rings()[0][0];
    const vorn::ScopeBucket& loadColumn = scope.rings()[1][3];
    EXPECT_TRUE(rpmColumn.hasData);
    EXPECT_EQ(rpmColumn.first, w.decoded(w.world.rpm, {0x0B, 0xB8}).toDouble());
    EXPECT_TRUE(loadColumn.hasData);
    EXPECT_EQ(loadColumn.first, w.decoded(w.world.load, {0x00, 0x40}).toDouble());
    EXPECT_FALSE(scope.rings()[1][0].hasData) << "a channel's value goes to its own ring only";

    view->Show(false);
    EXPECT_EQ(view->paramModel().subscribedCount(), 0) << "hidden, nothing is polled";
    w.deliver(w.world.rpm, {0x01, 0x00}, t0 + 9 * step);
    // The value sent while hidden was nine steps on and would have moved the index to 9 had it
    // arrived.
    EXPECT_EQ(scope.currentIndex(), 3u);
    view->Show(true);
    EXPECT_EQ(view->paramModel().subscribedCount(), 2) << "shown again, both are polled";
    // Uses a time of its own, not the 9 steps of the lost value, so that column 12 can only come
    // from this delivery.
    w.deliver(w.world.rpm, {0x01, 0x00}, t0 + 12 * step);
    EXPECT_EQ(scope.currentIndex(), 12u);
    EXPECT_TRUE(scope.rings()[0][12].hasData);

    // A channel without an object has its row and receives nothing.
    channels.insert(channels.begin(), ScopeChannelInfo());
    // The blank channel in front moves rpm from row 0 to 1 and load from 1 to 2. entryCount()
    // counts rows, 3, while subscribedCount() counts those with an object to poll, 2.
    view->setChannels(channels);
    EXPECT_EQ(view->paramModel().entryCount(), 3);
    EXPECT_EQ(view->paramModel().subscribedCount(), 2);
    w.deliver(w.world.load, {0x00, 0x10}, t0 + 14 * step);
    EXPECT_TRUE(scope.rings()[2][14].hasData) << "load is row 2 now";
    // Ring 1 was load's before the insertion and is rpm's now; a subscription that kept its old
    // row number would have written here.
    EXPECT_FALSE(scope.rings()[1][14].hasData);
}

TEST(ScopePanel, ALayoutBringsBackTheChannelsAndSettingsAndAnOlderOneItsParameterByName) {
    ScopeViewWorld w;
    ScopePanel* view = w.panel;
    std::vector<ScopeChannelInfo> channels(2);
    channels[0].parameter.set(w.world.rpm);
    // An integer beside a maximum that is a double: the types are compared after reading, so a
    // layout that turned every number into a double would fail.
    channels[0].minimum = Var(int32_t(-40));
    channels[0].maximum = Var(7000.5);
    channels[0].percentHeight = 60.0;
    channels[0].percentOffset = 25.0;
    channels[0].axisColumn = 2;
    channels[0].colour = vorn::SmartColour(vorn::ColourRgba{10, 200, 30, 255});
    // The second channel differs from the first in its axis setting, which shows that settings are
    // stored per channel.
    channels[1].parameter.set(w.world.coolant);
    channels[1].drawAxis = false;
    view->setChannels(channels);
    view->setAmplitude(2.5);
    view->setScopeType(kScopeScrollFromRight);
    view->setDrawLegend(false);
    const String xml = w.save(view);

    // The reading view starts with its one blank channel, so a count of 2 after loading means the
    // list was replaced, where appending would give 3.
    ScopePanel* read = w.make();
    w.load(read, xml);
    const std::vector<ScopeChannelInfo>& back = read->scope()->channels();
    ASSERT_EQ(back.size(), 2u) << xml;
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].object(), channels[i].object());
        EXPECT_EQ(back[i].minimum.type(), channels[i].minimum.type());
        EXPECT_EQ(back[i].minimumValue(), channels[i].minimumValue());
        EXPECT_EQ(back[i].maximumValue(), channels[i].maximumValue());
        EXPECT_EQ(back[i].percentHeight, channels[i].percentHeight);
        EXPECT_EQ(back[i].percentOffset, channels[i].percentOffset);
        EXPECT_EQ(back[i].drawAxis, channels[i].drawAxis);
        EXPECT_EQ(back[i].axisColumn, channels[i].axisColumn);
        EXPECT_TRUE(back[i].colour.value() == channels[i].colour.value());
    }
    EXPECT_EQ(read->amplitude(), 2.5);
    EXPECT_EQ(read->scopeType(), kScopeScrollFromRight);
    EXPECT_FALSE(read->drawLegend());
    EXPECT_EQ(read->paramModel().entryCount(), 2);

    // names and found run in parallel, one entry for each channel expected; found tells whether
    // the definition has an object of that name.
    struct Case {
        const char* what;
        const wchar_t* xml;
        std::vector<const char*> names;
        std::vector<bool> found;
    };
    // In the first case "Load" finds its object and "Gone" stays a bare name. In the second the
    // attribute says Load and the id says RPM, and one channel named RPM results. In the third the
    // list is there but empty, so even the default channel goes.
    const Case cases[] = {
        {"only the parameter's name, as older layouts wrote",
         L"<view><channels><channel param=\"Load\" min=\"5\" max=\"50\" percent_mul=\"50\"/>"
         L"<channel param=\"Gone\"/></channels></view>",
         {"Load", "Gone"},
         {true, false}},
        {"an id beside the name wins", L"<view><channels><channel param=\"Load\"><id name=\"RPM\"/></channel>"
                                       L"</channels></view>",
         {"RPM"},
         {true}},
        {"an empty list", L"<view><channels/></view>", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a new view, so that channels left by one cannot satisfy the next.
        ScopePanel* old = w.make();
        w.load(old, String(c.xml));
        const std::vector<ScopeChannelInfo>& got = old->scope()->channels();
        // An ASSERT because the loop uses the same index for got, names and found.
        ASSERT_EQ(got.size(), c.names.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].parameter.key().name, String(c.names[i]));
            EXPECT_EQ(got[i].object() != nullptr, bool(c.found[i]));
        }
        EXPECT_EQ(old->paramModel().entryCount(), int(got.size()));
    }
    // The first case again, now for its numbers: percent_mul="50" becomes a percentHeight of 50,
    // while the second channel has no such attribute and stays at 100.
    ScopePanel* old = w.make();
    w.load(old, String(cases[0].xml));
    EXPECT_EQ(old->scope()->channels()[0].minimumValue(), 5.0);
    EXPECT_EQ(old->scope()->channels()[0].percentHeight, 50.0);
    EXPECT_EQ(old->scope()->channels()[1].percentHeight, 100.0) << "what is missing keeps its default";
    // The counterpart of the empty list: <channels/> leaves 0 channels, but a view element without
    // it leaves the 1 that was there.
    ScopePanel* none = w.make();
    w.load(none, String(L"<view/>"));
    EXPECT_EQ(none->scope()->channels().size(), 1u) << "without a list the default channel stays";
}

TEST(ScopePanel, TheDialogAndThePropertiesShowEachOthersChanges) {
    ScopeViewWorld w;
    ScopePanel* view = w.panel;
    view->setParameterObject(w.world.rpm);
    view->configure();
    vorn::ScopeConfigDialog* dialog = view->configDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(runLoopUntil([&] { return dialog->IsShownOnScreen(); }));
    view->configure();
    EXPECT_EQ(view->configDialog(), dialog) << "one dialog a view";

    // Properties take their value as text, so "250" has to be converted before it reaches the
    // channel as 250.0.
    property(view, "minimum")->setValue(String("250"));
    EXPECT_EQ(view->minimum(), 250.0);
    // Guards the access to items[0] on the next line.
    ASSERT_EQ(dialog->model().count(), 1);
    EXPECT_EQ(dialog->model().items[0].minimumValue(), 250.0) << "the dialog's table follows the property";
    property(view, "time_per_division")->setValue(String("40"));
    EXPECT_EQ(dialog->msPerDivEdit()->value(), 40.0);
    property(view, "draw_axes")->setValueVariant(vorn::Variant(false));
    EXPECT_FALSE(dialog->drawAxesBox()->GetValue());
    property(view, "scope_type")->setValue(String("ScrollFromRight"));
    EXPECT_EQ(dialog->scopeTypeBox()->value(), int(kScopeScrollFromRight));

    // Now the other direction: row 0 of the dialog's table is changed, and both the view and its
    // property must give the new value.
    dialog->setMax(0, 4321.0);
    EXPECT_EQ(view->maximum(), 4321.0) << "the dialog's edit reaches the view at once";
    EXPECT_EQ(property(view, "maximum")->valueVariant().toDouble(), 4321.0);
    // The type was changed after the dialog had opened. A dialog that applied the settings it had
    // opened with would have put the old type back.
    EXPECT_EQ(view->scopeType(), kScopeScrollFromRight) << "the dialog's apply kept the type the property set";
}

TEST(ScopePanel, AReplacedDefinitionGivesTheChannelsTheNewDefinitionsObjectsByName) {
    ScopeViewWorld w;
    ScopePanel* view = w.panel;
    std::vector<ScopeChannelInfo> channels(2);
    channels[0].parameter.set(w.world.rpm);
    channels[1].parameter.set(w.world.load);
    view->setChannels(channels);
    // A second world has the same names but objects of its own, so comparing pointers tells which
    // definition a channel now refers to.
    tables_test::ItemGridWorld other;
    w.world.ecu.setVyn(other.definition.get());
    const std::vector<ScopeChannelInfo>& now = view->scope()->channels();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0].object(), other.rpm) << "no channel keeps an object of the definition that went";
    EXPECT_EQ(now[1].object(), other.load);
    EXPECT_EQ(view->paramModel().entry(0)->parameter(), other.rpm);
    EXPECT_EQ(view->paramModel().entry(1)->parameter(), other.load);
    // Goes back before the test ends, because other is declared after w and is destroyed first;
    // the ECU would otherwise be left with a definition that is gone. It also shows the change
    // working the other way.
    w.world.ecu.setVyn(w.world.definition.get());
    EXPECT_EQ(view->scope()->channels()[0].object(), w.world.rpm);
}

// Scripts feed and clear the scope through "putData" and "clear"; another
// view's object is refused. The view's title is the drawing panel's label,
// its channels are what it reports to the page, and "Configure Scope..."
// names the program's configure shortcut.
TEST(ScopePanel, ScriptsFeedAndClearItAndTheTitleChannelsAndShortcutReachTheirUsers) {
    ScopeViewWorld w;
    ScopePanel* view = w.panel;
    view->setParameterObject(w.world.rpm);
    vorn::Scope& scope = *view->scope();
    {
        // The cast goes by way of Panel, so the GuardedObject given to the script is the one
        // belonging to that base.
        vorn::testing_support::ScriptedView js(view, static_cast<vorn::GuardedObject*>(static_cast<vorn::gui::wx::Panel*>(view)),
                                            "scope");
        const uint64_t step = scope.bucketInterval();
        // The script makes the same 20 times as a native fill would, with step written in as a
        // number; its last expression, 'fed', is the result checked.
        const std::string fill = "for (var i = 0; i < 20; ++i) scope.putData(0, 5000000 + i * " + std::to_string(step) +
                                 ", i); 'fed'";
        EXPECT_EQ(js.text(fill.c_str()), "fed");
        EXPECT_TRUE(anySample(scope));
        // The result is the text of the exception; 'no' would come back if the call with two
        // arguments instead of three had not thrown.
        EXPECT_EQ(js.text("try { scope.putData(0, 1); 'no' } catch (e) { String(e) }"), "Invalid number of arguments");
        EXPECT_EQ(js.text("scope.clear(); 'cleared'"), "cleared");
        EXPECT_FALSE(anySample(scope));
        // Runs the view's own function with a plain object as its this.
        EXPECT_EQ(js.text("try { scope.clear.call({}); 'no' } catch (e) { String(e) }"), "Invalid view object");
    }

    view->setTitle(String("Engine sweep"));
    EXPECT_EQ(String(scope.GetLabel()), String("Engine sweep"));

    // The list becomes rpm, load and a blank channel; three channels give two reported objects, in
    // the order of the channels.
    std::vector<ScopeChannelInfo> two = scope.channels();
    two.push_back(ScopeChannelInfo());
    two.back().parameter = vorn::ScopePanel::ParameterId(w.world.load);
    two.push_back(ScopeChannelInfo());  // no parameter: nothing to report
    view->setChannels(two);
    std::vector<vorncom::MetaObject*> reported;
    view->collectLoggingObjects(reported);
    EXPECT_EQ(reported, (std::vector<vorncom::MetaObject*>{w.world.rpm, w.world.load}));

    // Builds a new menu on every call, so a shortcut source set between two calls shows in the
    // second. If the entry is missing the result is an empty string, which matches neither
    // expected label.
    const auto configureLabel = [&] {
        vorn::gui::wx::MenuPopup menu;
        view->addContextMenuItems(menu, vorn::MenuStyleOwn, nullptr);
        for (size_t i = 0; i < menu.GetMenuItemCount(); ++i) {
            const std::string label(menu.FindItemByPosition(i)->GetItemLabel().utf8_str());
            // rfind with position 0 tests for a beginning only, so a label with "\tCtrl+K" behind
            // the text is found and returned whole.
            if (label.rfind("Configure Scope...", 0) == 0) return label;
        }
        return std::string();
    };
    EXPECT_EQ(configureLabel(), "Configure Scope...") << "no shortcut assigned";
    vorn::setViewConfigureShortcutSource([] { return String("\tCtrl+K"); });
    EXPECT_EQ(configureLabel(), "Configure Scope...\tCtrl+K");
    // The source is set through a free function and not on the view, so it would outlast this test
    // and give later menus the shortcut.
    vorn::setViewConfigureShortcutSource({});
}
