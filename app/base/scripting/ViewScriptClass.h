#pragma once
// The script classes of views: each application script context makes one
// class template per class name on first use and keeps it
// (JScriptContext::classTemplate). Every view has the generic view class;
// view kinds with members of their own have their own class, whose members
// the scripting binding gives their bodies. Free of the engine's headers,
// since every view includes it.

#include <memory>
#include <string>
#include <vector>

namespace jscript {
class JScriptContext;
}

namespace vorn {

// One class of one context: its name, the internal fields of its objects,
// its member names and the engine's template behind it.
class ScriptClassTemplate {
public:
    struct EngineTemplate;

    ScriptClassTemplate(std::string className, int internalFieldCount, std::vector<std::string> members,
                        std::unique_ptr<EngineTemplate> engineTemplate);
    ~ScriptClassTemplate();
    ScriptClassTemplate(const ScriptClassTemplate&) = delete;
    ScriptClassTemplate& operator=(const ScriptClassTemplate&) = delete;

    const std::string& className() const { return m_className; }
    int internalFieldCount() const { return m_internalFieldCount; }
    const std::vector<std::string>& members() const { return m_members; }
    EngineTemplate& engineTemplate() const { return *m_engineTemplate; }

private:
    std::string m_className;
    int m_internalFieldCount;
    std::vector<std::string> m_members;
    std::unique_ptr<EngineTemplate> m_engineTemplate;
};
using ScriptClassTemplatePtr = std::shared_ptr<ScriptClassTemplate>;

// The named class of that context: made on first use, then the same one.
ScriptClassTemplatePtr cachedClassTemplate(jscript::JScriptContext& context, const std::string& className,
                                           int internalFieldCount, const std::vector<std::string>& members);

// The class every view has unless its kind brings its own: two internal
// fields; its members come with the scripting binding.
inline constexpr const char* kGenericViewScriptClass = "AppView";

}  // namespace vorn
