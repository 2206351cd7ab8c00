#pragma once
// The simulator's channel scripts on the script engine: each script text
// gets a context of its own whose top level runs once, then its
// "calculateRaw" is called with the channel's raw value on every tick. A
// script that does not compile, lacks the function or fails in it is
// reported once (the script error window shows it) and gives 0 from then on,
// so a broken script does not report on every tick. GUI thread only.

#include "app/base/scripting/ScriptContext.h"
#include "app/base/simulator/SimChannelRow.h"

#include <map>
#include <memory>

namespace vorncom {

class EngineSimRawScript : public ISimRawScript {
public:
    explicit EngineSimRawScript(const vorn::String& text);
    ~EngineSimRawScript() override;
    EngineSimRawScript(const EngineSimRawScript&) = delete;
    EngineSimRawScript& operator=(const EngineSimRawScript&) = delete;

    double calculateRaw(int32_t argument) override;
    bool hasFailed() const { return m_failed; }

private:
    bool prepare();
    double fail(const vorn::String& message);

    vorn::String m_text;
    std::unique_ptr<jscript::Context> m_context;
    std::unique_ptr<jscript::Script> m_script;
    bool m_prepared = false;
    bool m_failed = false;
};

// The evaluators of the rows' script texts, kept from tick to tick while a
// row still has that text (a script's globals live on between ticks).
class SimRawScripts {
public:
    // The evaluator of the text, made on first use.
    std::shared_ptr<ISimRawScript> scriptFor(const vorn::String& text);
    // Forgets the evaluators of texts that were not asked for since the last
    // call: rows whose script changed or went.
    void dropUnused();
    size_t size() const { return m_scripts.size(); }

private:
    struct Kept {
        std::shared_ptr<ISimRawScript> script;
        bool used = false;
    };
    std::map<vorn::String, Kept> m_scripts;
};

}  // namespace vorncom
