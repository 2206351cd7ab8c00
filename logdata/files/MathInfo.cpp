/*
 * Supplies the records a maths catalogue is built from and two process-wide slots. A provider
 * fills a MathInfo with constants, built-in ones included, and with a function model, which can
 * begin as the base model held here. Copied models share their function records by pointer. The
 * base model slot is guarded by a mutex because it is a counted pointer that may be created on
 * demand, while the channel kinds are a plain pointer held in an atomic.
 */
#include "logdata/files/MathInfo.h"

#include "framework/core/Model.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace yev {

namespace {

// Copies the bit pattern, since the payload field is an integer: a plain conversion would turn PI
// into 3.
uint64_t realBits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::mutex& baseModelLock() {
    static std::mutex lock;
    return lock;
}

ConstMathFunctionModelPtr& baseModelSlot() {
    static ConstMathFunctionModelPtr model;
    return model;
}

}  // namespace

MathFunction::MathFunction(const vorn::String& name_, const vorn::String& signature_, int32_t argumentCount_,
                           const vorn::String& help_)
    : argumentCount(argumentCount_), name(name_), identity(vorn::Uuid::Create), signature(signature_), help(help_) {}

MathFunction::MathFunction(MathOperation operation_, int32_t argumentCount_, const vorn::String& name_,
                           const vorn::String& signature_, const vorn::String& help_, uint32_t flags_)
    : operation(operation_),
      argumentCount(argumentCount_),
      name(name_),
      identity(vorn::Uuid::Create),
      signature(signature_),
      help(help_),
      flags(flags_) {}

// The base is default-constructed, so the copy starts with its own reference state. A field added
// to the class must be added here too, or copies lose it.
MathFunction::MathFunction(const MathFunction& other)
    : vorn::RCObject(),
      operation(other.operation),
      argumentCount(other.argumentCount),
      name(other.name),
      identity(other.identity),
      signature(other.signature),
      help(other.help),
      flags(other.flags),
      body(other.body),
      enabled(other.enabled) {}

const std::vector<MathConstant>& builtinMathConstants() {
    static const std::vector<MathConstant> constants = {
        {vorn::String("PI"), 27, realBits(3.141592653589793), vorn::String()},
        {vorn::String("PHI"), 27, realBits(1.618033988749895), vorn::String()},
        {vorn::String("E"), 27, realBits(2.718281828459045), vorn::String()},
        {vorn::String("true"), 25, 1, vorn::String()},
        {vorn::String("false"), 25, 0, vorn::String()},
    };
    return constants;
}

MathFunctionModelTraits::MathFunctionModelTraits() {
    auto& column = addColumn(vorn::String());
    column.displayTextFunction = [](const MathFunctionPtr& f) { return f ? f->signature : vorn::String(); };
    column.toolTipFunction = [](const MathFunctionPtr& f) { return f ? f->help : vorn::String(); };
}

// Only the rows are taken over; the base starts fresh.
ConstMathFunctionModel::ConstMathFunctionModel(const ConstMathFunctionModel& other)
    : TMathFunctionModel<MathFunctionPtr>() {
    items = other.items;
}

void ConstMathFunctionModel::addFunction(const MathFunctionPtr& function) { insert(count(), function); }

// A negative start counts as 0, and null rows are skipped. To continue a search, pass the row
// found plus 1.
int ConstMathFunctionModel::findText(const vorn::String& text, int start) const {
    const vorn::String wanted = vorn::toLower(text);
    for (int row = start < 0 ? 0 : start; row < count(); ++row) {
        const MathFunctionPtr& f = at(row);
        if (!f) continue;
        if (vorn::toLower(f->signature).Find(wanted) != wxNOT_FOUND || vorn::toLower(f->name).Find(wanted) != wxNOT_FOUND)
            return row;
    }
    return -1;
}

int ConstMathFunctionModel::findRow(const vorn::String& text, int role, int firstRow, int lastRow,
                                    bool caseSensitive) const {
    // With 5 rows, a range of -2 to 9 becomes 0 to 4. In an empty model the last row ends below 0,
    // so the loop never runs.
    if (firstRow < 0) firstRow = 0;
    if (lastRow >= count()) lastRow = count() - 1;
    for (int row = firstRow; row <= lastRow; ++row) {
        const vorn::String cell = this->text(index(row, 0, vorn::rootIndex()), role);
        if (caseSensitive ? cell == text : cell.CmpNoCase(text) == 0) return row;
    }
    return -1;
}

ConstMathFunctionModelPtr baseMathFunctionModel() {
    std::lock_guard<std::mutex> hold(baseModelLock());
    // Creation happens under the lock, so concurrent first callers receive the same model.
    ConstMathFunctionModelPtr& slot = baseModelSlot();
    if (!slot) slot = ConstMathFunctionModelPtr(new ConstMathFunctionModel());
    return slot;
}

void setBaseMathFunctionModel(const ConstMathFunctionModelPtr& model) {
    std::lock_guard<std::mutex> hold(baseModelLock());
    // Callers that already fetched the previous model keep it. Storing null makes the next request
    // create an empty one.
    baseModelSlot() = model;
}

void MathInfo::addBuiltinConstants() {
    const std::vector<MathConstant>& builtIn = builtinMathConstants();
    // Appends without looking for duplicates. Constants added earlier win in findConstant, which
    // returns the first match.
    constants.insert(constants.end(), builtIn.begin(), builtIn.end());
}

const MathConstant* MathInfo::findBuiltinConstant(const vorn::String& name) {
    for (const MathConstant& c : builtinMathConstants())
        if (c.name == name) return &c;
    return nullptr;
}

const MathConstant* MathInfo::findConstant(const vorn::String& name) const {
    for (const MathConstant& c : constants)
        if (c.name == name) return &c;
    return nullptr;
}

namespace {

std::atomic<MathChannelKinds*>& kindsSlot() {
    static std::atomic<MathChannelKinds*> kinds{nullptr};
    return kinds;
}

}  // namespace

// The slot does not own the object, which must outlive its use; null uninstalls it.
void setMathChannelKinds(MathChannelKinds* kinds) { kindsSlot().store(kinds); }

MathChannelKinds* mathChannelKinds() { return kindsSlot().load(); }

}  // namespace yev
