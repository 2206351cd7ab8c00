#pragma once
// The channel script of a displayed channel's entry: a script that defines
// calculateRaw(), which computes the raw value to use from the state of the
// ECU. The script sees the globals "app", "ecu" and "vyn"; its top level
// runs once per ECU object before calculateRaw is called. A script that
// lacks the function or fails in it reports one script error and is not
// run again until its text changes. A text set while a file whose scripts
// may not run is read (the script trust gate) is kept and computes nothing.
//
// GUI thread only (the script context is the main thread's).

#include "app/base/scripting/ScriptContext.h"
#include "app/base/tables/ParameterHandler.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <memory>

namespace vorncom {
class Ecu;
}

// The application's own script object, given to every channel script as
// "app"; null until the program sets it.
void setChannelScriptApplicationObject(void* application);

class ParamEntryScriptData : public vorn::RCObject, public vorn::IScriptable {
public:
    ParamEntryScriptData();
    ~ParamEntryScriptData() override;

    // Stores the text and compiles it anew; the script runs again from its
    // top level on the next evaluation.
    void setScript(const vorn::String& text) override;
    const vorn::String& script() const override { return m_text; }
    // "Channel script".
    vorn::String title() const override;
    jscript::Context* scriptContext() const override { return m_context.get(); }

    // The raw value calculateRaw() returns for the ECU object; 0.0 whenever
    // there is none.
    double calculateRaw(vorncom::Ecu* ecu);

    bool hasFailed() const { return m_failed; }
    // Whether the text came with a file whose scripts may not run.
    bool isBlocked() const { return m_blocked; }
    bool isPrepared() const { return m_prepared; }

private:
    bool ensureContext();
    void prepare(vorncom::Ecu* ecu);
    void fail(const char* message);

    vorn::String m_text;
    std::unique_ptr<jscript::Context> m_context;
    std::unique_ptr<jscript::Script> m_script;
    bool m_compiled = false;
    bool m_globalsInstalled = false;
    bool m_prepared = false;
    bool m_failed = false;
    bool m_blocked = false;
    vorncom::Ecu* m_ecu = nullptr;
};
