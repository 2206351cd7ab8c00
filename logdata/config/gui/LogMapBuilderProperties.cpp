/*
 * Builds the editable property tree for one options record, binding each property straight to a
 * field so that the model holds no second copy. The local helpers do the repeated work: describe
 * joins a key to its help entry, category and real wrap that description in a property, and the
 * channelOf lambda does the same with the channel picker's policy. Each category is added first,
 * and the pointer it returns is the parent of the properties that follow.
 */
#include "logdata/config/gui/LogMapBuilderProperties.h"

#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/gui/shell/HelpIds.h"
#include "logdata/config/gui/ChannelNameProperty.h"

#include <cmath>
#include <string>

namespace yev {

namespace {

constexpr int kPickerFlags = 1;
const char* const kPrefix = "yev/LogMapBuilderOptions/";

// The label and tip of a key's help entry, else the given label.
std::shared_ptr<vorn::PropertyDescription> describe(const char* key, const wchar_t* label) {
    // The full id, such as "yev/LogMapBuilderOptions/xChannel", is both the help key and the
    // property's name. An entry with an empty title keeps the given label but still supplies its
    // tip; with no entry the tip stays empty.
    const std::string id = std::string(kPrefix) + key;
    vorn::String text(label), tip;
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(id)) {
        if (!record->title.empty()) text = record->title;
        tip = record->tip;
    }
    return vorn::makePropertyDescription(vorn::String::FromUTF8(id.c_str()), text, tip);
}

vorn::RCPtr<vorn::Property> category(const char* key, const wchar_t* label) {
    const std::shared_ptr<vorn::PropertyDescription> d = describe(key, label);
    return vorn::RCPtr<vorn::Property>(new vorn::PropertyCategory(d->name, d->label, d->help));
}

// Takes the field by reference because the property goes on reading and writing it after this
// call; a temporary or local must not be passed.
vorn::RCPtr<vorn::Property> real(double& field, const char* key, const wchar_t* label) {
    return vorn::PropertyFactory::createField(field, describe(key, label), vorn::RealPropertyPolicy(0.0, 2));
}

}  // namespace

std::unique_ptr<vorn::PropertyModel> makeLogMapBuilderProperties(LogMapBuilderOptions& options, LogContext* context) {
    auto model = std::make_unique<vorn::PropertyModel>();
    const ChannelPropertyPolicy channel(context, kPickerFlags);
    auto channelOf = [&](vorn::String& field, const char* key, const wchar_t* label) {
        return vorn::PropertyFactory::createField(field, describe(key, label), channel);
    };

    vorn::Property* channels = model->addCategory(category("channels", L"Channels"));
    model->addProperty(channelOf(options.xChannel, "xChannel", L"X Channel"), channels);
    model->addProperty(channelOf(options.yChannel, "yChannel", L"Y Channel"), channels);
    model->addProperty(channelOf(options.valueChannel, "valueChannel", L"Value Channel"), channels);

    vorn::Property* general = model->addCategory(category("options", L"Options"));
    model->addProperty(real(options.valueLatency, "valueLatency", L"Value Latency [ms]"), general);
    model->addProperty(real(options.valueMinimum, "valueMin", L"Minimum Value\u00A0"), general);
    model->addProperty(real(options.valueMaximum, "valueMax", L"Maximum Value"), general);
    // The window is whole milliseconds in the record, a real number here.
    int* window = &options.windowSize;
    // The accessors run long after this function has returned, so they capture the pointer by
    // value. Writing rounds to the nearest whole number, halves away from zero: 12.5 is stored as
    // 13 and reads back as 13.0.
    auto windowAccess = vorn::makePropertyAccessor([window] { return double(*window); },
                                                   [window](double v) { *window = int(std::lround(v)); });
    model->addProperty(vorn::RCPtr<vorn::Property>(new vorn::Property2<decltype(windowAccess), vorn::RealPropertyPolicy>(
                           describe("windowSize", L"Window Size [ms]"), vorn::RealPropertyPolicy(0.0, 2),
                           windowAccess)),
                       general);

    // The keys and labels count from 1 while the array counts from 0, so filters[0] appears as
    // "Filter 1" under the key "filter1".
    for (int i = 0; i < 4; ++i) {
        const std::string key = "filter" + std::to_string(i + 1);
        const std::wstring label = L"Filter " + std::to_wstring(i + 1);
        vorn::Property* filter = model->addCategory(category(key.c_str(), label.c_str()));
        LogMapBuilderFilter& f = options.filters[i];
        // These four keys are the same for each filter, so the filters share their help entries
        // and property names; the parent category is what tells them apart.
        model->addProperty(channelOf(f.channel, "filterChannel", L"Channel"), filter);
        model->addProperty(real(f.minimum, "filterMin", L"Min"), filter);
        model->addProperty(real(f.maximum, "filterMax", L"Max"), filter);
        model->addProperty(real(f.hold, "filterHold", L"Hold [ms]"), filter);
    }
    return model;
}

}  // namespace yev
