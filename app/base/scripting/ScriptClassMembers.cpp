/*
 * Keeps three tables keyed by name: script classes with their base and members, help texts for
 * classes, and the class behind each global name. Registration writes whole entries and lookups
 * hand back copies, so nothing a caller holds points into a table. Inherited members are gathered
 * by walking base names at lookup time, so a class may be registered before its base. An unknown
 * name gives an empty result rather than an error. The tables take no lock.
 */
#include "app/base/scripting/ScriptClassMembers.h"

#include <iterator>
#include <map>
#include <set>
#include <utility>

namespace jscript {

namespace {

struct ClassEntry {
    std::string base;
    std::vector<ScriptMemberInfo> members;
};

// A local static is made at first use, so a registration run while static objects elsewhere are
// still being built finds its table ready. texts() and globals() work the same way.
std::map<std::string, ClassEntry>& classes() {
    static std::map<std::string, ClassEntry> table;
    return table;
}

// Kept apart from ClassEntry, so a class can be described before it is registered.
struct ClassText {
    std::string about;
    std::map<std::string, std::string> members;
};

std::map<std::string, ClassText>& texts() {
    static std::map<std::string, ClassText> table;
    return table;
}

std::map<std::string, std::string>& globals() {
    static std::map<std::string, std::string> table;
    return table;
}

}  // namespace

ScriptMemberInfo scriptMethod(const char* name, const char* arguments, const char* resultClass) {
    return ScriptMemberInfo{name, true, arguments, resultClass};
}

ScriptMemberInfo scriptProperty(const char* name, const char* resultClass) {
    return ScriptMemberInfo{name, false, std::string(), resultClass};
}

void registerScriptClassMembers(const std::string& className, const std::string& baseClass,
                                std::vector<ScriptMemberInfo> members) {
    classes()[className] = ClassEntry{baseClass, std::move(members)};
}

std::vector<ScriptMemberInfo> scriptClassMembers(const std::string& className) {
    std::vector<ScriptMemberInfo> out;
    std::set<std::string> names;
    std::set<std::string> visited;  // a base naming its own descendant ends the walk
    // With A based on B and B on A, the walk gives A's members, then B's, and stops as A is
    // already in visited. A base that is not registered ends it with what was gathered so far.
    for (std::string at = className; !at.empty() && visited.insert(at).second;) {
        const auto found = classes().find(at);
        if (found == classes().end()) break;
        // The derived class comes first, so its member hides one of the same name in a base.
        for (const ScriptMemberInfo& m : found->second.members)
            if (names.insert(m.name).second) out.push_back(m);
        at = found->second.base;
    }
    return out;
}

bool findScriptMember(const std::string& className, const std::string& member, ScriptMemberInfo& out) {
    // Searching the gathered list finds an override before the member it hides. Without a match
    // out keeps its old value.
    for (const ScriptMemberInfo& m : scriptClassMembers(className))
        if (m.name == member) {
            out = m;
            return true;
        }
    return false;
}

std::vector<std::string> scriptClassNames() {
    std::vector<std::string> out;
    for (const auto& [name, entry] : classes()) out.push_back(name);
    return out;
}

std::string scriptClassBase(const std::string& className) {
    const auto found = classes().find(className);
    return found == classes().end() ? std::string() : found->second.base;
}

std::vector<ScriptMemberInfo> ownScriptClassMembers(const std::string& className) {
    const auto found = classes().find(className);
    return found == classes().end() ? std::vector<ScriptMemberInfo>() : found->second.members;
}

void registerGlobalScriptObject(const std::string& globalName, const std::string& className) {
    globals()[globalName] = className;
}

std::string globalScriptObjectClass(const std::string& globalName) {
    const auto found = globals().find(globalName);
    return found == globals().end() ? std::string() : found->second;
}

std::vector<std::pair<std::string, std::string>> globalScriptObjects() {
    return std::vector<std::pair<std::string, std::string>>(globals().begin(), globals().end());
}

void describeScriptClass(const std::string& className, std::string about,
                         std::vector<std::pair<std::string, std::string>> members) {
    ClassText& text = texts()[className];
    text.about = std::move(about);
    text.members = std::map<std::string, std::string>(std::make_move_iterator(members.begin()),
                                                      std::make_move_iterator(members.end()));
}

std::string scriptClassAbout(const std::string& className) {
    const auto found = texts().find(className);
    return found == texts().end() ? std::string() : found->second.about;
}

std::string scriptMemberAbout(const std::string& className, const std::string& member) {
    // Bases are not searched: the line of an inherited member has to be asked for with the base's
    // name.
    const auto found = texts().find(className);
    if (found == texts().end()) return std::string();
    const auto line = found->second.members.find(member);
    return line == found->second.members.end() ? std::string() : line->second;
}

std::string memberSignature(const ScriptMemberInfo& member) {
    // A method without arguments still shows its brackets, as in "name()".
    return member.method ? member.name + "(" + member.arguments + ")" : member.name;
}

}  // namespace jscript
