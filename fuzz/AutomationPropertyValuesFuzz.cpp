// Values a client gives SetProperty, from untrusted bytes: a JSON value in
// the wire form, made an automation value by the server's own argument
// reader (lists as arrays, lists of lists as tables, other JSON objects as
// options objects, {"$handle": 1} the options map the test holds), set on an
// options map late-bound (SetProperty by name, then a put of the property
// itself), read back by GetProperty and by the option readers that members
// read their options with, and read as SetProperty reads a window's value
// (a truth value, a whole number, a real, a text). What is set must come
// back as it was. With CALVIX_PROPERTY_VALUE_SEEDS naming a folder, values
// in the client's own wire form are written there first, as a seed corpus.

#include "app/base/automation/AutomationClient.h"
#include "app/gui/automation/AutomationServer.h"
#include "app/gui/automation/AutomationValues.h"
#include "app/gui/automation/ComOptionsMap.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using vorn::String;
using vorn::Variant;
using vorn::VariantMap;
using namespace vorn::automation;
namespace com = vorn::com;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void writeSeed(const std::string& folder, const char* name, const Variant& value) {
    std::ofstream(folder + "/" + name, std::ios::binary) << toWire(value).toJson().utf8_string() << "\n";
}

void writeSeeds(const std::string& folder) {
    writeSeed(folder, "whole", Variant(int32_t(-42)));
    writeSeed(folder, "large", Variant(int64_t(9007199254740993LL)));
    writeSeed(folder, "unsigned", Variant(uint64_t(UINT64_MAX)));
    writeSeed(folder, "real", Variant(2.5e-05));
    writeSeed(folder, "text_number", Variant(String("0x10")));
    writeSeed(folder, "text", Variant(String("1abc")));
    writeSeed(folder, "flag", Variant(true));
    writeSeed(folder, "null", Variant());
    writeSeed(folder, "list", Variant(std::vector<Variant>{Variant(int32_t(3)), Variant(String("5")), Variant(1.5)}));
    VariantMap selection;
    selection[String("range")] = Variant(std::vector<Variant>{Variant(int32_t(0)), Variant(int32_t(4))});
    writeSeed(folder, "selection", Variant(Variant(selection).toJson()));
    writeSeed(folder, "options", Variant(selection));
    writeSeed(folder, "table",
              Variant(std::vector<Variant>{Variant(std::vector<Variant>{Variant(1.5), Variant(int32_t(2))}),
                                           Variant(std::vector<Variant>{Variant(int32_t(3)), Variant(String("4"))})}));
    VariantMap held;
    held[String("$handle")] = Variant(int64_t(1));
    writeSeed(folder, "object", Variant(std::vector<Variant>{Variant(held), Variant(int32_t(7))}));
}

com::DispId idOf(com::IDispatch& object, const char* name) {
    const std::u16string wide = toUtf16(String(name));
    com::DispId id = com::DISPID_UNKNOWN;
    object.GetIDsOfNames(com::IID_NULL, &wide, 1, 0, &id);
    return id;
}

vorn::HRESULT invoke(com::IDispatch& object, com::DispId id, com::DispatchKind kind, std::vector<AutomationValue> args,
               AutomationValue* result) {
    com::ExcepInfo exception;
    uint32_t bad = 0;
    return object.Invoke(id, com::IID_NULL, 0, kind, args, result, &exception, &bad);
}

// The same value: arrays element by element with their dimensions, objects
// by identity, the rest as the value reader reads it.
bool same(const AutomationValue& a, const AutomationValue& b) {
    if (a.isArray() != b.isArray()) return false;
    if (a.isArray()) {
        if (a.dimensionCount() != b.dimensionCount()) return false;
        for (uint32_t d = 0; d < a.dimensionCount(); ++d)
            if (a.dimensionSize(d) != b.dimensionSize(d)) return false;
        if (a.elements().size() != b.elements().size()) return false;
        for (std::size_t i = 0; i < a.elements().size(); ++i)
            if (!same(a.elements()[i], b.elements()[i])) return false;
        return true;
    }
    if (a.type() == com::VT_DISPATCH || b.type() == com::VT_DISPATCH)
        return a.type() == b.type() && a.objectValue() == b.objectValue();
    const Variant x = readVariant(a), y = readVariant(b);
    if (x.type() != y.type()) return false;
    // NaN is not equal to itself; its kind is enough.
    if (x.type() == Variant::Double && x.toDouble() != x.toDouble()) return y.toDouble() != y.toDouble();
    return x.toJson() == y.toJson();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("CALVIX_PROPERTY_VALUE_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
    if (line.empty() || requestElementBound(line) > kMaxRequestElements) return 0;
    bool ok = false;
    const Variant parsed = Variant::parseJson(line, &ok);
    if (!ok) return 0;
    // The one object a client of this run holds, as a connection would.
    static ComOptionsMap* held = [] {
        auto* m = new ComOptionsMap;
        m->SetProperty(String("held"), AutomationValue::boolean(true));
        return m;
    }();
    AutomationValue value;
    String why;
    if (!readArgument(parsed, [](int64_t handle) -> com::IDispatch* { return handle == 1 ? held : nullptr; }, value,
                      why)) {
        check(!why.empty());
        return 0;
    }

    auto* map = new ComOptionsMap;
    AutomationValue none;
    check(invoke(*map, idOf(*map, "SetProperty"), com::DispatchKind::Method,
                 {AutomationValue::text(toUtf16(String("v"))), value}, &none) == vorn::hresult::S_OK);
    AutomationValue back;
    check(invoke(*map, idOf(*map, "GetProperty"), com::DispatchKind::Method, {AutomationValue::text(toUtf16(String("v")))},
                 &back) == vorn::hresult::S_OK);
    check(same(back, value));
    // The property itself, late-bound: put and got again.
    const com::DispId property = idOf(*map, "v");
    check(property == ComOptionsMap::kFirstPropertyId);
    check(invoke(*map, property, com::DispatchKind::PropertyPut, {value}, nullptr) == vorn::hresult::S_OK);
    AutomationValue got;
    check(invoke(*map, property, com::DispatchKind::PropertyGet, {}, &got) == vorn::hresult::S_OK);
    check(same(got, value));

    // The option readers, and the readings of a window's value.
    const Variant option = readOption(AutomationValue::object(map), String("v"));
    optionText(AutomationValue::object(map), String("v"));
    optionBool(false, String("v"), AutomationValue::object(map));
    fileOptionsFromOptions(AutomationValue::object(map));
    bool flagOk = false, wholeOk = false, realOk = false;
    option.toBool(&flagOk);
    option.toInt(&wholeOk);
    option.toDouble(&realOk);
    option.toString();
    // As an integer property and a simulator field read it: exactly, or not.
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    if (option.toExactInteger(i32)) check(option.toExactInteger(i64) && i64 == i32);
    if (option.toExactInteger(u32)) check(option.toExactInteger(u64) && u64 == u32);
    option.toExactInteger(u64);
    for (const com::VarType type : {com::VT_BSTR, com::VT_BOOL, com::VT_I4, com::VT_UI4, com::VT_I8, com::VT_UI8,
                                    com::VT_R4, com::VT_R8}) {
        AutomationValue changed;
        changeType(value, type, changed);
    }
    map->Release();
    return 0;
}
