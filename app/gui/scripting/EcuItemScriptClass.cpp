/*
 * Builds the V8 object templates through which scripts read and write definition items, and finds
 * and wraps those items. Each template builder except buildItem first calls the one it extends, so
 * members add up along the chain. The value methods check their site with siteFor, then reach the
 * value through the calibration that itemCalibration finds among the pairs setItemSession
 * recorded. The installed snoop hears of a read just before the value is taken, and of a write
 * once it has succeeded or been refused. Lookups go by index or name, and cachedItemObject keeps
 * the wrappers it makes on a holder object.
 */
#include "app/gui/scripting/EcuItemScriptClass.h"

#include "app/base/scripting/AddrSnoop.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ScriptEngine.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/EcuString.h"
#include "ecu/definition/UserScalar.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace jscript {

namespace {

using vorncom::MetaObject;

// itemKindInfo indexes this table with the enum value, so the rows must stand in the order of
// EcuItemKind. A row out of place would give a kind another kind's names and script class.
constexpr std::array<EcuItemKindInfo, size_t(EcuItemKind::Count)> kKinds = {{
    {"channel", "channels", ScriptClass::EcuChannel},
    {"option", "options", ScriptClass::EcuOption},
    {"table", "tables", ScriptClass::EcuTable},
    {"map", "maps", ScriptClass::EcuMap},
    {"channelTable", "channeltables", ScriptClass::EcuChannelTable},
    {"ecuString", "ecustrings", ScriptClass::EcuString},
    {"logMap", "logmaps", ScriptClass::EcuLogMap},
    {"logMapTarget", "logmaptargets", ScriptClass::EcuLogMapTarget},
    {"region", "regions", ScriptClass::EcuRegion},
    {"category", "categories", ScriptClass::EcuCategory},
    {"userScalar", "userscalars", ScriptClass::EcuUserScalar},
}};

// The list of a kind; log-map targets have none of their own (target n is
// log map n's), so theirs is null.
const vorncom::EcuItemCollection* listOf(const vorncom::Vyn& definition, EcuItemKind kind) {
    // Written without a default, so a compiler that warns about unhandled enumerators can point
    // here when a kind is added. LogMapTarget and Count share the null answer, and callers have to
    // test for it.
    switch (kind) {
    case EcuItemKind::Channel: return &definition.channels();
    case EcuItemKind::Option: return &definition.options();
    case EcuItemKind::Table: return &definition.tables();
    case EcuItemKind::Map: return &definition.maps();
    case EcuItemKind::ChannelTable: return &definition.channelTables();
    case EcuItemKind::EcuString: return &definition.ecuStrings();
    case EcuItemKind::LogMap: return &definition.logMaps();
    case EcuItemKind::Region: return &definition.regions();
    case EcuItemKind::Category: return &definition.categories();
    case EcuItemKind::UserScalar: return &definition.userScalars();
    case EcuItemKind::LogMapTarget:
    case EcuItemKind::Count: break;
    }
    return nullptr;
}

// The site of an axes argument on the item: coordinates past the item's
// axes are not read, so [x, y, 0, 9] on a map addresses (x, y).
struct DefinitionSession {
    // Either pointer may read null later on. itemCalibration passes over such a pair and the next
    // setItemSession erases it, so code that walks the list must test both get() results before
    // use.
    vorn::GuardedPtr<vorncom::Vyn> definition;
    vorn::GuardedPtr<vorncom::Ecu> session;
};

// One list for the whole process, made on the first call and shared by all script contexts. It is
// read and changed without a lock, so its users have to stay on one thread.
std::vector<DefinitionSession>& definitionSessions() {
    static std::vector<DefinitionSession> sessions;
    return sessions;
}

// The calibration the item's values are read from and written to.
vorncom::ICalibration* cal(const MetaObject& item) { return itemCalibration(item); }

// Tells the running script's owner which memory the value access touched.
void reportAccess(const MetaObject& item, bool isWrite) {
    // The reference is taken for the item and not for a site, so reading one cell of a map reports
    // the same memory as reading any other cell of it.
    if (IAddrSnoop* snoop = installedAddrSnoop()) snoop->snoop(item.fullDataRef(cal(item)), isWrite);
}

// Tells the running script's owner that a write of the item did not
// happen; gives back written.
bool reportWrite(const MetaObject& item, const char* method, bool written) {
    // Both outcomes of a write pass through here. A success is reported as a write access, a
    // refusal as a text such as setRaw of "Boost". Without an installed snoop nothing is told, but
    // the result is still handed back, so callers can return it directly.
    if (written) {
        reportAccess(item, true);
    } else if (IAddrSnoop* snoop = installedAddrSnoop()) {
        snoop->writeRefused(vorn::String(method) + L" of \"" + item.name() + L"\"");
    }
    return written;
}

// A refused write says why in the script's error list at the caller's
// line, as a refused site does, and tells the owner; gives back false.
bool refuseWrite(v8::Isolate* isolate, const MetaObject& item, const char* method, const vorn::String& why) {
    // The pieces give, for example: setRaw of "Boost": "abc" is not a number; nothing was written.
    // Callers must therefore refuse before the item has changed, or the text would be untrue.
    queueCallerScriptError(isolate, vorn::String(method) + L" of \"" + item.name() + L"\": " + why + L"; nothing was written.");
    return reportWrite(item, method, false);
}

// A value as the error list shows it: a text in quotes.
vorn::String shownValue(v8::Isolate* isolate, v8::Local<v8::Value> value) {
    // The quotes tell the text "5" from the number 5 in the error list. An empty handle has no
    // value to convert and is shown as undefined.
    if (value.IsEmpty()) return vorn::String(L"undefined");
    const vorn::String text = JSValueToString(isolate->GetCurrentContext(), value);
    return value->IsString() ? L"\"" + text + L"\"" : text;
}

// A raw or real write: a value that is no number is refused as such, any
// other refusal as a value the item did not take.
bool writeNumber(v8::Isolate* isolate, const MetaObject& item, const char* method, v8::Local<v8::Value> given,
                 const vorncom::SiteIndex& site, bool raw) {
    // The conversion comes first, so undefined and NaN never reach the item and get their own
    // reason. A number the item turns down, for whatever cause, is listed as not taken.
    const vorncom::Var value = jsToVar(isolate, given);
    if (value.isUndefined() || value.isNaN())
        return refuseWrite(isolate, item, method, shownValue(isolate, given) + L" is not a number");
    const bool written = raw ? item.setRaw(value, site, MetaObject::kSetterMode, cal(item))
                             : item.setReal(value, site, MetaObject::kSetterMode, cal(item));
    if (!written) return refuseWrite(isolate, item, method, shownValue(isolate, given) + L" was not taken");
    return reportWrite(item, method, true);
}

// A text write: a text the item cannot read is refused as no value of it.
bool writeTextAt(v8::Isolate* isolate, const MetaObject& item, const char* method, const vorn::String& text,
                 const vorncom::SiteIndex& site) {
    // The write is tried first and the reason is looked for only after a refusal. textToRaw runs
    // just to learn whether the text can be read, and its result is dropped. It is skipped for an
    // EcuString, where readable stays true and the refusal always says "was not taken".
    if (item.setText(text, site, MetaObject::kSetterMode, cal(item))) return reportWrite(item, method, true);
    bool readable = true;
    if (!dynamic_cast<const vorncom::EcuString*>(&item)) item.textToRaw(text, site, &readable, cal(item));
    const vorn::String quoted = L"\"" + text + L"\"";
    return refuseWrite(isolate, item, method,
                       readable ? quoted + L" was not taken" : quoted + L" is not a value of \"" + item.name() + L"\"");
}

// Cuts surplus coordinates only. On an item with 2 axes a count of 4 becomes 2, while a count of 1
// stays 1, so a short site has to be caught by the caller, as siteFor does. A negative axis count
// leaves the site as given.
vorncom::SiteIndex siteOf(const ScriptSite& site, const MetaObject& item) {
    const int axes = item.axisCount();
    return vorncom::SiteIndex(site.coordinates, site.count > axes && axes >= 0 ? axes : site.count);
}

// The site argument index names on the item, into out. An item with axes
// needs an array with an index for each axis, each a whole number below
// its axis's size: the empty site belongs to the single value of a scalar
// item, and reading a short site, a negative index or a hole as the first
// cells turned an off-by-one or value and site swapped into a silent write
// of another cell. Without required, a missing site stays the empty one.
// When the site is not one, the script's error list says so at the
// caller's line and nothing is read or written.
bool siteFor(const v8::FunctionCallbackInfo<v8::Value>& info, int index, const MetaObject& item, const char* method,
             vorncom::SiteIndex& out, bool required = true) {
    const int axes = item.axisCount(cal(item));
    const ScriptSite site = siteFromArgument(info, index);
    out = siteOf(site, item);
    // An item without axes accepts any site argument. When its axis count is 0, siteOf has already
    // cut the site to no coordinates, so setRaw(5, [3]) addresses the single value.
    if (axes <= 0) return true;
    // An explicit undefined counts as a missing site, but null counts as given. On an item with
    // axes realFromRaw(5) therefore uses the empty site, while realFromRaw(5, null) is refused
    // because null is no array.
    const bool given = info.Length() > index && !info[index]->IsUndefined();
    if (!required && !given) {
        out = vorncom::SiteIndex();
        return true;
    }
    // Put together, not substituted: the name and the script's element are
    // texts of their own that may hold a placeholder.
    const auto refuse = [&](const vorn::String& why) {
        // Writing methods are told from reading ones by the first letter of their name. A new
        // writing method that calls siteFor must pass a name starting with "s" and a reading one
        // must not, or the message and the report to the owner would be wrong.
        queueCallerScriptError(info.GetIsolate(), vorn::String(method) + L" of \"" + item.name() + L"\": " + why +
                                                      L"; nothing was " + (method[0] == 's' ? L"written." : L"read."));
        if (method[0] == 's') reportWrite(item, method, false);
        return false;
    };
    const auto number = [](int64_t n) { return vorn::String(std::to_string(n).c_str()); };
    // The order of the tests matters: the argument is cast to an array only once it is known to be
    // one. More elements than axes are accepted, so on a map [1, 2, 0, 9] passes and [1] is
    // refused.
    if (!given || !info[index]->IsArray() || info[index].As<v8::Array>()->Length() < uint32_t(axes))
        return refuse(L"the site must be an array of " + number(axes) + L" indices");
    // Checks at most kMaxAxes indices, whatever axis count the item gives.
    for (int i = 0; i < std::min(axes, vorncom::SiteIndex::kMaxAxes); ++i) {
        const MetaObject* axis = item.axis(i, cal(item));
        // An axis object that is missing counts as having one site, so only index 0 passes for it.
        // A negative site count becomes 0 and is then refused as an axis without sites. An axis of
        // 16 sites takes 0 to 15.
        const int64_t size = axis ? std::max<int64_t>(axis->siteCount(cal(item)), 0) : 1;
        if (site.readable[i] && int64_t(site.coordinates[i]) < size) continue;
        // Has to come before the range message, which for an empty axis would read "from 0 to -1".
        if (size <= 0) return refuse(L"axis " + number(i + 1) + L" has no sites");
        // An index that could be read is shown as the number it became, any other as the script
        // gave it. For 16 on an axis of 16 sites the list says: index 1 of the site, 16, is not a
        // whole number from 0 to 15.
        const vorn::String shown = site.readable[i] ? number(site.coordinates[i]) : site.given[i];
        return refuse(L"index " + number(i + 1) + L" of the site, " + shown + L", is not a whole number from 0 to " +
                      number(size - 1));
    }
    return true;
}

// Turns a script operation into the plain function pointer V8 wants. Body and the minimum argument
// count are template arguments, so each member gets its own function and needs no data attached to
// it.
template <ScriptOperation Body, int Minimum>
void itemMember(const v8::FunctionCallbackInfo<v8::Value>& info) {
    QvJs_invoke(info, Body, Minimum);
}

// ---- property getters ----

// What a getter gives when its receiver is not of its class: undefined or
// null, as each member has always answered.
enum class Miss { Undefined, Null };

// Read is a template argument, either a function or a lambda without captures, so each property
// gets its own plain callback. A getter that needs outside state cannot be written this way and
// has to be a function of its own, as readAxes is.
template <class T, Miss miss, auto Read>
void getter(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    T* native = JSPrivateCast<T>(isolate, info.This());
    if (!native) {
        // Undefined needs no line of its own, because a return value that is never set reads as
        // undefined in the script.
        if (miss == Miss::Null) info.GetReturnValue().SetNull();
        return;
    }
    // A C++ exception must not unwind through V8's frames, so it is caught here and becomes a
    // script exception carrying its text. An accessor that bypasses this template loses that
    // conversion.
    try {
        info.GetReturnValue().Set(Read(isolate, *native));
    } catch (const vorn::Exception& e) {
        JSThrow(isolate, e.message());
    } catch (const std::exception& e) {
        JSThrow(isolate, vorn::exceptionText(e));
    }
}

v8::Local<v8::Value> boolean(v8::Isolate* isolate, bool value) { return v8::Boolean::New(isolate, value); }
v8::Local<v8::Value> text(v8::Isolate* isolate, const vorn::String& value) { return toV8String(isolate, value); }
// Keeps the low 32 bits and reads them as unsigned. An address of 0x80001000 thus reaches the
// script as 2147487744 and not as a negative number, while a value of -1 would show as 4294967295.
v8::Local<v8::Value> unsignedNumber(v8::Isolate* isolate, int64_t value) {
    return v8::Integer::NewFromUnsigned(isolate, uint32_t(value));
}
// The signed counterpart of unsignedNumber: -1 stays -1. Indices that may be negative belong here.
v8::Local<v8::Value> integer(v8::Isolate* isolate, int value) { return v8::Integer::New(isolate, value); }

// The 64-bit mask: a number while a double holds it exactly, else its text.
v8::Local<v8::Value> maskValue(v8::Isolate* isolate, uint64_t mask) {
    // The limit is 2^48 - 1 and is itself excluded: 281474976710654 is given as a number,
    // 281474976710655 as the text "281474976710655". A script that uses the mask has to expect
    // both types.
    if (mask < 281474976710655ull) return v8::Number::New(isolate, double(mask));
    return toV8String(isolate, std::to_string(mask).c_str());
}

// A property without a setter is marked read-only, so assigning to it changes nothing and throws
// in strict mode. Passing a setter is what makes a property writable; there is no separate flag to
// set.
void addGetter(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate, const char* name,
               v8::AccessorNameGetterCallback read, v8::AccessorNameSetterCallback write = nullptr) {
    objectTemplate->SetAccessor(toV8String(context.isolate(), name), read, write, v8::Local<v8::Value>(),
                                v8::DEFAULT, write ? v8::None : v8::ReadOnly);
}

void addMethod(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate, const char* name,
               v8::FunctionCallback callback) {
    setTemplateFunction(context.isolate(), name, objectTemplate, callback);
}

// ---- EcuItem ----

template <class Body>
void withItem(const v8::FunctionCallbackInfo<v8::Value>& info, Body body) {
    callWithThis<MetaObject>(info, [&](MetaObject* item) { body(*item); });
}

void getRaw(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorncom::SiteIndex site;
        // When the site is refused the return value is left unset, so the script gets undefined
        // and finds the reason in the error list. getReal and getString do the same.
        if (!siteFor(info, 0, item, "getRaw", site)) return;
        reportAccess(item, false);
        info.GetReturnValue().Set(varToJs(info.GetIsolate(), item.getRaw(site, nullptr, cal(item))));
    });
}

void getReal(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorncom::SiteIndex site;
        if (!siteFor(info, 0, item, "getReal", site)) return;
        vorncom::Var real;
        reportAccess(item, false);
        // Whether getReal succeeded is not tested: if it leaves the variable alone, the script
        // gets what a fresh Var converts to.
        item.getReal(real, site, nullptr, cal(item));
        info.GetReturnValue().Set(varToJs(info.GetIsolate(), real));
    });
}

void getString(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorncom::SiteIndex site;
        if (!siteFor(info, 0, item, "getString", site)) return;
        vorn::String out;
        reportAccess(item, false);
        // If the item puts nothing into out, the script gets an empty string and not undefined.
        item.getText(out, site, nullptr, cal(item));
        info.GetReturnValue().Set(toV8String(info.GetIsolate(), out));
    });
}

void setRaw(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorncom::SiteIndex site;
        // The value is argument 0 and the site argument 1, as in setRaw(5, [2, 3]). A bad site and
        // a refused value both give false, so a script need test only the result to know whether
        // the write happened.
        if (!siteFor(info, 1, item, "setRaw", site)) return info.GetReturnValue().Set(false);
        info.GetReturnValue().Set(writeNumber(info.GetIsolate(), item, "setRaw", info[0], site, true));
    });
}

void setReal(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorncom::SiteIndex site;
        if (!siteFor(info, 1, item, "setReal", site)) return info.GetReturnValue().Set(false);
        info.GetReturnValue().Set(writeNumber(info.GetIsolate(), item, "setReal", info[0], site, false));
    });
}

void setString(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorncom::SiteIndex site;
        if (!siteFor(info, 1, item, "setString", site)) return info.GetReturnValue().Set(false);
        vorn::String value;
        // The text is fetched only after the site has passed, so a bad site is refused first. When
        // no text can be had, nothing is written and no result is set here.
        if (!textArgument(info, 0, value)) return;
        info.GetReturnValue().Set(writeTextAt(info.GetIsolate(), item, "setString", value, site));
    });
}

void realFromRaw(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorncom::SiteIndex site;
        // The site is optional here: a call without one converts with the empty site even on a
        // map. A site that is given must still be complete and in range. No access is reported to
        // the snoop, unlike in getReal.
        if (!siteFor(info, 1, item, "realFromRaw", site, false)) return;
        const vorncom::Var raw = jsToVar(info.GetIsolate(), info[0]);
        info.GetReturnValue().Set(varToJs(info.GetIsolate(), item.realFromRaw(raw, site, cal(item))));
    });
}

void rawFromReal(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorncom::SiteIndex site;
        if (!siteFor(info, 1, item, "rawFromReal", site, false)) return;
        const vorncom::Var real = jsToVar(info.GetIsolate(), info[0]);
        info.GetReturnValue().Set(varToJs(info.GetIsolate(), item.rawFromReal(real, site, cal(item))));
    });
}

void hasAttribute(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorn::String key;
        if (textArgument(info, 0, key)) info.GetReturnValue().Set(item.hasAttribute(key));
    });
}

void getAttribute(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        vorn::String key;
        if (textArgument(info, 0, key)) info.GetReturnValue().Set(toV8String(info.GetIsolate(), item.getAttribute(key)));
    });
}

void getAxisChannel(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    withItem(info, [&](MetaObject& item) {
        // No range check is made here; the converted index goes straight to axisChannel, and its
        // null answer becomes null for the script.
        MetaObject* channel = item.axisChannel(int(QvJs_toUint32(info, 0)), cal(item));
        if (!channel) {
            info.GetReturnValue().SetNull();
            return;
        }
        // A new wrapper is made at each call, so item.getAxisChannel(0) === item.getAxisChannel(0)
        // is false even though both stand for the same channel. Data a script hangs on one is not
        // found on the next.
        v8::Local<v8::Object> object = newItemObject(context, ScriptClass::EcuChannel, channel);
        if (!object.IsEmpty()) info.GetReturnValue().Set(object);
    });
}

void getAxisPosition(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withItem(info, [&](MetaObject& item) {
        info.GetReturnValue().Set(v8::Number::New(info.GetIsolate(), item.axisPosition(int(QvJs_toUint32(info, 0)), cal(item))));
    });
}

// The axes, computed on first read and then kept on the object as a plain
// data property: one new EcuItem wrapper per axis, a hole where there is
// none.
void readAxes(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    MetaObject* item = JSPrivateCast<MetaObject>(isolate, info.This());
    JScriptContext* context = item ? JScriptContext::of(info.This()) : nullptr;
    if (!item || !context) return;
    // A negative count gives an empty array: the length is held at 0 and the loop does not run.
    const int count = item->axisCount();
    v8::Local<v8::Array> axes = v8::Array::New(isolate, count > 0 ? count : 0);
    v8::Local<v8::Context> local = isolate->GetCurrentContext();
    for (int i = 0; i < count; ++i) {
        MetaObject* axis = item->axis(i);
        // Skipping leaves the index empty instead of closing the gap, so axes[1] is still the
        // second axis when the first is missing.
        if (!axis) continue;
        // Axes are wrapped as plain EcuItem whatever their real type, so they offer only the
        // members buildItem binds.
        v8::Local<v8::Object> object = newItemObject(*context, ScriptClass::EcuItem, axis);
        // Set gives Nothing when a script exception is pending. Leaving at once lets it reach the
        // script, and since the accessor is still in place the next read starts afresh.
        if (!object.IsEmpty() && axes->Set(local, uint32_t(i), object).IsNothing()) return;
    }
    // From here on reads find the array itself and no longer come through this function. The axes
    // are therefore those of the first read, and axes === axes holds for one item object.
    if (!replaceWithData(info.This(), local, name, axes)) return;
    info.GetReturnValue().Set(axes);
}

v8::Local<v8::Value> readOutput(v8::Isolate* isolate, MetaObject& item) {
    return varToJs(isolate, item.outputValue(cal(item)));
}

// The base of every item template. The other builders add to the same template object, so the
// members become properties of the wrapper itself, and a name bound at two levels would be bound
// twice on one object.
void buildItem(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    using M = MetaObject;
    constexpr Miss U = Miss::Undefined;
    addGetter(context, t, "isConvertibleToReal",
              &getter<M, U, [](v8::Isolate* i, M& o) { return boolean(i, o.isConvertibleToReal()); }>);
    // The two names differ: text is the helper that makes a V8 string, o.text the item's own
    // function.
    addGetter(context, t, "typeName", &getter<M, U, [](v8::Isolate* i, M& o) { return text(i, o.text(2)); }>);
    addGetter(context, t, "description", &getter<M, U, [](v8::Isolate* i, M& o) { return text(i, o.text(1)); }>);
    addGetter(context, t, "units", &getter<M, U, [](v8::Isolate* i, M& o) { return text(i, o.units()); }>);
    addGetter(context, t, "name", &getter<M, U, [](v8::Isolate* i, M& o) { return text(i, o.name()); }>);
    // A double carries counts beyond 32 bits, which v8::Integer would not. A negative count is
    // shown as 0, the same way siteFor treats it.
    addGetter(context, t, "siteCount",
              &getter<M, U, [](v8::Isolate* i, M& o) { return v8::Number::New(i, double(std::max<int64_t>(o.siteCount(), 0))); }>);
    addGetter(context, t, "axisCount",
              &getter<M, U, [](v8::Isolate* i, M& o) { return unsignedNumber(i, o.axisCount()); }>);
    // Not read-only: the first read puts a data property in its place.
    t->SetAccessor(toV8String(context.isolate(), "axes"), &readAxes);
    addGetter(context, t, "outputValue", &getter<M, U, &readOutput>);
    struct Method {
        const char* name;
        v8::FunctionCallback callback;
    };
    // The number beside each function is the minimum argument count. It covers the value but not
    // the site, which siteFor judges by the item's axes. getText and setText are the same
    // functions as getString and setString, so a refused setText is listed under the name
    // setString.
    const Method methods[] = {
        {"getRaw", &itemMember<&getRaw, 0>},
        {"getReal", &itemMember<&getReal, 0>},
        {"getString", &itemMember<&getString, 0>},
        {"getText", &itemMember<&getString, 0>},
        {"setRaw", &itemMember<&setRaw, 1>},
        {"setReal", &itemMember<&setReal, 1>},
        {"setString", &itemMember<&setString, 1>},
        {"setText", &itemMember<&setString, 1>},
        {"realFromRaw", &itemMember<&realFromRaw, 1>},
        {"rawFromReal", &itemMember<&rawFromReal, 1>},
        {"hasAttribute", &itemMember<&hasAttribute, 1>},
        {"getAttribute", &itemMember<&getAttribute, 1>},
        {"getAxisChannel", &itemMember<&getAxisChannel, 1>},
        {"getAxisPosition", &itemMember<&getAxisPosition, 1>},
    };
    for (const Method& m : methods) addMethod(context, t, m.name, m.callback);
}

// ---- EcuItemIndexed ----

void buildIndexed(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    buildItem(context, t);
    using V = vorncom::VynItem;
    // Null or undefined on a foreign receiver is chosen for each member, not for the class.
    // Scripts can tell the two apart, so moving a getter from one to the other changes what they
    // see.
    constexpr Miss N = Miss::Null, U = Miss::Undefined;
    addGetter(context, t, "displayIdentifier",
              &getter<V, N, [](v8::Isolate* i, V& o) { return text(i, o.displayIdentifier()); }>);
    addGetter(context, t, "longIdentifier",
              &getter<V, N, [](v8::Isolate* i, V& o) { return text(i, o.longIdentifier()); }>);
    addGetter(context, t, "identifier", &getter<V, N, [](v8::Isolate* i, V& o) { return text(i, o.identifier()); }>);
    addGetter(context, t, "vynIndex", &getter<V, N, [](v8::Isolate* i, V& o) { return integer(i, o.vynIndex()); }>);
    addGetter(context, t, "dependencyCount",
              &getter<V, U, [](v8::Isolate* i, V& o) { return integer(i, o.dependencyCount()); }>);
    addGetter(context, t, "isIgnoredInCompareAndConvert",
              &getter<V, U, [](v8::Isolate* i, V& o) { return boolean(i, o.isIgnoredInCompareAndConvert()); }>);
}

// ---- EcuObject ----

void buildObject(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    buildIndexed(context, t);
    using E = vorncom::EcuObject;
    constexpr Miss N = Miss::Null, U = Miss::Undefined;
    addGetter(context, t, "address",
              &getter<E, N, [](v8::Isolate* i, E& o) { return unsignedNumber(i, o.baseDataRef().address); }>);
    addGetter(context, t, "elementSizeBytes",
              &getter<E, N, [](v8::Isolate* i, E& o) { return unsignedNumber(i, o.elementSize()); }>);
    addGetter(context, t, "profileCount",
              &getter<E, N, [](v8::Isolate* i, E& o) { return unsignedNumber(i, o.profileCount()); }>);
    // The real limits are asked for with the calibration and the raw limits without one, so only
    // the real ones are handed the session that setItemSession recorded.
    addGetter(context, t, "maxReal", &getter<E, U, [](v8::Isolate* i, E& o) { return varToJs(i, o.maxReal(cal(o))); }>);
    addGetter(context, t, "minReal", &getter<E, U, [](v8::Isolate* i, E& o) { return varToJs(i, o.minReal(cal(o))); }>);
    addGetter(context, t, "maxRaw", &getter<E, U, [](v8::Isolate* i, E& o) { return varToJs(i, o.maxRaw()); }>);
    addGetter(context, t, "minRaw", &getter<E, U, [](v8::Isolate* i, E& o) { return varToJs(i, o.minRaw()); }>);
    addGetter(context, t, "hasEnumeration",
              &getter<E, U, [](v8::Isolate* i, E& o) { return boolean(i, o.hasEnumeration()); }>);
    addGetter(context, t, "isSigned", &getter<E, U, [](v8::Isolate* i, E& o) { return boolean(i, o.isSigned()); }>);
    addGetter(context, t, "isReadOnly",
              &getter<E, U, [](v8::Isolate* i, E& o) { return boolean(i, o.isReadOnly()); }>);
    addGetter(context, t, "isBit", &getter<E, U, [](v8::Isolate* i, E& o) { return boolean(i, o.isBit()); }>);
}

// ---- EcuObjectScaled ----

// The multiplier over a non-zero divisor as one double; the multiplier
// itself when the divisor is zero.
vorncom::Var effectiveMultiplier(const vorncom::ComType& object) {
    // A multiplier of 1 with a divisor of 4 gives 0.25. Without a defined, non-zero divisor the
    // multiplier is returned as stored, not turned into a double. The test also keeps the division
    // from being done with zero.
    const vorncom::Var& divisor = object.divisor();
    if (divisor.isDefined() && divisor.toDouble() != 0.0) return vorncom::Var(object.m().toDouble() / divisor.toDouble());
    return object.m();
}

void buildScaled(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    buildObject(context, t);
    using C = vorncom::ComType;
    constexpr Miss N = Miss::Null, U = Miss::Undefined;
    // Asked of MetaObject, where most of the getters below need a ComType, so it answers for any
    // item the wrapper holds.
    addGetter(context, t, "mask", &getter<MetaObject, U, [](v8::Isolate* i, MetaObject& o) { return maskValue(i, o.mask()); }>);
    addGetter(context, t, "c", &getter<C, N, [](v8::Isolate* i, C& o) { return varToJs(i, o.c()); }>);
    addGetter(context, t, "m", &getter<C, N, [](v8::Isolate* i, C& o) { return varToJs(i, effectiveMultiplier(o)); }>);
    addGetter(context, t, "minimum", &getter<C, U, [](v8::Isolate* i, C& o) { return varToJs(i, o.minimum(cal(o))); }>);
    addGetter(context, t, "maximum", &getter<C, U, [](v8::Isolate* i, C& o) { return varToJs(i, o.maximum(cal(o))); }>);
    addGetter(context, t, "hasUserScalar",
              &getter<C, N, [](v8::Isolate* i, C& o) { return boolean(i, o.hasUserScalar()); }>);
    addGetter(context, t, "hasFunctionTable",
              &getter<C, N, [](v8::Isolate* i, C& o) { return boolean(i, o.functionTable() != nullptr); }>);
    addGetter(context, t, "isCommCode", &getter<C, U, [](v8::Isolate* i, C& o) { return boolean(i, o.isCommCode()); }>);
    addGetter(context, t, "isReciprocal",
              &getter<C, U, [](v8::Isolate* i, C& o) { return boolean(i, o.isReciprocal()); }>);
    addGetter(context, t, "isMasked", &getter<C, N, [](v8::Isolate* i, C& o) { return boolean(i, o.isMasked()); }>);
    addGetter(context, t, "isFloatingPointRaw",
              &getter<C, U, [](v8::Isolate* i, C& o) { return boolean(i, o.floatingPointFlag()); }>);
    addGetter(context, t, "isFloatingPoint",
              &getter<C, U, [](v8::Isolate* i, C& o) { return boolean(i, o.isFloatingPoint()); }>);
}

// ---- EcuOption, EcuChannel: the value at the default site ----

// A setter on a foreign receiver does nothing; a refused write is listed
// with its reason, as a method's is.
template <void (*Write)(v8::Isolate*, const MetaObject&, v8::Local<v8::Value>)>
void setter(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    MetaObject* item = JSPrivateCast<MetaObject>(isolate, info.This());
    if (!item) return;
    try {
        // The outcome cannot be returned, since in a script an assignment yields the assigned
        // value either way. A refusal of channel.real = "abc" shows only in the error list and to
        // the owner.
        Write(isolate, *item, value);
    } catch (const vorn::Exception& e) {
        JSThrow(isolate, e.message());
    } catch (const std::exception& e) {
        JSThrow(isolate, vorn::exceptionText(e));
    }
}

void writeReal(v8::Isolate* isolate, const MetaObject& item, v8::Local<v8::Value> value) {
    // Uses the empty site directly, without siteFor, as a property has no site argument. The
    // properties value and real share this function, so a refused write to value is listed as
    // "real".
    writeNumber(isolate, item, "real", value, vorncom::SiteIndex::empty(), false);
}
void writeRaw(v8::Isolate* isolate, const MetaObject& item, v8::Local<v8::Value> value) {
    writeNumber(isolate, item, "raw", value, vorncom::SiteIndex::empty(), true);
}
void writeText(v8::Isolate* isolate, const MetaObject& item, v8::Local<v8::Value> value) {
    // ToString can run script code and can throw, as it does for a Symbol. The conversion is
    // therefore finished before the item is touched, and a failure writes nothing.
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::String> converted;
    if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&converted)) {
        // Without this the TryCatch would swallow the exception when it goes out of scope, and the
        // script would carry on as if the assignment had worked.
        tryCatch.ReThrow();
        return;
    }
    // Takes the converted string and not the original value, so an object's toString does not run
    // a second time.
    writeTextAt(isolate, item, "text", JSValueToString(isolate->GetCurrentContext(), converted),
                vorncom::SiteIndex::empty());
}

v8::Local<v8::Value> readReal(v8::Isolate* isolate, MetaObject& item) {
    vorncom::Var real;
    reportAccess(item, false);
    item.getReal(real, vorncom::SiteIndex::empty(), nullptr, cal(item));
    return varToJs(isolate, real);
}
v8::Local<v8::Value> readRaw(v8::Isolate* isolate, MetaObject& item) {
    reportAccess(item, false);
    return varToJs(isolate, item.getRaw(vorncom::SiteIndex::empty(), nullptr, cal(item)));
}
v8::Local<v8::Value> readText(v8::Isolate* isolate, MetaObject& item) {
    vorn::String out;
    reportAccess(item, false);
    item.getText(out, vorncom::SiteIndex::empty(), nullptr, cal(item));
    return text(isolate, out);
}

void buildValued(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    buildScaled(context, t);
    using M = MetaObject;
    constexpr Miss N = Miss::Null;
    // value and real are two names for one getter and setter pair; a change to one has to be made
    // to the other to keep them alike.
    addGetter(context, t, "value", &getter<M, N, &readReal>, &setter<&writeReal>);
    addGetter(context, t, "real", &getter<M, N, &readReal>, &setter<&writeReal>);
    addGetter(context, t, "raw", &getter<M, N, &readRaw>,
              &setter<&writeRaw>);
    addGetter(context, t, "text", &getter<M, N, &readText>,
              &setter<&writeText>);
}

// ---- EcuCategory, EcuUserScalar ----

void buildCategory(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    buildIndexed(context, t);
    using K = vorncom::Category;
    constexpr Miss N = Miss::Null;
    addGetter(context, t, "displayName", &getter<K, N, [](v8::Isolate* i, K& o) { return text(i, o.displayName()); }>);
    addGetter(context, t, "parentIndex", &getter<K, N, [](v8::Isolate* i, K& o) { return integer(i, o.parentIndex()); }>);
}

template <bool inverse>
void applyScaling(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    callWithThis<vorncom::UserScalar>(info, [&](vorncom::UserScalar* scalar) {
        // The site is optional and goes through siteOf alone: coordinates past the scalar's axes
        // are cut, and no error is queued. Neither direction reports an access.
        const vorncom::SiteIndex site = siteOf(siteFromArgument(info, 1), *scalar);
        const vorncom::Var value = jsToVar(info.GetIsolate(), info[0]);
        const vorncom::Var result = inverse ? scalar->applyInverse(value, site, cal(*scalar)) : scalar->apply(value, site, cal(*scalar));
        info.GetReturnValue().Set(varToJs(info.GetIsolate(), result));
    });
}

void buildUserScalar(JScriptContext& context, v8::Local<v8::ObjectTemplate> t) {
    buildIndexed(context, t);
    using S = vorncom::UserScalar;
    constexpr Miss N = Miss::Null, U = Miss::Undefined;
    addGetter(context, t, "c", &getter<S, N, [](v8::Isolate* i, S& o) { return varToJs(i, o.c()); }>);
    // Given as stored, whereas the m that buildScaled binds is already divided by the divisor.
    addGetter(context, t, "m", &getter<S, N, [](v8::Isolate* i, S& o) { return varToJs(i, o.m()); }>);
    addGetter(context, t, "isFloatingPoint",
              &getter<S, U, [](v8::Isolate* i, S& o) { return boolean(i, o.isFloatingPoint()); }>);
    addMethod(context, t, "apply", &itemMember<&applyScaling<false>, 1>);
    addMethod(context, t, "applyInverse", &itemMember<&applyScaling<true>, 1>);
}

// Every script class named in kKinds has a case here. A new kind needs one as well, or
// newItemObject would hand a null builder to classTemplate. The grouping must also agree with the
// base classes given in registerEcuItemScriptMembers.
JScriptContext::TemplateBuilder builderOf(ScriptClass scriptClass) {
    switch (scriptClass) {
    case ScriptClass::EcuItem: return &buildItem;
    case ScriptClass::EcuItemIndexed:
    case ScriptClass::EcuRegion:
    case ScriptClass::EcuLogMap:
    case ScriptClass::EcuLogMapTarget: return &buildIndexed;
    case ScriptClass::EcuObject:
    case ScriptClass::EcuString: return &buildObject;
    case ScriptClass::EcuObjectScaled:
    case ScriptClass::EcuTable:
    case ScriptClass::EcuMap:
    case ScriptClass::EcuChannelTable: return &buildScaled;
    case ScriptClass::EcuOption:
    case ScriptClass::EcuChannel: return &buildValued;
    case ScriptClass::EcuCategory: return &buildCategory;
    case ScriptClass::EcuUserScalar: return &buildUserScalar;
    default: return nullptr;
    }
}

}  // namespace

// The index is not checked, so kind must be a real kind and never Count.
const EcuItemKindInfo& itemKindInfo(EcuItemKind kind) { return kKinds[size_t(kind)]; }

int itemCount(const vorncom::Vyn& definition, EcuItemKind kind) {
    // Counts log maps, including those without a target. Code that walks from 0 to the count must
    // therefore expect itemAt to give null in between.
    if (kind == EcuItemKind::LogMapTarget) return definition.logMaps().count();
    const vorncom::EcuItemCollection* list = listOf(definition, kind);
    return list ? list->count() : 0;
}

namespace {

// Gives null for a missing item, for one that is no log map and for a log map without a target, so
// callers can pass a lookup's result in unchecked.
vorncom::VynItem* targetOf(vorncom::VynItem* item) {
    vorncom::LogMap* logMap = item ? item->asLogMap() : nullptr;
    return logMap ? logMap->target() : nullptr;
}

}  // namespace

vorncom::VynItem* itemAt(const vorncom::Vyn& definition, EcuItemKind kind, int index) {
    // The inner call asks for the LogMap kind and so goes no deeper. An index out of range comes
    // back as null and targetOf passes it on.
    if (kind == EcuItemKind::LogMapTarget) return targetOf(itemAt(definition, EcuItemKind::LogMap, index));
    const vorncom::EcuItemCollection* list = listOf(definition, kind);
    // With 10 items, indices 0 to 9 give an item, and -1 and 10 give null.
    return list && index >= 0 && index < list->count() ? list->at(index) : nullptr;
}

vorncom::VynItem* findItemByName(vorncom::Vyn& definition, EcuItemKind kind, const vorn::String& name) {
    // The name is matched against the log maps, not against the targets: looking up a target by
    // its own name finds nothing unless a log map bears that name too.
    if (kind == EcuItemKind::LogMapTarget) return targetOf(findItemByName(definition, EcuItemKind::LogMap, name));
    // The definition is not const here, so the cast only takes back the const that listOf adds.
    // findFirst needs a list it may change.
    auto* list = const_cast<vorncom::EcuItemCollection*>(listOf(definition, kind));
    return list ? list->findFirst(name) : nullptr;
}

namespace {

// A short ASCII name's folded key (see NameIndex::key); empty for any
// other text.
std::string foldedName(v8::Isolate* isolate, v8::Local<v8::String> name) {
    constexpr int kShortName = 64;
    const int length = name->Length();
    // Anything outside these limits is not an error but simply has no folded key, and the caller
    // falls back to the full lookup. A 65-character name goes that way, as does a string V8 stores
    // with two bytes per character even if its text is plain ASCII.
    if (length <= 0 || length > kShortName || !name->IsOneByte()) return {};
    uint8_t bytes[kShortName];
    // No terminator is written, so a name of exactly 64 characters fills the buffer without
    // running past it.
    name->WriteOneByte(isolate, bytes, 0, length, v8::String::NO_NULL_TERMINATION);
    bool ascii = true;
    for (int i = 0; i < length; ++i) {
        const uint8_t c = bytes[i];
        ascii &= c != 0 && c < 128;
        // The unsigned subtraction tests the range A to Z in one comparison. "Q" is 81, 81 - 65 =
        // 16 is below 26, and 32 is added to make "q". "@" is 64, the difference wraps to a huge
        // number, and the byte stays as it is.
        bytes[i] = uint8_t(c + (unsigned(c - 'A') < 26u ? 'a' - 'A' : 0));
    }
    return ascii ? std::string(reinterpret_cast<const char*>(bytes), size_t(length)) : std::string();
}

// The last name looked up on an isolate with its folded key: a script asks
// for the same literal, the same string, again and again.
struct LastItemName : IsolateKept {
    // The handle keeps the string alive, so a later string cannot take its place in memory and be
    // mistaken for it. An empty folded key is kept too and means that the name has none.
    v8::Global<v8::String> text;
    std::string folded;
};

std::unique_ptr<IsolateKept> makeLastItemName() { return std::make_unique<LastItemName>(); }

}  // namespace

vorncom::VynItem* findItemByText(v8::Isolate* isolate, vorncom::Vyn& definition, EcuItemKind kind,
                                 v8::Local<v8::String> name) {
    // Targets skip the fast path because they have no list of their own; findItemByName goes
    // through the log map instead.
    if (kind != EcuItemKind::LogMapTarget) {
        auto* last = static_cast<LastItemName*>(isolateKept(isolate, "calvix.lastItemName", &makeLastItemName));
        std::string made;
        const std::string* folded = &made;
        // Compares identity, not text: an equal name in another string object is just folded
        // again. The entry depends only on the name, so it stays right when the definition or the
        // kind changes.
        if (last && last->text == name) {
            folded = &last->folded;
        } else {
            made = foldedName(isolate, name);
            // Stored even when the key is empty, so a name that cannot be folded is not examined
            // again on the next lookup.
            if (last) {
                last->text.Reset(isolate, name);
                last->folded = made;
            }
        }
        if (!folded->empty()) {
            auto* list = const_cast<vorncom::EcuItemCollection*>(listOf(definition, kind));
            if (!list) return nullptr;
            vorncom::VynItem* found = nullptr;
            // A true result settles the matter, and found still being null then means there is no
            // such item. Only a false result falls through to the lookup by full text.
            if (list->findFirstFolded(*folded, found)) return found;
        }
    }
    return findItemByName(definition, kind, JSValueToString(isolate->GetCurrentContext(), name));
}

v8::Local<v8::Object> newItemObject(JScriptContext& context, ScriptClass scriptClass, vorncom::MetaObject* item) {
    v8::Local<v8::ObjectTemplate> objectTemplate = context.classTemplate(scriptClass, builderOf(scriptClass));
    v8::Local<v8::Object> object;
    // Returns the empty handle when V8 could not make the object, so every caller has to test
    // IsEmpty before using it. Whether the item suits scriptClass is not checked here; the getters
    // test their cast on each read.
    if (!objectTemplate->NewInstance(context.localContext()).ToLocal(&object)) return object;
    wrapMetaObject(object, item);
    return object;
}

void registerEcuItemScriptMembers() {
    // As buildItem, buildIndexed, buildObject, buildScaled, buildValued,
    // buildCategory and buildUserScalar bind them.
    registerScriptClassMembers(
        "EcuItem", std::string(),
        {scriptProperty("isConvertibleToReal"), scriptProperty("typeName"), scriptProperty("description"),
         scriptProperty("units"), scriptProperty("name"), scriptProperty("siteCount"), scriptProperty("axisCount"),
         scriptProperty("axes"), scriptProperty("outputValue"), scriptMethod("getRaw", "[axes]"),
         scriptMethod("getReal", "[axes]"), scriptMethod("getString", "[axes]"), scriptMethod("getText", "[axes]"),
         scriptMethod("setRaw", "value, [axes]"), scriptMethod("setReal", "value, [axes]"),
         scriptMethod("setString", "text, [axes]"), scriptMethod("setText", "text, [axes]"),
         scriptMethod("realFromRaw", "value, [axes]"), scriptMethod("rawFromReal", "value, [axes]"),
         scriptMethod("hasAttribute", "name"), scriptMethod("getAttribute", "name"),
         scriptMethod("getAxisChannel", "axis", "EcuChannel"), scriptMethod("getAxisPosition", "axis")});
    // An entry lists only what its own level adds and names the class it extends. The names repeat
    // those in the builders by hand, so a member added to a builder must be added here as well to
    // be known to the editor.
    registerScriptClassMembers("EcuItemIndexed", "EcuItem",
                               {scriptProperty("displayIdentifier"), scriptProperty("longIdentifier"),
                                scriptProperty("identifier"), scriptProperty("vynIndex"),
                                scriptProperty("dependencyCount"), scriptProperty("isIgnoredInCompareAndConvert")});
    registerScriptClassMembers("EcuObject", "EcuItemIndexed",
                               {scriptProperty("address"), scriptProperty("elementSizeBytes"),
                                scriptProperty("profileCount"), scriptProperty("maxReal"), scriptProperty("minReal"),
                                scriptProperty("maxRaw"), scriptProperty("minRaw"), scriptProperty("hasEnumeration"),
                                scriptProperty("isSigned"), scriptProperty("isReadOnly"), scriptProperty("isBit")});
    registerScriptClassMembers(
        "EcuObjectScaled", "EcuObject",
        {scriptProperty("mask"), scriptProperty("c"), scriptProperty("m"), scriptProperty("minimum"),
         scriptProperty("maximum"), scriptProperty("hasUserScalar"), scriptProperty("hasFunctionTable"),
         scriptProperty("isCommCode"), scriptProperty("isReciprocal"), scriptProperty("isMasked"),
         scriptProperty("isFloatingPointRaw"), scriptProperty("isFloatingPoint")});
    // EcuOption and EcuChannel are both built by buildValued, so they share one list.
    const std::vector<ScriptMemberInfo> valued = {scriptProperty("value"), scriptProperty("real"),
                                                  scriptProperty("raw"), scriptProperty("text")};
    registerScriptClassMembers("EcuOption", "EcuObjectScaled", valued);
    registerScriptClassMembers("EcuChannel", "EcuObjectScaled", valued);
    for (const char* scaled : {"EcuTable", "EcuMap", "EcuChannelTable"})
        registerScriptClassMembers(scaled, "EcuObjectScaled", {});
    registerScriptClassMembers("EcuString", "EcuObject", {});
    for (const char* indexed : {"EcuRegion", "EcuLogMap", "EcuLogMapTarget"})
        registerScriptClassMembers(indexed, "EcuItemIndexed", {});
    registerScriptClassMembers("EcuCategory", "EcuItemIndexed",
                               {scriptProperty("displayName"), scriptProperty("parentIndex")});
    registerScriptClassMembers("EcuUserScalar", "EcuItemIndexed",
                               {scriptProperty("c"), scriptProperty("m"), scriptProperty("isFloatingPoint"),
                                scriptMethod("apply", "value, [axes]"), scriptMethod("applyInverse", "value, [axes]")});
}

void setItemSession(vorncom::Vyn* definition, vorncom::Ecu* session) {
    auto& sessions = definitionSessions();
    // Clears pairs with a null side along with any earlier pair of this definition, so a
    // definition never has more than one session in the list. The erasing must come before the
    // push, or it would take out the new pair too.
    std::erase_if(sessions, [&](const DefinitionSession& entry) {
        return !entry.definition.get() || !entry.session.get() || entry.definition.get() == definition;
    });
    // A null session thus ends the pairing: the old pair is already gone and none is added, and
    // the definition's items have no calibration from then on.
    if (definition && session) sessions.push_back({definition, session});
}

vorncom::ICalibration* itemCalibration(const vorncom::MetaObject& item) {
    vorncom::Vyn* definition = item.vyn();
    if (!definition) return nullptr;
    for (const DefinitionSession& entry : definitionSessions()) {
        vorncom::Ecu* session = entry.session.get();
        // The session must still be on this definition, since it may have changed since it was
        // paired, and must have a calibration loaded. The answer is worked out at each access and
        // not kept, so a change of session takes effect with the next read or write.
        if (entry.definition.get() == definition && session && session->vyn() == definition &&
            session->calibration().get())
            return session;
    }
    return nullptr;
}

bool replaceWithData(v8::Local<v8::Object> object, v8::Local<v8::Context> context, v8::Local<v8::Name> name,
                     v8::Local<v8::Value> value) {
    // Defining over the accessor would ask the accessor again: delete first.
    bool done = false;
    // Delete can fail with an exception or answer false for a property that cannot be removed. In
    // both cases nothing is defined and the accessor stays.
    if (!object->Delete(context, name).To(&done) || !done) return false;
    // The new property is an ordinary one that can be written and deleted, so a script may replace
    // the value afterwards.
    return object->CreateDataProperty(context, name, value).To(&done) && done;
}

v8::MaybeLocal<v8::Value> cachedItemObject(v8::Isolate* isolate, v8::Local<v8::Object> holder, EcuItemKind kind,
                                           vorncom::VynItem* item) {
    v8::Local<v8::Context> local = isolate->GetCurrentContext();
    // The key is made from the item's vynIndex and does not name the kind. One holder must
    // therefore serve one kind only, or two items with the same index would share an entry. The
    // item must not be null.
    const v8::Local<v8::String> key = isolateIndexedString(isolate, "_object_", item->vynIndex());
    // One read: an entry a script set to undefined counts as none.
    v8::Local<v8::Value> kept;
    if (!holder->Get(local, key).ToLocal(&kept)) return {};
    // Whatever is stored under the key is returned without a check of its type, even null or a
    // value a script put there.
    if (!kept->IsUndefined()) return kept;
    // The holder's own context is preferred, with the current one as a fallback. If neither is a
    // JScriptContext the result is empty without a script exception, so a caller cannot take an
    // empty result as a sign that one is pending.
    JScriptContext* context = JScriptContext::of(holder);
    if (!context) context = dynamic_cast<JScriptContext*>(Context::current(isolate));
    if (!context) return {};
    v8::Local<v8::Object> object = newItemObject(*context, itemKindInfo(kind).scriptClass, item);
    if (object.IsEmpty()) return {};
    // The wrapper is handed out only once it has been stored. Every later call then finds the same
    // object, and comparing two reads of one item with === gives true.
    if (holder->Set(local, key, object).IsNothing()) return {};
    return object;
}

}  // namespace jscript
