#pragma once
// A script a client compiles and runs in a scripting context of its own on
// the GUI thread's isolate, with the application's objects as globals
// ("app", and "ecu", "vyn" and "def" while a calibration is open), and the
// script's global functions handed out one object per GetFunction. A
// function object keeps its script alive; it loses its binding on every
// later Compile, CompileFile or Execute and binds again on its next Call.
//
// Compile and run errors still go to the application's script error
// reporting; LastError and LastErrorCode also describe the last one of
// this script ("Line n: " and the first line of its text).
//
// The client is the user (the server's peer check), so its scripts run
// without the question asked of scripts that arrive in foreign layouts.

#include "app/gui/automation/CalvixInterfaces.h"
#include "app/gui/automation/ComObject.h"

#include <memory>

namespace vorn::automation {

class ComScriptPrivate;

class ComScript final : public ComDispatchObject<ICalvixScript, ComScript> {
public:
    // Throws vorn::Exception when there is no script engine.
    ComScript();
    ~ComScript() override;

    HRESULT get_LastError(String* value) override;
    HRESULT get_LastErrorCode(uint32_t* value) override;
    HRESULT Compile(const String& script, int32_t* ok) override;
    HRESULT Execute(AutomationValue* ret) override;
    HRESULT GetFunction(const String& name, IDispatch** func) override;
    HRESULT CompileFile(const String& path, int32_t* ok) override;

    String lastErrorText() const override;
    static const DispatchTable<ComScript>& dispatchTable();

    ComScriptPrivate& holder() { return *m_holder; }

private:
    std::unique_ptr<ComScriptPrivate> m_holder;
};

class ComScriptFunctionPrivate;

class ComScriptFunction final : public ComDispatchObject<ICalvixScriptFunction, ComScriptFunction> {
public:
    ComScriptFunction(ComScript* script, const String& name);
    ~ComScriptFunction() override;

    HRESULT Bind(int32_t* ok) override;
    HRESULT Call(const AutomationValue& args, AutomationValue* ret) override;

    String lastErrorText() const override;
    static const DispatchTable<ComScriptFunction>& dispatchTable();

private:
    std::unique_ptr<ComScriptFunctionPrivate> m_holder;
};

}  // namespace vorn::automation
