#pragma once
// A work page's script on the engine: an asynchronous script that, posted
// by each run, defines the page's globals in their order ("window", "app",
// "ecu", "vyn", "def") as objects of the script classes registered for
// them, and reports its end through the page's completion signal. A page
// destroyed while its script pauses leaves the script to end first: it goes
// after its run. GUI thread.

#include "app/base/scripting/AsyncScript.h"
#include "app/gui/workspace/WorkPage.h"

#include <memory>
#include <vector>

class PageScript : public vorn::IPageScript, public vorn::GuardedObject {
public:
    explicit PageScript(const void* owner);
    ~PageScript() override;

    void setSource(const vorn::String& text) override;
    const vorn::String& source() const override;
    void setName(const vorn::String& name) override;
    // 1 from a run's request until its end, else 0.
    int state() const override { return m_pending; }
    void run(const std::vector<vorn::ScriptGlobal>& globals) override;
    jscript::Context* context() const override;

    jscript::AsyncScript& script() const;

    // The script class each kind of global is made by.
    static const char* scriptClassOf(vorn::ScriptGlobal::Kind kind);

private:
    class Script;
    std::unique_ptr<Script> m_script;
    int m_pending = 0;
};

namespace jscript {
// Pages get their scripts from the engine from now on.
void installPageScripts();
}  // namespace jscript
