// Channel-name properties over the log-map builder's options, edited with
// their channel picker in a window on the X server.
#include "logdata/config/gui/ChannelNameProperty.h"

#include "ecu/session/LogMapBuilderOptions.h"
#include "framework/core/Property.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/FocusSupport.h"
#include "logdata/config/gui/ChannelPicker.h"
#include "logdata/config/gui/LogMapBuilderProperties.h"
#include "logdata/config/gui/tests/ContextLogFixture.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace yev {
namespace {

using namespace std::chrono_literals;
using vorn::testing_support::focusAndWait;
using vorn::testing_support::runLoopUntil;

// The pickers are children of the frame, so they live until TearDown, after the test body's own
// properties and options are gone.
struct ChannelNamePropertyTest : ::testing::Test {
    guitest::ContextLog log{{{"Engine Spd", {0, 1}}, {"Lambda", {0, 1}}, {"Lateral g", {0, 1}}}};
    wxFrame* frame = nullptr;

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "property", wxPoint(60, 60), wxSize(360, 80));
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        // Destroy only schedules a top-level window for deletion. Running the loop until the list
        // is empty keeps the frame from leaking into the next test.
        runLoopUntil([] { return wxTopLevelWindows.empty(); }, 2s);
    }
    // The property writes straight into the string it is given, so that string has to outlive it;
    // the tests declare their options before the property for this reason.
    vorn::RCPtr<vorn::Property> fieldOf(vorn::String& field) {
        return vorn::PropertyFactory::createField(
            field, vorn::makePropertyDescription(vorn::String("xChannel"), vorn::String("X Channel"), vorn::String()),
            ChannelPropertyPolicy(log.context.get(), 1));
    }
};

TEST_F(ChannelNamePropertyTest, TypingInThePickerWritesTheRecordAndThePickerFollowsTheProperty) {
    LogMapBuilderOptions options;
    options.xChannel = "Lambda";
    vorn::RCPtr<vorn::Property> property = fieldOf(options.xChannel);
    auto* typed = dynamic_cast<ChannelNameProperty*>(property.get());
    ASSERT_NE(typed, nullptr);
    std::vector<vorn::String> signalled;
    // Counts the notifications that reach a plain PropertyListener, next to the typed signal that
    // carries the new name. A change has to arrive by both routes.
    int generic = 0;
    typed->valueChanged.connect([&](vorn::String name) { signalled.push_back(name); });
    struct Listener : vorn::PropertyListener {
        int* count;
        explicit Listener(int* c) : count(c) {}
        void propertyChanged(vorn::Property*) override { ++*count; }
    } listener(&generic);
    property->addListener(&listener);

    auto* picker = dynamic_cast<ChannelPicker*>(property->createEditor(nullptr, frame));
    ASSERT_NE(picker, nullptr);
    picker->SetSize(8, 8, 340, 30);
    EXPECT_EQ(picker->channel(), "Lambda");
    EXPECT_EQ(picker->edit()->GetValue(), "Lambda");
    EXPECT_EQ(picker->logContext(), log.context.get());

    ASSERT_TRUE(runLoopUntil([&] { return picker->IsShownOnScreen(); }));
    // Simulated keys go to whichever window has the focus, so typing must wait until the edit
    // really has it.
    ASSERT_TRUE(focusAndWait(picker->edit()));
    // With the old name selected, the typed letters replace "Lambda" instead of being added to it.
    picker->edit()->SelectAll();
    wxUIActionSimulator sim;
    sim.Text("Engi");
    // Return may be sent only once the list is up and all four letters have arrived; earlier it
    // would not pick the completion of "Engi".
    ASSERT_TRUE(runLoopUntil([&] { return picker->completion()->isShown() && picker->edit()->GetValue() == "Engi"; }, 30s));
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(runLoopUntil([&] { return options.xChannel == "Engine Spd"; }, 30s));
    // One entry for the whole edit: the four letters typed on the way signalled nothing, only the
    // accepted name did.
    EXPECT_EQ(signalled, std::vector<vorn::String>{vorn::String("Engine Spd")});
    EXPECT_EQ(generic, 1);

    // The same name again: nothing. A new value reaches the picker.
    property->setValue(vorn::String("Engine Spd"));
    EXPECT_EQ(signalled.size(), 1u);
    // The variant route has to end in the same place as setValue: record, picker and listener all
    // follow, which brings the generic count to 2.
    property->setValueVariant(vorn::Variant(vorn::String("Lateral g")));
    EXPECT_EQ(options.xChannel, "Lateral g");
    EXPECT_EQ(picker->channel(), "Lateral g");
    EXPECT_EQ(picker->edit()->GetValue(), "Lateral g");
    EXPECT_EQ(property->valueVariant().toString(), "Lateral g");
    EXPECT_EQ(generic, 2);

    // Equality is by name.
    vorn::String other("Lateral g");
    EXPECT_TRUE(property->hasSameValue(*fieldOf(other)));
    other = "Lambda";
    EXPECT_FALSE(property->hasSameValue(*fieldOf(other)));

    // An expired property refuses reads and ignores writes.
    property->expire();
    property->setValue(vorn::String("Lambda"));
    EXPECT_EQ(options.xChannel, "Lateral g");
    EXPECT_THROW(typed->value(), vorn::ObjectExpiredException);
    // The listener is declared after the property and so destroyed before it; it has to be taken
    // off while it still exists.
    property->removeListener(&listener);
}

// Two records with different names are edited through one combined property. The picker shows a
// hint in place of a name, and a single choice has to land in both.
TEST_F(ChannelNamePropertyTest, ThePickerOfAMultiSelectionWritesEveryRecord) {
    LogMapBuilderOptions a, b;
    a.yChannel = "Lambda";
    b.yChannel = "Lateral g";
    vorn::RCPtr<vorn::Property> pa = fieldOf(a.yChannel);
    vorn::RCPtr<vorn::Property> pb = fieldOf(b.yChannel);
    vorn::Property* both[] = {pa.get(), pb.get()};
    vorn::RCPtr<vorn::Property> multi = pa->createMulti(both, 2);
    ASSERT_TRUE(multi);
    // "Lambda" and "Lateral g" differ, so there is no common value to show yet.
    EXPECT_FALSE(multi->hasUniformValue());

    auto* picker = dynamic_cast<ChannelPicker*>(multi->createEditor(nullptr, frame));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->edit()->GetHint(), "{Multiple}");
    // Sets the channel directly, without keys or focus, since only the way from the picker to the
    // records matters here.
    picker->setChannel(vorn::String("Engine Spd"));
    EXPECT_EQ(a.yChannel, "Engine Spd");
    EXPECT_EQ(b.yChannel, "Engine Spd");
    EXPECT_TRUE(multi->hasUniformValue());

    // A property of another kind makes no multi-property.
    double gain = 0;
    vorn::RCPtr<vorn::Property> real = vorn::PropertyFactory::createField(
        gain, vorn::makePropertyDescription(vorn::String("g"), vorn::String("g"), vorn::String()),
        vorn::RealPropertyPolicy(0.0, 2));
    vorn::Property* mixed[] = {pa.get(), real.get()};
    // The channel property comes first and creates the group, yet one real-number member is enough
    // for it to return null.
    EXPECT_FALSE(pa->createMulti(mixed, 2));
}

// Goes through the model built for the options: first the shape of its tree, then channel rows
// found by path and by position, and last how numbers are converted on the way into the record.
TEST_F(ChannelNamePropertyTest, TheBuilderOptionsListTheirPropertiesAndEditTheirChannelsWithThePicker) {
    LogMapBuilderOptions options;
    std::unique_ptr<vorn::PropertyModel> model = makeLogMapBuilderProperties(options, log.context.get());
    std::vector<std::string> labels;
    std::vector<int> children;
    const vorn::PropertyNode& root = model->rootNode();
    // Labels and child counts are gathered in one pass, so the same index in both lists means the
    // same group.
    for (const auto& node : root.children) {
        labels.push_back(vorn::toUtf8(node->property->label()));
        children.push_back(int(node->children.size()));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Channels", "Options", "Filter 1", "Filter 2", "Filter 3", "Filter 4"}));
    EXPECT_EQ(children, (std::vector<int>{3, 4, 4, 4, 4, 4}));
    // The label ends in a no-break space, and the comparison is exact: an ordinary space, or none,
    // would fail.
    EXPECT_EQ(vorn::toUtf8(root.children[1]->children[1]->property->label()), "Minimum Value\u00A0");
    EXPECT_EQ(vorn::toUtf8(root.children[5]->children[3]->property->label()), "Hold [ms]");

    // Channel rows are channel-name properties with a picker over the context.
    vorn::Property* x = model->findProperty(vorn::String("yev/LogMapBuilderOptions/xChannel"));
    ASSERT_NE(dynamic_cast<ChannelNameProperty*>(x), nullptr);
    auto* picker = dynamic_cast<ChannelPicker*>(x->createEditor(nullptr, frame));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->logContext(), log.context.get());
    ASSERT_NE(picker->propertiesButton(), nullptr);
    picker->setChannel(vorn::String("Lambda"));
    EXPECT_EQ(options.xChannel, "Lambda");
    // Two groups stand before the filters, so index 5 is "Filter 4", which is filters[3] in the
    // record. A row bound to the wrong filter would show up here.
    vorn::Property* lastFilter = root.children[5]->children[0]->property.get();
    ASSERT_NE(dynamic_cast<ChannelNameProperty*>(lastFilter), nullptr);
    lastFilter->setValue(vorn::String("Engine Spd"));
    EXPECT_EQ(options.filters[3].channel, "Engine Spd");

    // The window, whole milliseconds in the record, is a real number here.
    vorn::Property* window = model->findProperty(vorn::String("yev/LogMapBuilderOptions/windowSize"));
    ASSERT_NE(window, nullptr);
    // 12.6 is rounded to 13, not cut to 12, and reading it back gives 13.0, so the fraction is
    // lost once stored.
    window->setValueVariant(vorn::Variant(12.6));
    EXPECT_EQ(options.windowSize, 13);
    EXPECT_EQ(window->valueVariant().toDouble(), 13.0);
    // The first row under "Options" is the value latency, reached by position, so reordering that
    // group breaks this check.
    root.children[1]->children[0]->property->setValueVariant(vorn::Variant(40.0));
    EXPECT_EQ(options.valueLatency, 40.0);
}

}  // namespace
}  // namespace yev
