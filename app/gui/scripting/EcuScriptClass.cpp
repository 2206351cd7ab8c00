#include "app/gui/scripting/EcuScriptClass.h"

#include "app/gui/scripting/EcuDefinitionScriptClass.h"
#include "app/gui/scripting/EcuItemScriptClass.h"
#include "ecu/definition/DataListeners.h"
#include "ecu/definition/Parameter.h"

#include "app/base/scripting/AppScriptClass.h"
#include "app/base/scripting/AsyncScript.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptClassMembers.h"
#include "app/base/scripting/ScriptConversion.h"
#include "app/base/scripting/ScriptEngine.h"
#include "app/base/scripting/ScriptEvents.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/protocol/Operation.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/services/threads/Timer.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace jscript {

namespace {

constexpr uint32_t kDefaultWaitMilliseconds = 20000;
constexpr uint32_t kWaitStepMilliseconds = 100;

EcuScriptHost& host() {
    static EcuScriptHost theHost;
    return theHost;
}

void returnBoolean(const v8::FunctionCallbackInfo<v8::Value>& info, bool value) {
    info.GetReturnValue().Set(v8::Boolean::New(info.GetIsolate(), value));
}

template <class Body>
void withEcu(const v8::FunctionCallbackInfo<v8::Value>& info, Body body) {
    callWithThis<vorncom::Ecu>(info, [&](vorncom::Ecu* ecu) { body(*ecu); });
}

// The engine behind the session's comms; null without comms or while no
// connection has made one.
vorncom::Comms* engineOf(const vorncom::Ecu& ecu) {
    auto* api = dynamic_cast<vorncom::CommsApi*>(ecu.comms());
    return api ? api->engine() : nullptr;
}

bool anyWritePending(const vorncom::Ecu& ecu) {
    vorncom::Comms* engine = engineOf(ecu);
    return engine && !engine->isWriteCacheEmpty();
}

// The script's name in diagnostics: the owner's source name, else "script".
vorn::String scriptOwnerName(v8::Isolate* isolate) {
    v8::Local<v8::StackTrace> trace = v8::StackTrace::CurrentStackTrace(isolate, 1);
    if (trace->GetFrameCount() > 0) {
        v8::Local<v8::String> name = trace->GetFrame(isolate, 0)->GetScriptName();
        if (!name.IsEmpty() && name->Length() > 0) return JSValueToString(isolate->GetCurrentContext(), name);
    }
    return vorn::String(L"script");
}

// One step of a wait: the asynchronous run's pause, else the event loop for
// that long with the other top-level windows disabled. False when the run
// was cancelled or the pause threw into the script (the wait ends then).
bool pauseForWait(v8::Isolate* isolate, uint32_t milliseconds) {
    if (AsyncScriptMonitorScope* scope = AsyncScriptMonitorScope::current()) return scope->pause(milliseconds);
    // The wait is bounded by its own time-out, not by the run's limit.
    ScriptWaitScope waiting(isolate);
    if (!wxTheApp) {
        wxMilliSleep(milliseconds);
        return true;
    }
    wxWindowDisabler disabler;
    wxGUIEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&loop](wxTimerEvent&) { loop.ScheduleExit(); });
    timer.StartOnce(int(milliseconds));
    loop.Run();
    return true;
}

// The waits' loop: done() is asked until it answers true or the time-out
// passes; a step never sleeps past the time-out nor longer than 100 ms.
template <class Done>
bool waitUntil(v8::Isolate* isolate, uint32_t timeout, Done done) {
    vorn::Stopwatch stopwatch;
    for (;;) {
        if (done()) return true;
        const uint64_t elapsed = stopwatch.elapsed();
        if (elapsed >= timeout) return false;
        const uint64_t remaining = timeout - elapsed;
        if (!pauseForWait(isolate, uint32_t(remaining > kWaitStepMilliseconds ? kWaitStepMilliseconds : remaining)))
            return false;
        if (isolate->IsExecutionTerminating()) return false;
    }
}

// The time-out argument: 20000 ms when absent or negative.
uint32_t timeoutArgument(const v8::FunctionCallbackInfo<v8::Value>& info) {
    if (info.Length() < 1 || info[0]->IsUndefined()) return kDefaultWaitMilliseconds;
    const int32_t value = QvJs_toInt32(info, 0);
    return value < 0 ? kDefaultWaitMilliseconds : uint32_t(value);
}

// Hexadecimal text to bytes; nothing for an odd count or another character.
std::optional<std::vector<uint8_t>> decodeHex(const std::string& text) {
    if (text.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        const int high = nibble(text[i]), low = nibble(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(uint8_t(high << 4 | low));
    }
    return bytes;
}

// ---- the definition ----

// Where the Ecu object keeps its EcuDefinition object, out of scripts' reach.
v8::Local<v8::Private> definitionKey(v8::Isolate* isolate) {
    return isolatePrivate(isolate, "calvix.ecuDefinitionObject");
}

// Ecu objects keep their EcuDefinition object in a third field, out of
// scripts' reach as the private key is, and read at a fraction of its cost
// (every ecu.map(name) asks); an Ecu object of two fields uses the key.
constexpr int kDefinitionField = 2;

// The session's current definition as an EcuDefinition object: the one made
// on the first read while that definition stays the session's, a new one
// once another is loaded. Undefined without a definition; empty with an
// exception pending.
v8::MaybeLocal<v8::Value> definitionObject(v8::Isolate* isolate, v8::Local<v8::Object> ecuObject, vorncom::Ecu& ecu) {
    vorncom::Vyn* definition = ecu.vyn();
    if (!definition) return v8::Undefined(isolate);
    v8::Local<v8::Context> local = isolate->GetCurrentContext();
    const bool field = detail::fieldsOf(isolate, ecuObject).count > kDefinitionField;
    v8::Local<v8::Value> kept;
    if (field)
        kept = ecuObject->GetInternalField(kDefinitionField);
    else if (!ecuObject->GetPrivate(local, definitionKey(isolate)).ToLocal(&kept))
        return {};
    // Only this function stores there, and only wrapped objects: their
    // field count needs no asking.
    if (kept->IsObject() && JSWrappedNativeOf<vorncom::Vyn>(kept.As<v8::Object>()) == definition) return kept;
    JScriptContext* context = JScriptContext::of(ecuObject);
    if (!context) return v8::Undefined(isolate);
    setItemSession(definition, &ecu);
    v8::Local<v8::Object> object = newDefinitionObject(*context, definition);
    if (object.IsEmpty()) return {};
    if (field)
        ecuObject->SetInternalField(kDefinitionField, object);
    else if (ecuObject->SetPrivate(local, definitionKey(isolate), object).IsNothing())
        return {};
    return object;
}

void readDefinition(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    vorncom::Ecu* ecu = JSPrivateCast<vorncom::Ecu>(isolate, info.This());
    if (!ecu) {
        info.GetReturnValue().SetNull();
        return;
    }
    v8::Local<v8::Value> object;
    if (definitionObject(isolate, info.This(), *ecu).ToLocal(&object)) info.GetReturnValue().Set(object);
}

vorncom::Vyn& loadedDefinition(vorncom::Ecu& ecu) {
    vorncom::Vyn* definition = ecu.vyn();
    if (!definition) throw vorn::Exception(vorn::tr("ECU Definition File not loaded"));
    return *definition;
}

// A finder: the first item of the kind with the name, as the cached object
// of the session's definition's collection of that kind.
template <EcuItemKind kind>
void findItem(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        v8::Isolate* isolate = info.GetIsolate();
        vorncom::Vyn& definition = loadedDefinition(ecu);
        v8::Local<v8::Context> local = isolate->GetCurrentContext();
        v8::Local<v8::Value> definitionValue, collectionValue;
        if (!definitionObject(isolate, info.This(), ecu).ToLocal(&definitionValue) || !definitionValue->IsObject())
            return;
        if (!definitionValue.As<v8::Object>()
                 ->Get(local, isolateString(isolate, itemKindInfo(kind).collection))
                 .ToLocal(&collectionValue))
            return;
        v8::Local<v8::Object> holder;
        if (!collectionValue->ToObject(local).ToLocal(&holder)) return;
        v8::Local<v8::String> name;
        if (info[0]->IsString())
            name = info[0].As<v8::String>();
        else if (!info[0]->ToString(local).ToLocal(&name))
            return;
        vorncom::VynItem* item = findItemByText(isolate, definition, kind, name);
        if (!item) {
            info.GetReturnValue().SetNull();
            return;
        }
        v8::Local<v8::Value> object;
        if (cachedItemObject(isolate, holder, kind, item).ToLocal(&object)) info.GetReturnValue().Set(object);
    });
}

// The channel "Analog NN" of an analog input, a new wrapper each call; the
// number is taken as an integer ("Analog 12" for 12.9).
void analogChannel(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        vorncom::Vyn& definition = loadedDefinition(ecu);
        if (info[0]->IsUndefined()) throw vorn::Exception(vorn::tr("Invalid argument"));
        char name[32];
        std::snprintf(name, sizeof name, "Analog %02d", int(QvJs_toInt32(info, 0)));
        vorncom::VynItem* channel = findItemByName(definition, EcuItemKind::Channel, vorn::String(name));
        if (!channel) {
            info.GetReturnValue().SetNull();
            return;
        }
        v8::Local<v8::Object> object = newItemObject(context, ScriptClass::EcuChannel, channel);
        if (!object.IsEmpty()) info.GetReturnValue().Set(object);
    });
}

// ---- members ----

void connect(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [](vorncom::Ecu&) {
        if (AppScriptOperations* app = AppScriptOperations::application()) app->requestConnect();
    });
}

void disconnect(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [](vorncom::Ecu&) {
        if (AppScriptOperations* app = AppScriptOperations::application()) app->disconnectEcu();
    });
}

void isWritePending(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        const uint32_t address = QvJs_toUint32(info, 0);
        const uint32_t size = QvJs_toUint32(info, 1);
        vorncom::Comms* engine = engineOf(ecu);
        returnBoolean(info, engine && engine->isWritePending(vorncom::EcuDataRef{address, size, 0}));
    });
}

void isAnyWritePending(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) { returnBoolean(info, anyWritePending(ecu)); });
}

void waitForWritesDone(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        const uint32_t timeout = timeoutArgument(info);
        vorn::GuardedPtr<vorncom::Ecu> session(&ecu);
        returnBoolean(info, waitUntil(info.GetIsolate(), timeout,
                                      [&] { return !session.get() || !anyWritePending(*session.get()); }));
    });
}

// Keeps the comms engine reading a range while the wait runs.
class ListenedRange {
public:
    ListenedRange(vorncom::Ecu& ecu, const vorncom::EcuDataRef& range) {
        m_facade = dynamic_cast<vorncom::CommsApi*>(ecu.comms());
        if (!m_facade.get()) return;
        static std::atomic<int32_t> nextTag{1};
        m_callback = std::make_shared<vorncom::DataListenerCallback>(nullptr);
        m_listener.callback = m_callback;
        m_listener.range = range;
        m_listener.tag = nextTag++;
        try {
            m_facade.get()->listeners().add(m_listener);
            m_facade.get()->updateListeners();
        } catch (const vorncom::DuplicateDataListenerException&) {
            m_facade = nullptr;
        }
    }
    ~ListenedRange() {
        vorncom::CommsApi* facade = m_facade.get();
        if (!facade) return;
        facade->listeners().remove(m_listener);
        facade->updateListeners();
    }
    ListenedRange(const ListenedRange&) = delete;
    ListenedRange& operator=(const ListenedRange&) = delete;

private:
    vorn::GuardedPtr<vorncom::CommsApi> m_facade;
    std::shared_ptr<vorncom::DataListenerCallback> m_callback;
    vorncom::DataListener m_listener;
};

void waitForEEDone(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        vorncom::Vyn& definition = loadedDefinition(ecu);
        const uint32_t timeout = timeoutArgument(info);
        vorncom::VynItem* found = findItemByName(definition, EcuItemKind::Channel, vorn::String(L"error ee checksum"));
        if (!found) found = findItemByName(definition, EcuItemKind::Channel, vorn::String(L"error checksum"));
        if (!found) {
            returnBoolean(info, true);
            return;
        }
        vorn::GuardedPtr<vorncom::MetaObject> channel(found);
        vorn::GuardedPtr<vorncom::Ecu> sessionOf(&ecu);
        const ListenedRange listened(ecu, found->dataRef());
        returnBoolean(info, waitUntil(info.GetIsolate(), timeout, [&] {
                          vorncom::MetaObject* item = channel.get();
                          if (!item) return false;
                          vorncom::Var value;
                          uint8_t status = vorncom::kStateNoCalibration;
                          vorncom::Ecu* session = sessionOf.get();
                          item->getReal(value, vorncom::SiteIndex::empty(), &status,
                                        session && session->calibration().get() ? session : nullptr);
                          return status != vorncom::kStateNoCalibration && value.isDefined() && value.toDouble() == 0.0;
                      }));
    });
}

void storeChanges(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        vorn::logging::info(vorn::String(L"Scripting: ") + scriptOwnerName(info.GetIsolate()) +
                            vorn::String(L" stores the ECU's changes"));
        EcuMediator* mediator = host().mediator ? host().mediator() : nullptr;
        if (mediator && mediator->calibration() == &ecu)
            mediator->commitCalibration();
        else if (vorncom::IEcuComms* comms = ecu.comms())
            comms->programEe();
        else
            throw vorn::Exception(vorn::tr("Comms protocol layer not created"));
        info.GetReturnValue().SetUndefined();
    });
}

void rawWrite(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        vorn::String text;
        if (!textArgument(info, 0, text)) return;
        const std::optional<std::vector<uint8_t>> bytes = decodeHex(std::string(text.ToUTF8().data()));
        if (!bytes) {
            returnBoolean(info, false);
            return;
        }
        vorncom::IEcuComms* comms = ecu.comms();
        if (!comms) throw vorn::Exception(vorn::tr("Comms protocol layer not created"));
        vorncom::CommsMessage message;
        message.type = vorncom::message_type::kRawFrame;
        message.dataRef = vorncom::EcuDataRef{0, uint32_t(bytes->size()), 0};
        message.data.assign(bytes->data(), uint32_t(bytes->size()));
        // The bytes stay out of the log; who sent how many does not.
        vorn::logging::info(vorn::String(L"Scripting: ") + scriptOwnerName(info.GetIsolate()) +
                            vorn::String(L" sends a raw write of ") +
                            vorn::String::FromUTF8(std::to_string(bytes->size()).c_str()) + vorn::String(L" bytes"));
        comms->queueMessage(message, -1, -1);
        returnBoolean(info, true);
    });
}

// Clears count bytes of ECU memory from the address, one write of a zero
// byte each, as an ECU operation of the session; returns before it runs.
void dbgClearArray(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        vorncom::IEcuTxnMediator* runner = ecu.comms() && host().operationRunner ? host().operationRunner(ecu) : nullptr;
        if (!runner) throw vorn::Exception(vorn::tr("No connection"));
        const uint32_t address = QvJs_toUint32(info, 0);
        const uint32_t count = QvJs_toUint32(info, 1);
        vorn::logging::info(vorn::String(L"Scripting: ") + scriptOwnerName(info.GetIsolate()) +
                            vorn::String(L" clears ") + vorn::String::FromUTF8(std::to_string(count).c_str()) +
                            vorn::String(L" bytes of ECU memory"));
        const vorn::RefCountedGuardedPtr<vorncom::EcuTransaction> clear(new vorncom::EcuClearArray(
            vorn::tr("Clear Array"), vorncom::EcuDataRef{address, 1, 0}, int(std::min<uint32_t>(count, INT32_MAX))));
        runner->runImmediately(clear.get(), vorncom::EcuCommsSignals());
    });
}

void getFileSetting(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        v8::Isolate* isolate = info.GetIsolate();
        vorn::String key;
        if (!textArgument(info, 0, key)) return;
        const bool hasDefault = info.Length() > 1;
        const vorn::Variant fallback = hasDefault ? valueToVariant(info[1], isolate) : vorn::Variant();
        const vorn::Variant value = ecu.valueForKey(key, fallback);
        if (!hasDefault && (value.type() == vorn::Variant::Null || value.type() == vorn::Variant::Empty)) {
            info.GetReturnValue().SetUndefined();
            return;
        }
        info.GetReturnValue().Set(variantToValue(value, isolate));
    });
}

void setFileSetting(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        vorn::String key;
        if (!textArgument(info, 0, key)) return;
        const vorn::Variant value = valueToVariant(info[1], info.GetIsolate());
        if (!isValidSettingKey(key)) throw vorn::Exception(vorn::tr("Invalid key format"));
        const bool changed = ecu.setValueForKey(key, value);
        if (changed) {
            EcuMediator* mediator = host().mediator ? host().mediator() : nullptr;
            if (mediator && !mediator->isModified()) mediator->setModified(true);
        }
        returnBoolean(info, changed);
    });
}

void clearFileSetting(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext&) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        vorn::String key;
        if (textArgument(info, 0, key)) ecu.clearValueForKey(key);
    });
}

void on(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    withEcu(info, [&](vorncom::Ecu& ecu) {
        vorn::String name;
        if (!textArgument(info, 0, name)) return;
        const std::string event(name.ToUTF8().data());
        v8::Local<v8::Object> target = info.This();
        v8::Local<v8::Value> handler = info[1];
        switch (ecuScriptEvent(event)) {
        case EcuScriptEvent::Invalid: return;
        case EcuScriptEvent::CalReset: connectSignalToJsEvent(context, target, event, ecu.calibrationReset, handler); return;
        case EcuScriptEvent::Change:
            connectCalChangeSignalToJsEvent(context, target, event, ecu.dataChanged, handler);
            return;
        case EcuScriptEvent::ChangedCal:
            connectCalChangeSignalToJsEvent(context, target, event, ecu.calibrationDataChanged, handler);
            return;
        case EcuScriptEvent::ChangedVolatile:
            connectCalChangeSignalToJsEvent(context, target, event, ecu.volatileDataChanged, handler);
            return;
        case EcuScriptEvent::ChangedDetails:
            connectCalChangeDetailsSignalToJsEvent(context, target, event, ecu.dataChanged, handler);
            return;
        case EcuScriptEvent::ChangedCalDetails:
            connectCalChangeDetailsSignalToJsEvent(context, target, event, ecu.calibrationDataChanged, handler);
            return;
        case EcuScriptEvent::ChangedVolatileDetails:
            connectCalChangeDetailsSignalToJsEvent(context, target, event, ecu.volatileDataChanged, handler);
            return;
        case EcuScriptEvent::ChangedLogMap:
            connectSignalToJsEvent(context, target, event, ecu.logMapChanged, handler,
                                   [](v8::Isolate* isolate, vorncom::LogMap* map, int x, int y) {
                                       std::vector<v8::Local<v8::Value>> values;
                                       values.push_back(map ? v8::Local<v8::Value>(toV8String(isolate, map->name()))
                                                            : v8::Local<v8::Value>(v8::Undefined(isolate)));
                                       values.push_back(v8::Integer::New(isolate, x));
                                       values.push_back(v8::Integer::New(isolate, y));
                                       return values;
                                   });
            return;
        case EcuScriptEvent::CommsStatusChanged: {
            const vorn::Signal<const vorncom::CommsStatus&>* signal =
                host().commsStatusSignal ? host().commsStatusSignal(ecu) : nullptr;
            if (!signal) {
                makeEventListener(info.GetIsolate(), handler);  // still refuses a non-function
                return;
            }
            connectSignalToJsEvent(context, target, event, *signal, handler,
                                   [](v8::Isolate* isolate, const vorncom::CommsStatus& status) {
                                       return std::vector<v8::Local<v8::Value>>{
                                           commsStatusToScript(isolate, status.word)};
                                   });
            return;
        }
        case EcuScriptEvent::ScalingChanged:
        case EcuScriptEvent::DynamicNamesChanged:
            // The session object raises neither; a listener is accepted
            // and never called.
            makeEventListener(info.GetIsolate(), handler);
            return;
        }
    });
}

// The removals match by the receiver and need no cast.
void removeListener(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    vorn::String name;
    v8::Local<v8::Value> event = info.Length() > 0 ? info[0] : v8::Local<v8::Value>(v8::Undefined(info.GetIsolate()));
    v8::Local<v8::Value> function =
        info.Length() > 1 ? info[1] : v8::Local<v8::Value>(v8::Undefined(info.GetIsolate()));
    v8::Local<v8::String> text;
    if (!event->ToString(info.GetIsolate()->GetCurrentContext()).ToLocal(&text)) return;
    name = JSValueToString(info.GetIsolate()->GetCurrentContext(), text);
    if (info.This().IsEmpty()) throw vorn::Exception(vorn::tr("Invalid object"));
    context.removeEventConnections(info.This(), std::string(name.ToUTF8().data()), function);
}

void removeAllListeners(const v8::FunctionCallbackInfo<v8::Value>& info, JScriptContext& context) {
    if (info.This().IsEmpty()) throw vorn::Exception(vorn::tr("Invalid object"));
    if (info.Length() < 1 || info[0]->IsUndefined()) {
        context.removeEventConnections(info.This());
        return;
    }
    vorn::String name;
    if (textArgument(info, 0, name)) context.removeEventConnections(info.This(), std::string(name.ToUTF8().data()));
}

template <ScriptOperation Body, int Minimum>
void member(const v8::FunctionCallbackInfo<v8::Value>& info) {
    QvJs_invoke(info, Body, Minimum);
}

// Read-only properties: null, with the cast's exception if any, on a
// receiver that is no Ecu object.
template <v8::Local<v8::Value> (*Read)(v8::Isolate*, vorncom::Ecu&)>
void property(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info) {
    vorncom::Ecu* ecu = JSPrivateCast<vorncom::Ecu>(info.GetIsolate(), info.This());
    if (!ecu) {
        info.GetReturnValue().SetNull();
        return;
    }
    info.GetReturnValue().Set(Read(info.GetIsolate(), *ecu));
}

v8::Local<v8::Value> readConnected(v8::Isolate* isolate, vorncom::Ecu& ecu) {
    vorncom::IEcuComms* comms = ecu.comms();
    return v8::Boolean::New(isolate, comms && (comms->statusWord() & vorncom::CommsStatus::kConnected));
}

v8::Local<v8::Value> readBaudRate(v8::Isolate* isolate, vorncom::Ecu& ecu) {
    vorncom::IEcuComms* comms = ecu.comms();
    return v8::Integer::NewFromUnsigned(isolate, comms ? comms->transferRate() : 0);
}

v8::Local<v8::Value> readOpsPerSecond(v8::Isolate* isolate, vorncom::Ecu& ecu) {
    vorncom::IEcuComms* comms = ecu.comms();
    return v8::Number::New(isolate, comms ? comms->operationsPerSecond() : 0.0);
}

void writeBaudRate(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info) {
    v8::Isolate* isolate = info.GetIsolate();
    vorncom::Ecu* ecu = JSPrivateCast<vorncom::Ecu>(isolate, info.This());
    if (!ecu) return;
    uint32_t rate = 0;
    if (!value->Uint32Value(isolate->GetCurrentContext()).To(&rate)) return;
    try {
        vorncom::IEcuComms* comms = ecu->comms();
        if (!comms) throw vorn::Exception(vorn::tr("Comms protocol layer not created"));
        comms->changeBaudRate(rate);
    } catch (const vorn::Exception& e) {
        JSThrow(isolate, e.message());
    } catch (const std::exception& e) {
        JSThrow(isolate, vorn::exceptionText(e));
    }
}

void buildEcu(JScriptContext& context, v8::Local<v8::ObjectTemplate> objectTemplate) {
    v8::Isolate* isolate = context.isolate();
    objectTemplate->SetInternalFieldCount(kDefinitionField + 1);
    for (const char* name : {"def", "vyn"})
        objectTemplate->SetAccessor(toV8String(isolate, name), &readDefinition, nullptr, v8::Local<v8::Value>(),
                                    v8::DEFAULT, v8::ReadOnly);
    objectTemplate->SetAccessor(toV8String(isolate, "commsOpsPerSec"), &property<&readOpsPerSecond>, nullptr,
                                v8::Local<v8::Value>(), v8::DEFAULT, v8::ReadOnly);
    objectTemplate->SetAccessor(toV8String(isolate, "currentBaudRate"), &property<&readBaudRate>, &writeBaudRate);
    struct Member {
        const char* name;
        v8::FunctionCallback callback;
    };
    for (const Member& m : {Member{"connect", &member<&connect, 0>}, Member{"disconnect", &member<&disconnect, 0>}})
        setTemplateFunction(isolate, m.name, objectTemplate, m.callback);
    objectTemplate->SetAccessor(toV8String(isolate, "isConnected"), &property<&readConnected>, nullptr,
                                v8::Local<v8::Value>(), v8::DEFAULT, v8::ReadOnly);
    const Member methods[] = {
        {"channel", &member<&findItem<EcuItemKind::Channel>, 1>},
        {"option", &member<&findItem<EcuItemKind::Option>, 1>},
        {"table", &member<&findItem<EcuItemKind::Table>, 1>},
        {"map", &member<&findItem<EcuItemKind::Map>, 1>},
        {"channelTable", &member<&findItem<EcuItemKind::ChannelTable>, 1>},
        {"ecuString", &member<&findItem<EcuItemKind::EcuString>, 1>},
        {"logMap", &member<&findItem<EcuItemKind::LogMap>, 1>},
        {"logMapTarget", &member<&findItem<EcuItemKind::LogMapTarget>, 1>},
        {"region", &member<&findItem<EcuItemKind::Region>, 1>},
        {"category", &member<&findItem<EcuItemKind::Category>, 1>},
        {"userScalar", &member<&findItem<EcuItemKind::UserScalar>, 1>},
        {"isWritePending", &member<&isWritePending, 2>},
        {"isAnyWritePending", &member<&isAnyWritePending, 0>},
        {"waitForWritesDone", &member<&waitForWritesDone, 0>},
        {"waitForEEDone", &member<&waitForEEDone, 0>},
        {"storeChanges", &member<&storeChanges, 0>},
        {"commitCalibration", &member<&storeChanges, 0>},
        {"analogChannel", &member<&analogChannel, 1>},
        {"getFileSetting", &member<&getFileSetting, 1>},
        {"setFileSetting", &member<&setFileSetting, 2>},
        {"clearFileSetting", &member<&clearFileSetting, 1>},
        {"rawWrite", &member<&rawWrite, 1>},
        {"dbgClearArray", &member<&dbgClearArray, 2>},
        {"on", &member<&on, 2>},
        {"removeListener", &member<&removeListener, 0>},
        {"removeAllListeners", &member<&removeAllListeners, 0>},
    };
    for (const Member& m : methods) setTemplateFunction(isolate, m.name, objectTemplate, m.callback);
}

}  // namespace

void setEcuScriptHost(EcuScriptHost newHost) { host() = std::move(newHost); }

void defineDefinitionGlobals(Context& context) {
    v8::Isolate* isolate = context.isolate();
    v8::HandleScope scope(isolate);
    ContextScope entered(context);
    v8::Local<v8::Value> ecuValue = context.globalProperty("ecu");
    if (!ecuValue->IsObject() || ecuValue.As<v8::Object>()->InternalFieldCount() < 2) return;
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::Object> ecuObject = ecuValue.As<v8::Object>();
    vorncom::Ecu* ecu = JSPrivateCast<vorncom::Ecu>(isolate, ecuObject);
    v8::Local<v8::Value> definition;
    if (!ecu || !definitionObject(isolate, ecuObject, *ecu).ToLocal(&definition) || !definition->IsObject()) return;
    v8::Local<v8::Object> global = context.localContext()->Global();
    for (const char* name : {"def", "vyn"}) {
        bool has = false;
        if (global->Has(context.localContext(), toV8String(isolate, name)).To(&has) && !has) {
            if (global->Set(context.localContext(), toV8String(isolate, name), definition).IsNothing()) return;
            context.keepGlobal(name);
        }
    }
}

namespace {

// The members buildEcu binds, as the editor offers them.
std::vector<ScriptMemberInfo> ecuMembers() {
    return {
        scriptProperty("def", "EcuDefinition"),
        scriptProperty("vyn", "EcuDefinition"),
        scriptProperty("commsOpsPerSec"),
        scriptProperty("currentBaudRate"),
        scriptMethod("connect"),
        scriptMethod("disconnect"),
        scriptProperty("isConnected"),
        scriptMethod("channel", "name", "EcuChannel"),
        scriptMethod("option", "name", "EcuOption"),
        scriptMethod("table", "name", "EcuTable"),
        scriptMethod("map", "name", "EcuMap"),
        scriptMethod("channelTable", "name", "EcuChannelTable"),
        scriptMethod("ecuString", "name", "EcuString"),
        scriptMethod("logMap", "name", "EcuLogMap"),
        scriptMethod("logMapTarget", "name", "EcuLogMapTarget"),
        scriptMethod("region", "name", "EcuRegion"),
        scriptMethod("category", "name", "EcuCategory"),
        scriptMethod("userScalar", "name", "EcuUserScalar"),
        scriptMethod("isWritePending", "address, size"),
        scriptMethod("isAnyWritePending"),
        scriptMethod("waitForWritesDone"),
        scriptMethod("waitForEEDone"),
        scriptMethod("storeChanges"),
        scriptMethod("commitCalibration"),
        scriptMethod("analogChannel", "index", "EcuChannel"),
        scriptMethod("getFileSetting", "key, [default]"),
        scriptMethod("setFileSetting", "key, value"),
        scriptMethod("clearFileSetting", "key"),
        scriptMethod("rawWrite", "hexText"),
        scriptMethod("dbgClearArray", "address, count"),
        scriptMethod("on", "eventName, callback"),
        scriptMethod("removeListener", "eventName, callback"),
        scriptMethod("removeAllListeners", "[eventName]"),
    };
}

}  // namespace

void registerEcuScriptClass() {
    registerScriptClassMembers("Ecu", std::string(), ecuMembers());
    registerEcuDefinitionScriptMembers();
    registerEcuItemScriptMembers();
    registerGlobalScriptObject("ecu", "Ecu");
    registerGlobalScriptObject("vyn", "EcuDefinition");
    registerGlobalScriptObject("def", "EcuDefinition");
    // A definition given to a context that has the session's ecu is that
    // ecu's definition object, so "vyn", "def" and ecu.def are one object.
    registerScriptClass(vorn::String("EcuDefinition"), [](Context& context, void* native) -> v8::Local<v8::Object> {
        JScriptContext* application = context.applicationContext();
        if (!application) return v8::Local<v8::Object>();
        auto* definition = static_cast<vorncom::Vyn*>(native);
        v8::Isolate* isolate = context.isolate();
        v8::Local<v8::Value> ecuValue = context.globalProperty("ecu");
        if (ecuValue->IsObject() && ecuValue.As<v8::Object>()->InternalFieldCount() > 1) {
            v8::TryCatch ignored(isolate);
            vorncom::Ecu* ecu = JSPrivateCast<vorncom::Ecu>(isolate, ecuValue.As<v8::Object>());
            v8::Local<v8::Value> object;
            if (ecu && definition && ecu->vyn() == definition &&
                definitionObject(isolate, ecuValue.As<v8::Object>(), *ecu).ToLocal(&object) && object->IsObject())
                return object.As<v8::Object>();
        }
        return newDefinitionObject(*application, definition);
    });
    registerScriptClass(vorn::String("Ecu"), [](Context& context, void* native) -> v8::Local<v8::Object> {
        JScriptContext* application = context.applicationContext();
        if (!application) return v8::Local<v8::Object>();
        v8::Local<v8::ObjectTemplate> objectTemplate = application->classTemplate(ScriptClass::Ecu, &buildEcu);
        v8::Local<v8::Object> object;
        if (!objectTemplate->NewInstance(context.localContext()).ToLocal(&object)) return object;
        JSSetPrivate(object, static_cast<vorncom::Ecu*>(native));
        return object;
    });
}

}  // namespace jscript
