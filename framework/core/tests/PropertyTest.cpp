#include "framework/core/ArchiveXml.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/Property.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/RealPropertyEditorTarget.h"
#include "framework/core/ValueProperty.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

namespace vorn {
namespace {

String S(const wchar_t* text) { return String(text); }

std::shared_ptr<PropertyDescription> describe(const wchar_t* name) {
    return makePropertyDescription(S(name), S(L"Label"), S(L"Help"));
}

struct RecordingListener : PropertyListener {
    std::function<void(Property*)> onChange;
    int calls = 0;
    void propertyChanged(Property* property) override {
        ++calls;
        if (onChange) onChange(property);
    }
};

// Records the editor requests instead of creating windows.
struct FakeEditorHost : gui::wx::PropertyEditorHost {
    std::vector<PropertyEditorRequest> requests;
    std::vector<String> errors;
    wxWindow* createEditor(const PropertyEditorRequest& request) override {
        requests.push_back(request);
        return nullptr;
    }
    void destroyLater(wxWindow*) override {}
    bool showError(const String& text) override {
        errors.push_back(text);
        return true;
    }
};

struct HostScope {
    FakeEditorHost host;
    HostScope() { gui::wx::setPropertyEditorHost(&host); }
    ~HostScope() { gui::wx::setPropertyEditorHost(nullptr); }
};

using RealField = PropertyBase2<IntToType<1>, const double&, RealPropertyPolicy>;

TEST(PropertyTest, ListenersMayRemoveListenersWhileNotified) {
    double value = 1.0;
    RCPtr<Property> property = PropertyFactory::createField(value, describe(L"x"), RealPropertyPolicy(0.0, 2));
    RecordingListener first;
    RecordingListener second;
    RecordingListener third;
    RecordingListener late;
    first.onChange = [&](Property* p) {
        p->removeListener(&first);
        p->removeListener(&third);
        p->addListener(&late);
    };
    int nestedSecond = 0;
    second.onChange = [&](Property* p) {
        if (nestedSecond++ == 0) p->notifyListeners();  // reaches everybody, cleans up nothing
    };
    property->addListener(&first);
    property->addListener(&second);
    property->addListener(&third);
    property->addListener(&second);  // present already

    property->notifyListeners();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 2);
    EXPECT_EQ(third.calls, 0);
    EXPECT_EQ(late.calls, 2);  // added during the walk, reached by the outer and the nested walk
    EXPECT_EQ(property->listenerSlots(), 2u);  // the emptied entries are gone
    EXPECT_FALSE(property->hasListener(&first));

    property->setVisible(false);
    EXPECT_FALSE(property->isVisible());
    EXPECT_EQ(late.calls, 3);
}

TEST(PropertyTest, AListenerMayReleaseTheProperty) {
    double value = 1.0;
    RCPtr<Property> property = PropertyFactory::createField(value, describe(L"x"), RealPropertyPolicy(0.0, 2));
    GuardedPtr<Property> watch(property.get());
    RecordingListener releaser;
    RecordingListener after;
    releaser.onChange = [&](Property*) { property.reset(); };
    property->addListener(&releaser);
    property->addListener(&after);
    Property* raw = property.get();
    raw->notifyListeners();
    EXPECT_FALSE(watch);
    EXPECT_EQ(after.calls, 0);
}

TEST(PropertyTest, RealPolicyFormatsAndParsesItsText) {
    struct Case {
        int maxDecimals;
        int minDecimals;
        double value;
        const wchar_t* text;
    } cases[] = {
        {2, -1, 1.5, L"1.5"},          {2, -1, 2.0, L"2"},       {2, 2, 1.5, L"1.50"},
        {2, 2, 1.25, L"1.25"},         {-1, -1, 1.0 / 3.0, L"0.333333"}, {3, -1, -0.1006, L"-0.101"},
        {-1, 1, 7.0, L"7.0"},          {0, -1, 12.6, L"13"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " max " << c.maxDecimals << " min " << c.minDecimals);
        RealPropertyPolicy policy(0.0, 2);
        policy.maxDecimals = c.maxDecimals;
        policy.minDecimals = c.minDecimals;
        EXPECT_EQ(policy.toText(c.value), S(c.text));
    }
    RealPropertyPolicy rounding(0.0, 2);
    rounding.maxDecimals = 2;
    double out = 0.0;
    ASSERT_TRUE(rounding.parseText(S(L"2.125"), out));
    EXPECT_DOUBLE_EQ(out, 2.13);
    ASSERT_TRUE(rounding.parseText(S(L"-2.125"), out));
    EXPECT_DOUBLE_EQ(out, -2.13);
    out = 9.0;
    EXPECT_FALSE(rounding.parseText(S(L"abc"), out));
    EXPECT_FALSE(rounding.parseText(String(), out));
    EXPECT_EQ(out, 9.0);
}

TEST(PropertyTest, RealPropertyStoresOnlyChangesAndKeepsEmptyAsNaN) {
    double value = 1.0;
    RealPropertyPolicy policy(1.0, 2);
    policy.allowEmpty = true;
    RCPtr<Property> property = PropertyFactory::createField(value, describe(L"x"), policy);
    auto* real = dynamic_cast<RealField*>(property.get());
    ASSERT_NE(real, nullptr);
    std::vector<double> emitted;
    real->valueChanged.connect([&emitted](const double& v) { emitted.push_back(v); });

    EXPECT_TRUE(property->isDefault());
    property->setValue(S(L"1"));
    EXPECT_TRUE(emitted.empty());
    property->setValue(S(L"not a number"));
    EXPECT_TRUE(emitted.empty());
    EXPECT_EQ(value, 1.0);

    property->setValue(String());
    EXPECT_TRUE(std::isnan(value));
    EXPECT_EQ(property->valueText(), String());
    EXPECT_EQ(emitted.size(), 1u);
    property->setValue(String());  // NaN again: no change
    EXPECT_EQ(emitted.size(), 1u);
    EXPECT_FALSE(property->isDefault());

    property->setValueVariant(Variant(2.5));
    EXPECT_EQ(value, 2.5);
    EXPECT_EQ(property->valueText(), S(L"2.5"));
    EXPECT_EQ(property->valueVariant().toDouble(), 2.5);
}

TEST(PropertyTest, ASetterThatThrowsIsReportedAndTheKeptValueAnnounced) {
    HostScope scope;
    double stored = 1.0;
    auto accessor = makePropertyAccessor([&stored] { return stored; },
                                         [&stored](double v) {
                                             if (v < 0) throw std::runtime_error("negative values are refused");
                                             stored = v;
                                         });
    auto* property = new Property2<decltype(accessor), RealPropertyPolicy>(describe(L"gain"), RealPropertyPolicy(1.0, 2),
                                                                           accessor);
    RCPtr<Property> holder(property);
    std::vector<double> emitted;
    property->valueChanged.connect([&emitted](double v) { emitted.push_back(v); });

    EXPECT_NO_THROW(property->setValue(S(L"-3")));
    EXPECT_EQ(stored, 1.0);
    EXPECT_EQ(emitted, std::vector<double>{1.0});
    EXPECT_EQ(scope.host.errors, std::vector<String>{S(L"negative values are refused")});

    property->setTypedValue(4.0);
    EXPECT_EQ(stored, 4.0);
    EXPECT_EQ(emitted, (std::vector<double>{1.0, 4.0}));

    property->expire();
    property->setTypedValue(5.0);
    EXPECT_EQ(stored, 4.0);
    EXPECT_THROW(property->value(), ObjectExpiredException);
}

TEST(PropertyTest, MultiPropertiesCombineOnlyTheSameKind) {
    HostScope scope;
    double a = 1.0;
    double b = 2.0;
    double c = 1.0;
    int other = 0;
    RCPtr<Property> pa = PropertyFactory::createField(a, describe(L"v"), RealPropertyPolicy(0.0, 2));
    RCPtr<Property> pb = PropertyFactory::createField(b, describe(L"v"), RealPropertyPolicy(0.0, 2));
    RCPtr<Property> pc = PropertyFactory::createField(c, describe(L"v"), RealPropertyPolicy(0.0, 2));
    RCPtr<Property> pInt = PropertyFactory::createField(other, describe(L"v"), IntPolicy());

    Property* mixed[] = {pa.get(), pInt.get()};
    EXPECT_FALSE(pa->createMulti(mixed, 2));
    EXPECT_FALSE(pa->hasSameValue(*pInt));
    EXPECT_TRUE(pa->hasSameValue(*pc));

    Property* same[] = {pa.get(), pb.get(), pc.get()};
    RCPtr<Property> multi = pa->createMulti(same, 3);
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->isMulti());
    EXPECT_FALSE(multi->hasUniformValue());
    multi->createEditor(nullptr, nullptr);
    ASSERT_EQ(scope.host.requests.size(), 1u);
    EXPECT_FALSE(scope.host.requests[0].showValue);
    EXPECT_EQ(scope.host.requests[0].kind, PropertyEditorKind::Real);

    pc->expire();
    multi->setValue(S(L"1"));  // the first member's value, still stored into the others
    EXPECT_EQ(b, 1.0);
    multi->setValue(S(L"7"));
    EXPECT_EQ(a, 7.0);
    EXPECT_EQ(b, 7.0);
    EXPECT_EQ(c, 1.0);

    pb->setEnabled(false);
    EXPECT_FALSE(multi->isEnabled());

    auto shared = describe(L"v");
    shared->noMultiEdit = true;
    RCPtr<Property> lone = PropertyFactory::createField(a, shared, RealPropertyPolicy(0.0, 2));
    Property* single[] = {lone.get()};
    EXPECT_FALSE(lone->createMulti(single, 1));
}

using IntValue = ValueProperty<int, int, PropertyPolicyWithDefault<int, IntPolicy>>;

TEST(PropertyTest, SlavesInheritFromTheirMasterUntilGivenAValue) {
    RCPtr<IntValue> top(new IntValue(S(L"top"), S(L"Top"), String(), {}, 1));
    RCPtr<IntValue> middle(new IntValue(S(L"middle"), S(L"Middle"), String(), {}, 2));
    RCPtr<IntValue> bottom(new IntValue(S(L"bottom"), S(L"Bottom"), String(), {}, 3));
    EXPECT_EQ(top->helpText(), S(L"Top"));
    middle->setMaster(top.get());
    bottom->setMaster(middle.get());
    EXPECT_TRUE(bottom->isInherited());
    EXPECT_EQ(bottom->value(), 1);

    std::vector<int> seen;
    bottom->valueChanged.connect([&seen](const int& v) { seen.push_back(v); });
    top->setOwnValue(5);
    EXPECT_EQ(seen, std::vector<int>{5});  // cascaded through middle

    bottom->setInherited(false);
    EXPECT_EQ(bottom->value(), 3);
    EXPECT_EQ(seen, (std::vector<int>{5, 3}));
    top->setOwnValue(6);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(bottom->resetToDefault());
    EXPECT_EQ(bottom->value(), 6);

    middle->setMaster(nullptr);
    EXPECT_FALSE(middle->hasMaster());
    EXPECT_TRUE(top->slaves().empty());
    top->setOwnValue(8);
    EXPECT_EQ(bottom->value(), 2);

    // A master that goes away leaves no dangling pointer behind.
    RCPtr<IntValue> orphan(new IntValue(S(L"o"), S(L"O"), String(), {}, 4));
    {
        RCPtr<IntValue> master(new IntValue(S(L"m"), S(L"M"), String(), {}, 9));
        orphan->setMaster(master.get());
        EXPECT_EQ(orphan->value(), 9);
    }
    EXPECT_FALSE(orphan->hasMaster());
    EXPECT_EQ(orphan->value(), 4);
}

TEST(PropertyTest, ArchivedValueDecidesWhetherASlaveInherits) {
    RCPtr<IntValue> master(new IntValue(S(L"m"), S(L"M"), String(), {}, 9));
    RCPtr<IntValue> slave(new IntValue(S(L"count"), S(L"Count"), String(), {}, 4));
    slave->setMaster(master.get());

    ArchiveXml withValue(Archive::Load);
    withValue.fromString(S(L"<count value=\"12\"/>"));
    {
        ArchiveElement element(withValue, L"count");
        slave->serialize(withValue);
    }
    EXPECT_FALSE(slave->isInherited());
    EXPECT_EQ(slave->value(), 12);

    ArchiveXml without(Archive::Load);
    without.fromString(S(L"<count/>"));
    {
        ArchiveElement element(without, L"count");
        slave->serialize(without);
    }
    EXPECT_TRUE(slave->isInherited());
    EXPECT_EQ(slave->value(), 9);
}

TEST(PropertyTest, EnabledFollowsThePredicateWithoutNotifying) {
    double value = 0;
    RCPtr<Property> property = PropertyFactory::createField(value, describe(L"x"), RealPropertyPolicy(0.0, 2));
    RecordingListener listener;
    property->addListener(&listener);
    EXPECT_FALSE(property->updateEnabled());
    bool on = false;
    property->enabledPredicate = [&on] { return on; };
    EXPECT_TRUE(property->updateEnabled());
    EXPECT_FALSE(property->isEnabled());
    EXPECT_FALSE(property->updateEnabled());
    on = true;
    EXPECT_TRUE(property->updateEnabled());
    EXPECT_TRUE(property->isEnabled());
    EXPECT_EQ(listener.calls, 0);
}

TEST(PropertyTest, PoliciesGiveTheirTextsAndEditors) {
    HostScope scope;
    YesNoDefault choice = YesNoDefaultYes;
    RCPtr<Property> tri = PropertyFactory::createField(choice, describe(L"mode"), EnumPolicy<YesNoDefault>());
    EXPECT_EQ(tri->valueText(), S(L"Yes"));
    tri->setValue(S(L"unknown"));
    EXPECT_EQ(choice, YesNoDefaultDefault);
    tri->setValue(S(L"No"));
    EXPECT_EQ(choice, YesNoDefaultNo);
    tri->createEditor(nullptr, nullptr);
    ASSERT_EQ(scope.host.requests.size(), 1u);
    const auto& choices = scope.host.requests[0].choices;
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[0], (std::pair<String, int64_t>(S(L"Default"), 2)));
    EXPECT_EQ(choices[1], (std::pair<String, int64_t>(S(L"No"), 0)));
    EXPECT_EQ(choices[2], (std::pair<String, int64_t>(S(L"Yes"), 1)));

    bool flag = false;
    RCPtr<Property> yesNo = PropertyFactory::createField(flag, describe(L"on"), YesNoPolicy());
    EXPECT_EQ(yesNo->valueText(), S(L"No"));
    yesNo->setValue(S(L"Yes"));
    EXPECT_TRUE(flag);
    RCPtr<Property> check = PropertyFactory::createField(flag, describe(L"on"), BoolPropertyPolicy());
    EXPECT_EQ(check->valueText(), S(L"1"));

    String folder;
    RCPtr<Property> dir =
        PropertyFactory::createField(folder, describe(L"dir"), DirPolicy(S(L"Pick"), S(L"/tmp")));
    PropertyEditorOptions options;
    options.inCell = false;
    dir->createEditorEx(options);
    ASSERT_EQ(scope.host.requests.size(), 2u);
    EXPECT_EQ(scope.host.requests[1].kind, PropertyEditorKind::Folder);
    EXPECT_EQ(scope.host.requests[1].style, kPropertyEditorBorderTheme);
    EXPECT_EQ(scope.host.requests[1].title, S(L"Pick"));

    double position = 5.0;
    RealPropertyPolicy knob(0.0, 2);
    knob.minimum = 0.0;
    knob.range = 10.0;
    RCPtr<Property> knobbed = PropertyFactory::createField(position, describe(L"knob"), knob);
    knobbed->createEditorEx(PropertyEditorOptions{nullptr, nullptr, true});
    EXPECT_EQ(scope.host.requests[2].kind, PropertyEditorKind::SpinKnob);
    EXPECT_EQ(scope.host.requests[2].style, kPropertyEditorBorderNone);
}

TEST(PropertyTest, IntegerTextsFollowTheDisplayBaseBothWays) {
    struct Case {
        unsigned value;
        int base;
        const wchar_t* text;
    };
    const Case cases[] = {
        {5, 16, L"0x0005"},
        {5, 2, L"0b0000000000000101"},
        {0, 16, L"0x0000"},
        {65535, 16, L"0xFFFF"},
        {65535, 2, L"0b1111111111111111"},
        {0x12345, 16, L"0x12345"},  // wider than the fill: no digit lost
        {8, 8, L"10"},
        {35, 36, L"35"},  // no digits for it: decimal
        {1234, 10, L"1234"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " base " << c.base);
        UnsignedIntPolicy policy;
        policy.displayBase = c.base;
        EXPECT_EQ(policy.toText(c.value), S(c.text));
        unsigned back = 77;
        ASSERT_TRUE(policy.parseText(S(c.text), back));
        EXPECT_EQ(back, c.value);
    }

    // Plain digits are read in the display base, a marker wins over it, and
    // text that is no number keeps the value.
    HostScope scope;
    unsigned stored = 1;
    UnsignedIntPolicy hex;
    hex.displayBase = 16;
    RCPtr<Property> field = PropertyFactory::createField(stored, describe(L"limit"), hex);
    field->setValue(S(L"1F"));
    EXPECT_EQ(stored, 0x1Fu);
    field->setValue(S(L" 0b101"));
    EXPECT_EQ(stored, 5u);
    field->setValue(S(L"0x"));
    EXPECT_EQ(stored, 5u);
    field->setValue(S(L"zz"));
    EXPECT_EQ(stored, 5u);
    EXPECT_EQ(field->valueText(), S(L"0x0005"));
    field->createEditor(nullptr, nullptr);
    ASSERT_EQ(scope.host.requests.size(), 1u);
    EXPECT_EQ(scope.host.requests[0].kind, PropertyEditorKind::IntegerSpin);
    EXPECT_EQ(scope.host.requests[0].base, 16);

    // Signed values in the marked forms show their bit pattern; decimal keeps the sign.
    SignedIntPolicy sint;
    EXPECT_EQ(sint.toText(-12), S(L"-12"));
    sint.displayBase = 16;
    EXPECT_EQ(sint.toText(-1), S(L"0xFFFFFFFF"));
    sint.displayBase = 8;
    EXPECT_EQ(sint.toText(-8), S(L"-10"));
    int parsed = 0;
    EXPECT_TRUE(sint.parseText(S(L"-10"), parsed));
    EXPECT_EQ(parsed, -8);
}

TEST(PropertyTest, SpinKnobTargetClampsRoundsAndSteps) {
    double value = 5.0;
    RCPtr<Property> property = PropertyFactory::createField(value, describe(L"x"), RealPropertyPolicy(0.0, 2));
    auto* real = dynamic_cast<RealField*>(property.get());
    ASSERT_NE(real, nullptr);
    RealPropertyEditorTarget<RealField> target(real, 0.0, 10.0, 1);
    EXPECT_DOUBLE_EQ(target.position(), 0.5);
    target.setPosition(0.123);
    EXPECT_DOUBLE_EQ(value, 1.2);
    EXPECT_DOUBLE_EQ(target.position(), 0.123);  // the cached position still maps to the value
    target.setValue(42.0);
    EXPECT_DOUBLE_EQ(value, 10.0);
    target.step(-1);  // a range of 10 steps by 1/10
    EXPECT_DOUBLE_EQ(value, 9.0);
    property.reset();
    target.setValue(3.0);
    EXPECT_EQ(target.value(), 0.0);
    EXPECT_EQ(target.text(), String());

    double other = 1.0;
    RCPtr<Property> flat = PropertyFactory::createField(other, describe(L"y"), RealPropertyPolicy(0.0, 2));
    RealPropertyEditorTarget<RealField> empty(dynamic_cast<RealField*>(flat.get()), 0.0, 0.0, -1);
    empty.step(3);  // no range: nothing to step over, and no endless scaling
    EXPECT_EQ(other, 1.0);
    EXPECT_EQ(empty.position(), 0.0);
}

}  // namespace
}  // namespace vorn
