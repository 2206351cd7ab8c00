/*
 * Copies the log formats' kinds into a table kept for the life of the process, looks them up by
 * key or id, and fills the framework's default icon slots.
 */
#include "app/base/core/BuiltInArt.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "logdata/formats/LogFileTypes.h"

#include <wx/string.h>

namespace vorn {

const std::vector<LogFileKind>& logFileKinds() {
    // The function-local static runs the lambda once, and the const vector is not resized
    // afterwards, so pointers into it stay valid.
    static const std::vector<LogFileKind> kinds = [] {
        std::vector<LogFileKind> out;
        for (const yev::LogKind& kind : yev::logKinds())
            out.push_back(LogFileKind{kind.code, kind.extension, kind.description});
        return out;
    }();
    return kinds;
}

const LogFileKind* findLogFileKind(const String& key) {
    // The first match wins: "ZOLLOG" finds the kind with the key "ZolLog", while ".ZolLog" finds
    // nothing because the keys hold no dot.
    for (const LogFileKind& kind : logFileKinds())
        if (wxString(kind.key).IsSameAs(wxString(key), false)) return &kind;
    return nullptr;
}

const LogFileKind* findLogFileKind(int32_t id) {
    for (const LogFileKind& kind : logFileKinds())
        if (kind.id == id) return &kind;
    return nullptr;
}

void installFrameworkIcons() {
    namespace gw = gui::wx;
    gw::Button::defaultOkIcon() = gw::findThemedPng(String("tick.png"));
    gw::Button::defaultCancelIcon() = gw::findThemedPng(String("cross.png"));
    gw::GenericModelEditor::setDefaultAddRemoveIcons(gw::findThemedPng(String("plus.png")),
                                                     gw::findThemedPng(String("delete.png")));
    gw::GenericModelEditor::setDefaultUpDownIcons(gw::findThemedPng(String("arrow-up.png")),
                                                  gw::findThemedPng(String("arrow-down.png")));
}

}  // namespace vorn
