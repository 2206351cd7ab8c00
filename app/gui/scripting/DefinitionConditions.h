#pragma once
// Script conditions over a definition, for searches across definition
// files: one text run once per definition (the globals "def" and "vyn" are
// that definition's EcuDefinition object) and one run once per object (the
// global "object" is the object's item script object, the one its
// definition's collection caches). The scripts see no "app" and no ECU: they
// run on a context of their own, on the GUI thread's isolate when made
// there, else on an isolate of their own, used by the thread that made the
// conditions only. A condition whose script throws does not hold.

#include "framework/core/String.h"

#include <memory>

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

namespace jscript {

class DefinitionConditions {
public:
    // Throws vorn::Exception when the script platform does not run.
    DefinitionConditions();
    ~DefinitionConditions();
    DefinitionConditions(const DefinitionConditions&) = delete;
    DefinitionConditions& operator=(const DefinitionConditions&) = delete;

    // Compiles the texts (an empty text: no condition of that kind); throws
    // vorn::Exception with the compiler's message.
    void compile(const vorn::String& definitionCondition, const vorn::String& objectCondition);
    // Whether the definition condition holds (true without one).
    bool definitionHolds(vorncom::Vyn& definition);
    // Whether the object condition holds (true without one).
    bool objectHolds(vorncom::Vyn& definition, vorncom::MetaObject& object);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace jscript
