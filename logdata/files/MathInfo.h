#pragma once
// The maths catalogue of a log file, an open-files model, an STF file or a
// logger set-up: the functions expressions may call, the named constants,
// the channel definitions they may name and the units model. A catalogue is
// an immutable snapshot; its provider builds a new one on every change, so
// the compiler, the math channels and the editor share one without locks.
//
// The records live here, below the maths, because the log files are
// providers and the data sources hand catalogues on; the built-in functions
// themselves and the lookup are the maths' own.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/system/Uuid.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogChannelInfo.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn::units {
class UnitsModel;
}

namespace yev {

class MathVM;
class LogFile;
class LogDataSource;

// An operation of the maths machine: reads its operands from the block
// stack, leaves its result there; false stops the run.
using MathOperation = bool (*)(MathVM&);

// Requirement bits of a function: what a call needs of its log.
enum MathFunctionFlag : uint32_t {
    NeedsTimeBase = 1,       // reads sample times, indexes, counts or rates
    EvaluatesElsewhere = 2,  // evaluates its arguments at other samples
    UsesLaps = 4,
    UsesDistance = 8,
    NeedsFixedRate = 16,
};

// One callable function, built-in or user. Shared through constant
// pointers and never changed once handed out.
class MathFunction : public vorn::RCObject {
public:
    // A function without implementation (a user function); new identity.
    MathFunction(const vorn::String& name, const vorn::String& signature, int32_t argumentCount,
                 const vorn::String& help);
    // A built-in form; new identity.
    MathFunction(MathOperation operation, int32_t argumentCount, const vorn::String& name,
                 const vorn::String& signature, const vorn::String& help, uint32_t flags = 0);
    // Keeps the identity and shares the body.
    MathFunction(const MathFunction& other);
    MathFunction& operator=(const MathFunction&) = delete;

    MathOperation operation = nullptr;
    int32_t argumentCount = 0;  // -1: any number
    vorn::String name;
    vorn::Uuid identity;
    vorn::String signature;
    vorn::String help;
    uint32_t flags = 0;
    vorn::RCPtr<vorn::RCObject> body;  // a user function's compiled body
    uint8_t enabled = 1;               // lookups skip a function whose byte is 0
};
using MathFunctionPtr = vorn::RCPtr<const MathFunction>;

// A named constant: the machine's value kind (25 signed integer, 27 real)
// and its 8-byte payload.
struct MathConstant {
    vorn::String name;
    int32_t kind = 27;
    uint64_t bits = 0;
    vorn::String units;
};

// PI, PHI, E, true and false, in that order.
const std::vector<MathConstant>& builtinMathConstants();

// One column: role 5 the signature, role 6 the help text.
struct MathFunctionModelTraits : vorn::FieldTraits<MathFunctionModelTraits, MathFunctionPtr> {
    MathFunctionModelTraits();
    vorn::String getDisplayText(const MathFunctionPtr& f, int) const { return f ? f->signature : vorn::String(); }
};

template <class Row>
class TMathFunctionModel : public vorn::DequeModel<Row, MathFunctionModelTraits> {};

// The function list of a catalogue: refuses edits through the model.
class ConstMathFunctionModel : public TMathFunctionModel<MathFunctionPtr> {
public:
    ConstMathFunctionModel() = default;
    // The same records, shared.
    explicit ConstMathFunctionModel(const ConstMathFunctionModel& other);

    void addFunction(const MathFunctionPtr& function);
    bool setData(const vorn::ModelIndex&, int, const vorn::Variant&) override { return false; }
    // The first row from start whose signature or name contains text
    // (ignoring case); -1 when none.
    int findText(const vorn::String& text, int start = 0) const;
    // The first row in [firstRow, lastRow] whose text for the role (the
    // display role the signature, the tool-tip role the help) equals text
    // whole, ignoring case unless caseSensitive; -1 when none does.
    int findRow(const vorn::String& text, int role, int firstRow, int lastRow, bool caseSensitive) const;
    const MathFunctionPtr& at(int row) const { return items[static_cast<std::size_t>(row)]; }
};
using ConstMathFunctionModelPtr = vorn::RCPtr<ConstMathFunctionModel>;

// The model every catalogue starts from when its provider has none to copy:
// the maths installs its built-ins here before the first compile. An empty
// model until then.
ConstMathFunctionModelPtr baseMathFunctionModel();
void setBaseMathFunctionModel(const ConstMathFunctionModelPtr& model);

class MathInfo : public vorn::RCObject {
public:
    MathInfo() = default;
    ~MathInfo() override = default;

    void addBuiltinConstants();
    // The built-in constant of exactly that name; null when none.
    static const MathConstant* findBuiltinConstant(const vorn::String& name);
    // The catalogue's own constant of that name (the first); null when none.
    const MathConstant* findConstant(const vorn::String& name) const;

    std::vector<LogChannelInfoPtr> channels;
    std::vector<MathConstant> constants;
    ConstMathFunctionModelPtr functions;
    std::shared_ptr<const vorn::units::UnitsModel> units;
};
using MathInfoPtr = vorn::RCPtr<MathInfo>;
using ConstMathInfoPtr = vorn::RCPtr<const MathInfo>;

// Whoever hands out maths catalogues.
class MathInfoProvider {
public:
    virtual ~MathInfoProvider() = default;
    virtual MathInfoPtr getMathInfo() = 0;
    // The log files whose channels the provider's maths sees.
    virtual void collectFiles(std::vector<LogFile*>& files) = 0;
    // Raised when the catalogue changes.
    virtual vorn::Signal<>& mathsChangedSignal() = 0;
};

// How the data sources make and redefine math channels: the maths installs
// its channel kind here, since the formats that build channel sets sit
// beside the maths rather than above it. Without one, sources make none.
class MathChannelKinds {
public:
    virtual LogChannelPtr makeMathChannel(LogDataSource& source, const LogChannelInfoPtr& definition) = 0;
    // Gives a math channel a changed definition: whether that changed it.
    virtual bool redefine(LogChannel& channel, const LogChannelInfoPtr& definition) = 0;

protected:
    ~MathChannelKinds() = default;
};
void setMathChannelKinds(MathChannelKinds* kinds);
MathChannelKinds* mathChannelKinds();

}  // namespace yev
