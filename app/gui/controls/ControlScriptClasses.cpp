// The script classes of the label, dial, number edit and signal generator
// views: View's members (given by cachedClassTemplate) and each one's own.

#include "app/gui/controls/LabelView.h"
#include "app/gui/controls/NumberEditView.h"
#include "app/gui/controls/PotView.h"
#include "app/gui/controls/SignalGenView.h"
#include "app/gui/controls/ViewScriptAccessors.h"
#include "app/gui/scripting/EcuItemScriptClass.h"
#include "app/gui/scripting/ViewScriptMembers.h"
#include "ecu/definition/Table.h"
#include "framework/core/Exception.h"

#include <cstdint>

namespace jscript {
JSCRIPT_TYPE_NAME(vorn::LabelView, "class vorn::LabelView");
JSCRIPT_TYPE_NAME(vorn::PotView, "class vorn::PotView");
JSCRIPT_TYPE_NAME(vorn::NumberEditView, "class vorn::NumberEditView");
JSCRIPT_TYPE_NAME(vorn::SignalGenView, "class vorn::SignalGenView");
}  // namespace jscript

namespace vorn {

namespace {

using view_script::numberOf;
using view_script::textOf;

v8::Local<v8::Value> scriptNumber(v8::Isolate* isolate, double value) { return v8::Number::New(isolate, value); }

// ---- Label ----

v8::Local<v8::Value> readLabel(v8::Isolate* isolate, LabelView& view) { return jscript::toV8String(isolate, view.label()); }

void writeLabel(v8::Isolate* isolate, LabelView& view, v8::Local<v8::Value> value) {
    String text;
    // A value that textOf cannot turn into text leaves the label unchanged.
    if (textOf(isolate, value, text)) view.setLabel(text);
}

// ---- Dial ----

v8::Local<v8::Value> readDial(v8::Isolate* isolate, PotView& view) { return scriptNumber(isolate, view.value()); }

void writeDial(v8::Isolate* isolate, PotView& view, v8::Local<v8::Value> value) {
    double to = 0;
    // Writing the present value does nothing, so a script can repeat it without setting the dial
    // again. NaN differs from every number, itself included, and is therefore always passed on.
    if (numberOf(isolate, value, to) && to != view.value()) view.setValue(to);
}

// A view of another kind is refused with the view's own message.
void programDial(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    // The receiver is taken as the general AppView and narrowed afterwards, so a label passed as
    // the receiver gets as far as the check below and its message.
    jscript::callWithThis<AppView>(info, [&](AppView* view) {
        auto* dial = dynamic_cast<PotView*>(view);
        if (!dial) throw Exception(String("Invalid view object"));
        dial->program();
    });
}

// ---- NumberEdit ----

v8::Local<v8::Value> readEdit(v8::Isolate* isolate, NumberEditView& view) { return scriptNumber(isolate, view.value()); }

void writeEdit(v8::Isolate* isolate, NumberEditView& view, v8::Local<v8::Value> value) {
    double to = 0;
    // Unlike the dial, an equal value is not filtered out here: each successful write reaches
    // setValue.
    if (numberOf(isolate, value, to)) view.setValue(to);
}

// ---- SignalGenerator ----

v8::Local<v8::Value> readFrequency(v8::Isolate* isolate, SignalGenView& view) {
    return scriptNumber(isolate, view.frequency());
}

void writeFrequency(v8::Isolate* isolate, SignalGenView& view, v8::Local<v8::Value> value) {
    double to = 0;
    if (numberOf(isolate, value, to)) view.setFrequency(to);
}

v8::Local<v8::Value> readOutput(v8::Isolate* isolate, SignalGenView& view) {
    return v8::Boolean::New(isolate, view.isOutputEnabled());
}

void writeOutput(v8::Isolate* isolate, SignalGenView& view, v8::Local<v8::Value> value) {
    // This conversion cannot fail, as every script value counts as true or false: 0, NaN, null,
    // undefined and "" switch the output off, while any other text, even "false", switches it on.
    view.setOutputEnabled(value->BooleanValue(isolate));
}

v8::Local<v8::Value> readCells(v8::Isolate* isolate, SignalGenView& view) {
    return v8::Integer::NewFromUnsigned(isolate, uint32_t(view.numCells()));
}

void writeCells(v8::Isolate* isolate, SignalGenView& view, v8::Local<v8::Value> value) {
    uint32_t cells = 0;
    // The conversion drops fractions and wraps at 2^32, so 2.7 gives 2, NaN gives 0 and -1 gives
    // 4294967295. The last does not fit an int and is capped at INT32_MAX, where a plain cast
    // would make it negative. A conversion that throws leaves the count as it was.
    if (value->Uint32Value(isolate->GetCurrentContext()).To(&cells))
        view.setNumCells(cells > uint32_t(INT32_MAX) ? INT32_MAX : int(cells));
}

// The waveform's table object, made on the first read and then kept on the
// script object as a plain data property, so every read gives the same one.
void readWaveform(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    // The holder is used and not the receiver, because the accessor sits on the holder and is
    // replaced there by the finished object.
    auto* view = jscript::JSPrivateCast<SignalGenView>(isolate, info.Holder());
    if (!view) {
        info.GetReturnValue().SetNull();
        return;
    }
    vorncom::Table* table = view->waveformTable();
    jscript::JScriptContext* context = jscript::JScriptContext::of(info.Holder());
    // Returning without a value makes the script read undefined. The accessor stays in place, so a
    // later read tries again.
    if (!table || !context) return;
    v8::Local<v8::Object> object = jscript::newItemObject(*context, jscript::ScriptClass::EcuTable, table);
    if (object.IsEmpty()) return;
    // The object is returned only once it has been stored. Otherwise the script could hold one
    // table object while the next read makes another.
    if (!jscript::replaceWithData(info.Holder(), isolate->GetCurrentContext(), name, object)) return;
    info.GetReturnValue().Set(object);
}

// V8 takes plain function pointers, which cannot carry captured values, so the body and its
// minimum argument count are template arguments and each pair gives a callback of its own.
template <jscript::ScriptOperation Body, int Minimum>
void controlMember(const v8::FunctionCallbackInfo<v8::Value>& info) {
    jscript::QvJs_invoke(info, Body, Minimum);
}

}  // namespace

ScriptClassTemplatePtr LabelView::scriptTemplate(jscript::JScriptContext& context) {
    return view_script::viewClass(context, "Label",
                                  {{"text", &view_script::getter<LabelView, &readLabel>, &view_script::setter<LabelView, &writeLabel>}});
}

ScriptClassTemplatePtr PotView::scriptTemplate(jscript::JScriptContext& context) {
    // The dial is the one class here with a method besides its properties; "program" needs no
    // arguments, hence the minimum of 0.
    return view_script::viewClass(context, "Dial", {{"value", &view_script::getter<PotView, &readDial>, &view_script::setter<PotView, &writeDial>}},
                                  {{"program", &controlMember<&programDial, 0>}});
}

ScriptClassTemplatePtr NumberEditView::scriptTemplate(jscript::JScriptContext& context) {
    return view_script::viewClass(
        context, "NumberEdit", {{"value", &view_script::getter<NumberEditView, &readEdit>, &view_script::setter<NumberEditView, &writeEdit>}});
}

ScriptClassTemplatePtr SignalGenView::scriptTemplate(jscript::JScriptContext& context) {
    using G = SignalGenView;
    // "waveform" has no setter and names its callback directly: readWaveform needs the property
    // name and the holder to replace the accessor, which the typed getter wrapper does not pass to
    // its function.
    return view_script::viewClass(context, "SignalGenerator",
                                  {{"frequency", &view_script::getter<G, &readFrequency>, &view_script::setter<G, &writeFrequency>},
                                   {"isOutputEnabled", &view_script::getter<G, &readOutput>, &view_script::setter<G, &writeOutput>},
                                   {"numCells", &view_script::getter<G, &readCells>, &view_script::setter<G, &writeCells>},
                                   {"waveform", &readWaveform, nullptr}});
}

}  // namespace vorn
