#pragma once
// The icon, action and user-wizard property kinds of the button and combo
// box views. An action property holds a command id or "wizard/<id>" as
// UTF-8 text and is edited in an editable combo box listing the top-level
// wizards, then every command; a wizard property holds a wizard id, picked
// in a grid over the wizard tree; an icon property holds a picture, shown
// by its name without its endings ("{icon}" for a picture without a name)
// and chosen in the icon dialog.
//
// GUI thread only.

#include "app/gui/workspace/IconDialogItem.h"
#include "framework/core/Archive.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Icon.h"

#include <functional>
#include <string>

class wxWindow;

// Shared by the two id kinds: text is the id's UTF-8 decoding.
struct NarrowIdPolicy : vorn::PropertyPolicy {
    explicit NarrowIdPolicy(long style = vorn::kPropertyEditorBorderNone) { editorStyle = style; }
    vorn::String toText(const std::string& id) const;
    bool parseText(const vorn::String& text, std::string& out) const;
    vorn::Variant toVariant(const std::string& id) const { return vorn::Variant(toText(id)); }
    bool fromVariant(const vorn::Variant& value, std::string& out) const;
    static bool isDefaultValue(const std::string& id) { return id.empty(); }
    void describeEditor(vorn::PropertyEditorRequest& request) const { request.kind = vorn::PropertyEditorKind::Text; }
};

struct ActionPropertyPolicy : NarrowIdPolicy {
    using NarrowIdPolicy::NarrowIdPolicy;
    // "wizard/" and each top-level wizard's id in byte order, then every
    // command id in the table's order.
    static std::vector<std::string> choices();
    wxWindow* createEditor(const vorn::PropertyEditorRequest& request) const;
};

struct UserWizardIdPropertyPolicy : NarrowIdPolicy {
    using NarrowIdPolicy::NarrowIdPolicy;
    wxWindow* createEditor(const vorn::PropertyEditorRequest& request) const;
};

struct IconPropertyPolicy : vorn::PropertyPolicy {
    // The icon size names resolve against (vorn::IconSize).
    int iconSize = vorn::IconSizeSmall;

    explicit IconPropertyPolicy(int iconSize = vorn::IconSizeSmall, long style = vorn::kPropertyEditorBorderNone)
        : iconSize(iconSize) {
        editorStyle = style;
    }

    // Empty without a source; the name without ".autotheme", then without
    // ".png", ".ico" or ".svg"; "{icon}" when that leaves nothing.
    vorn::String toText(const vorn::gui::wx::Icon& icon) const;
    // A name ending in ".png" is a resource picture, any other a themed
    // icon's base name.
    bool parseText(const vorn::String& text, vorn::gui::wx::Icon& out) const;
    vorn::Variant toVariant(const vorn::gui::wx::Icon& icon) const { return vorn::Variant(icon); }
    bool fromVariant(const vorn::Variant& value, vorn::gui::wx::Icon& out) const;
    static bool sameValue(const vorn::gui::wx::Icon& a, const vorn::gui::wx::Icon& b);
    static bool isDefaultValue(const vorn::gui::wx::Icon& icon) { return !icon.hasSource(); }
    void describeEditor(vorn::PropertyEditorRequest& request) const { request.kind = vorn::PropertyEditorKind::Text; }
    wxWindow* createEditor(const vorn::PropertyEditorRequest& request) const;

    // The picture itself, as icons are kept in layouts: a name alone would
    // lose whether it was a file or a themed icon, and an embedded picture.
    template <class P>
    void serializeValue(vorn::Archive& archive, P& property) const {
        vorn::gui::wx::Icon icon;
        if (archive.isLoading()) {
            icon.serialize(archive);
            property.setTypedValue(icon);
        } else {
            icon = property.value();
            icon.serialize(archive);
        }
    }
};

using ActionPropertyBase = vorn::PropertyBase2<vorn::IntToType<1>, std::string, ActionPropertyPolicy>;
using UserWizardIdPropertyBase = vorn::PropertyBase2<vorn::IntToType<1>, std::string, UserWizardIdPropertyPolicy>;
using IconPropertyBase = vorn::PropertyBase2<vorn::IntToType<1>, vorn::gui::wx::Icon, IconPropertyPolicy>;

vorn::RCPtr<vorn::Property> makeActionProperty(const char* key, const vorn::String& label, const vorn::String& help,
                                               std::function<std::string()> getter,
                                               std::function<void(const std::string&)> setter,
                                               const ActionPropertyPolicy& policy = ActionPropertyPolicy());
vorn::RCPtr<vorn::Property> makeUserWizardIdProperty(
    const char* key, const vorn::String& label, const vorn::String& help, std::function<std::string()> getter,
    std::function<void(const std::string&)> setter,
    const UserWizardIdPropertyPolicy& policy = UserWizardIdPropertyPolicy());
vorn::RCPtr<vorn::Property> makeIconProperty(const char* key, const vorn::String& label, const vorn::String& help,
                                             std::function<vorn::gui::wx::Icon()> getter,
                                             std::function<void(const vorn::gui::wx::Icon&)> setter,
                                             const IconPropertyPolicy& policy = IconPropertyPolicy());
