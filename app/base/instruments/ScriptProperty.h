#pragma once
// The script property of the scripted views: the script text, shown in a
// read-only field as its one line or "{Script}" for several lines, with a
// "..." button that opens the script in the script editor. The editor is a
// window of a higher layer, which installs its maker
// (setScriptPropertyEditorMaker); until it does, the property has no
// editor. The archive and the variant hold the text itself.
//
// GUI thread only.

#include "framework/core/Archive.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/String.h"

#include <functional>

class wxWindow;

namespace vorn {
class IScriptable;
}

struct ScriptPropertyPolicy : vorn::StringPropertyPolicy {
    // The script editor's caption.
    vorn::String title;
    // The scripting part of the view that owns the script; may be null.
    vorn::IScriptable* owner = nullptr;

    ScriptPropertyPolicy() = default;
    ScriptPropertyPolicy(const vorn::String& title, vorn::IScriptable* owner, long windowStyle = vorn::kPropertyEditorBorderNone)
        : title(title), owner(owner) {
        editorStyle = windowStyle;
    }

    // Empty, the script's one line, or the translated "{Script}".
    static vorn::String displayText(const vorn::String& script);

    vorn::String toText(const vorn::String& script) const { return displayText(script); }
    static bool isDefaultValue(const vorn::String& script) { return script.IsEmpty(); }
    wxWindow* createEditor(const vorn::PropertyEditorRequest& request) const;

    // The attribute "value" holds the script itself.
    template <class P>
    void serializeValue(vorn::Archive& archive, P& property) const {
        vorn::String text;
        if (archive.isLoading()) {
            vorn::archiveStringAttribute(archive, L"value", text);
            property.setTypedValue(text);
        } else {
            text = property.value();
            vorn::archiveStringAttribute(archive, L"value", text);
        }
    }
};

using ScriptPropertyBase = vorn::PropertyBase2<vorn::IntToType<1>, vorn::String, ScriptPropertyPolicy>;

// Makes the editor of the request's property with the request's style.
using ScriptPropertyEditorMaker =
    std::function<wxWindow*(const vorn::PropertyEditorRequest& request, const ScriptPropertyPolicy& policy)>;
void setScriptPropertyEditorMaker(ScriptPropertyEditorMaker maker);

// A script property over a getter and a setter of its view.
vorn::RCPtr<vorn::Property> makeScriptProperty(const char* key, const vorn::String& label, const vorn::String& help,
                                               const ScriptPropertyPolicy& policy,
                                               std::function<vorn::String()> getter,
                                               std::function<void(const vorn::String&)> setter);
