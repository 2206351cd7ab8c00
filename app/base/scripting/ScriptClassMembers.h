#pragma once
// What a script writer can learn of the script classes inside the program:
// each class's members with their arguments and, where a member gives an
// object of another script class, that class, so that a chain such as
// ecu.map("Fuel").setReal can be followed without running it. The binding
// of each class registers its members beside the code that binds them; the
// application's globals name the class of the object they hold. GUI thread.

#include <string>
#include <utility>
#include <vector>

namespace jscript {

struct ScriptMemberInfo {
    std::string name;
    // A method's arguments as a call writes them ("value, [axes]"; empty
    // for none); a property has no argument list.
    bool method = false;
    std::string arguments;
    // The script class of what the member gives; empty for anything else.
    std::string resultClass;
};

// A method and a property, for the tables of the bindings.
ScriptMemberInfo scriptMethod(const char* name, const char* arguments = "", const char* resultClass = "");
ScriptMemberInfo scriptProperty(const char* name, const char* resultClass = "");

// A class's own members and the class whose members it inherits (empty:
// none). A second registration of a name replaces the first.
void registerScriptClassMembers(const std::string& className, const std::string& baseClass,
                                std::vector<ScriptMemberInfo> members);
// Its own members, then its bases', each name once; empty for an unknown
// class.
std::vector<ScriptMemberInfo> scriptClassMembers(const std::string& className);
// The member of that name, found through the bases; false when none.
bool findScriptMember(const std::string& className, const std::string& member, ScriptMemberInfo& out);
// Every registered class, in name order; what the help's script reference
// documents.
std::vector<std::string> scriptClassNames();
// The class it was registered with as its base; empty for none or for an
// unknown class.
std::string scriptClassBase(const std::string& className);
// Its own members as registered, without its bases'.
std::vector<ScriptMemberInfo> ownScriptClassMembers(const std::string& className);

// The class of the object a global name holds ("app" App); empty for one
// with no class registered.
void registerGlobalScriptObject(const std::string& globalName, const std::string& className);
std::string globalScriptObjectClass(const std::string& globalName);
// Every registered global name with its class, in name order.
std::vector<std::pair<std::string, std::string>> globalScriptObjects();

// One line of what a class and each of its own members do, for the help's
// script reference; a second description of a class replaces the first.
void describeScriptClass(const std::string& className, std::string about,
                         std::vector<std::pair<std::string, std::string>> members);
// Empty when none is recorded.
std::string scriptClassAbout(const std::string& className);
// The member's line, recorded with the class that registers it.
std::string scriptMemberAbout(const std::string& className, const std::string& member);

// How a call tip shows a member: "setReal(value, [axes])", a property by
// its name alone.
std::string memberSignature(const ScriptMemberInfo& member);

}  // namespace jscript
