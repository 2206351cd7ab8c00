#pragma once
// The script classes of views as the scripting engine builds them: a class
// template opaque to views, made by one engine instance (one script
// context) and kept there by class name. Every view has the generic view
// class; view kinds with members of their own have their own class. The
// engine implements IScriptClassEngine; views depend on nothing else of it.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

// A class template of the script engine, opaque to views.
class ScriptClassTemplate {
public:
    virtual ~ScriptClassTemplate() = default;
};
using ScriptClassTemplatePtr = std::shared_ptr<ScriptClassTemplate>;

// What a view asks of one script engine instance to get its class.
class IScriptClassEngine {
public:
    virtual ~IScriptClassEngine() = default;
    // Null when the engine cannot build it.
    virtual ScriptClassTemplatePtr buildClassTemplate(const std::string& className, int internalFieldCount,
                                                      const std::vector<std::string>& members) = 0;
    // The templates built in this instance, by class name.
    std::map<std::string, ScriptClassTemplatePtr> classTemplates;
};

// The named class of that engine: built on first use, then reused. Null
// when it cannot be built (a later call tries again).
ScriptClassTemplatePtr cachedClassTemplate(IScriptClassEngine& engine, const std::string& className,
                                           int internalFieldCount, const std::vector<std::string>& members);

// The class every view has unless its kind brings its own: two internal
// fields; its members come with the scripting binding.
inline constexpr const char* kGenericViewScriptClass = "AppView";

}  // namespace vorn
