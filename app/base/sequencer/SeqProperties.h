#pragma once
// The property forms the sequence steps publish: plain texts saved by a
// given rule, script texts edited in the script editor, and the fail mode,
// which shows, archives and reaches scripts by its enumerators' names.

#include "app/base/instruments/ScriptProperty.h"
#include "app/base/sequencer/SeqItemTypes.h"

#include "framework/core/EnumPolicy.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/String.h"

#include <functional>

namespace vorn {

class IScriptable;

struct SeqFailModePolicy : EnumPolicy<SeqItemFailMode> {
    using EnumPolicy<SeqItemFailMode>::EnumPolicy;
    Variant toVariant(SeqItemFailMode mode) const { return Variant(seqItemFailModeName(mode)); }
    bool fromVariant(const Variant& value, SeqItemFailMode& out) const {
        bool ok = false;
        const String name = value.toString(&ok);
        if (!ok) return false;
        out = seqItemFailModeFromName(name);
        return true;
    }
};

// A text whose default is the empty text.
inline RCPtr<Property> makeSeqTextProperty(const char* key, const String& label, const String& help, int saveMode,
                                           std::function<String()> getter,
                                           std::function<void(const String&)> setter) {
    return makeFunctionProperty<String>(key, label, help,
                                        PropertyPolicyWithDefault<String, StringPropertyPolicy>(String(), saveMode),
                                        std::move(getter), std::move(setter));
}

// A script text, never saved with the properties: the step writes it as an
// element of its own.
inline RCPtr<Property> makeSeqScriptProperty(const char* key, const String& label, const String& help,
                                             const String& editorTitle, IScriptable* owner,
                                             std::function<String()> getter,
                                             std::function<void(const String&)> setter) {
    ScriptPropertyPolicy policy(editorTitle, owner);
    policy.saveMode = PropertyPolicy::SaveNever;
    return makeScriptProperty(key, label, help, policy, std::move(getter), std::move(setter));
}

}  // namespace vorn
