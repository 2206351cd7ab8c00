/*
 * Turns the built-in descriptor table into function records, gathers copies of them in a
 * process-wide model, and resolves a call by its name and argument count. The records are built on
 * first use; createBuiltinFunctionModel() then fills the shared model once and installs it as the
 * base for catalogues. newBuiltinMathInfo() starts a catalogue from a copy of that model. A failed
 * lookup fills a small record that lookupFailureMessage() turns into text.
 */
#include "logdata/maths/MathCatalogue.h"

#include "framework/core/StaticRegistration.h"
#include "logdata/maths/MathBuiltins.h"
#include "logdata/maths/MathMessages.h"

#include <mutex>
#include <utility>

namespace yev {

namespace {

std::vector<MathFunctionPtr> buildBuiltinMathFunctions() {
    std::vector<MathFunctionPtr> out;
    const std::vector<BuiltinDescriptor>& table = builtinDescriptors();
    out.reserve(table.size());
    for (const BuiltinDescriptor& d : table)
        out.push_back(MathFunctionPtr(new MathFunction(d.operation, d.argumentCount, vorn::String(d.name),
                                                       vorn::String::FromUTF8(d.signature),
                                                       vorn::String::FromUTF8(d.help), d.flags)));
    return out;
}

// Function-local statics are constructed on first call, so the flag and the model slot can be used
// during static initialisation, whatever the order of the source files.
std::once_flag& modelOnce() {
    static std::once_flag once;
    return once;
}

ConstMathFunctionModelPtr& modelSlot() {
    static ConstMathFunctionModelPtr model;
    return model;
}

// Built-ins are in place before anything compiles.
CALVIX_REGISTER(createBuiltinFunctionModel());

}  // namespace

const std::vector<MathFunctionPtr>& builtinMathFunctions() {
    static const std::vector<MathFunctionPtr> functions = buildBuiltinMathFunctions();
    return functions;
}

std::size_t builtinMathFunctionCount() { return builtinMathFunctions().size(); }

const MathFunctionPtr& builtinMathFunctionAt(std::size_t index) { return builtinMathFunctions()[index]; }

void createBuiltinFunctionModel() {
    // A second caller waits here until the first has filled the slot, which is why
    // builtinFunctionModel() can read it without a lock. The functions are copied so that the
    // model does not share its records with builtinMathFunctions().
    std::call_once(modelOnce(), [] {
        ConstMathFunctionModelPtr model(new ConstMathFunctionModel());
        for (const MathFunctionPtr& f : builtinMathFunctions()) model->addFunction(MathFunctionPtr(new MathFunction(*f)));
        modelSlot() = model;
        setBaseMathFunctionModel(model);
    });
}

ConstMathFunctionModelPtr builtinFunctionModel() {
    createBuiltinFunctionModel();
    return modelSlot();
}

MathFunctionPtr findMathFunction(const ConstMathFunctionModel* model, const vorn::String& name, int32_t count,
                                 MathFunctionLookupFailure* failure) {
    // With no functions to search, the caller's failure record keeps the values it came with.
    if (!model || model->count() == 0) return MathFunctionPtr();
    bool named = false;
    int32_t smallest = 0, largest = 0;
    MathFunctionPtr variadic;
    for (const MathFunctionPtr& f : model->items) {
        if (!f || !f->enabled || f->name != name) continue;
        if (f->argumentCount == count) return f;
        // The first match seeds both bounds. Starting from 0 would report forms of 1 and 3
        // arguments as "between 0 and 3"; seeded, a call with 2 arguments gets 1 and 3.
        if (!named) smallest = largest = f->argumentCount;
        named = true;
        if (f->argumentCount < 0) variadic = f;
        if (f->argumentCount < smallest) smallest = f->argumentCount;
        if (f->argumentCount > largest) largest = f->argumentCount;
    }
    // A negative argument count marks a variable-list form. It is taken after the loop, so an
    // exact count wins even when it is listed later.
    if (named && smallest < 0 && variadic) return variadic;
    if (failure) {
        failure->undefined = !named;
        failure->smallest = named ? smallest : 0;
        failure->largest = named ? largest : 0;
    }
    return MathFunctionPtr();
}

vorn::String lookupFailureMessage(const vorn::String& name, const MathFunctionLookupFailure& failure) {
    using mathtext::decimal;
    using mathtext::fill;
    if (failure.undefined) return fill("Undefined function: '%0'.", name);
    if (failure.smallest == failure.largest)
        return fill("Invalid number of arguments for function: '%0'. %1 expected.", name, decimal(failure.smallest));
    vorn::String message = fill("Invalid number of arguments for function: '%0'. Between %1 and %2 arguments expected.",
                                name, decimal(failure.smallest));
    message.replaceAll("%2", decimal(failure.largest));
    return message;
}

MathInfoPtr newBuiltinMathInfo(std::shared_ptr<const vorn::units::UnitsModel> units,
                               std::vector<LogChannelInfoPtr> channels) {
    MathInfoPtr info(new MathInfo());
    info->addBuiltinConstants();
    // The catalogue gets a model object of its own, so functions added to it do not enter the
    // shared one.
    info->functions = ConstMathFunctionModelPtr(new ConstMathFunctionModel(*builtinFunctionModel()));
    info->units = std::move(units);
    info->channels = std::move(channels);
    return info;
}

}  // namespace yev
