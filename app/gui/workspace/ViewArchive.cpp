/*
 * Moves view windows in and out of an archive, with the same functions serving both directions.
 * serializeWindow is what docking calls: it opens the element and finds the parent window.
 * serialize then either names the existing window or has createWindow build one from the stored
 * name, and both routes end in serializeView, which leaves the state to the AppView itself.
 */
#include "app/gui/workspace/ViewArchive.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockLayoutArchive.h"
#include "app/gui/workspace/AppView.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <wx/window.h>

namespace vorn {

namespace ViewArchive {

void serialize(Archive& ar, wxWindow*& window, wxWindow* parent) {
    if (ar.isLoading()) {
        String name;
        archiveStringAttribute(ar, L"class", name);
        createWindow(ar, name, window, parent);
        return;
    }
    if (!window) return;
    String name = ViewRegistry::instance().classNameForWriting(*window);
    archiveStringAttribute(ar, L"class", name);
    serializeView(ar, window);
}

wxWindow* createWindow(Archive& ar, const String& name, wxWindow*& window, wxWindow* parent) {
    window = ViewRegistry::instance().create(name, parent);
    if (!window) return nullptr;
    try {
        serializeView(ar, window);
    } catch (...) {
        // The window was made for this read, so a failed read must not leave a half-read child
        // under the parent. The caller's reference is nulled as well, as it would otherwise point
        // at the deleted window.
        if (ar.isLoading()) {
            delete window;
            window = nullptr;
        }
        throw;
    }
    return window;
}

void serializeView(Archive& ar, wxWindow* window) {
    AppView* view = dynamic_cast<AppView*>(window);
    if (!view) throw ArchiveException(tr("Cannot serialize non AppView derived windows."));
    WindowArchiveScope scope(ar, window);
    view->serialize(ar);
}

}  // namespace ViewArchive

bool serializeWindow(Archive& ar, wxWindow*& window) {
    // Nothing to write: no element, as a reader would find none.
    if (!ar.isLoading() && !window) return false;
    ArchiveElement element(ar, L"window");
    if (!element) return false;
    wxWindow* parent = findContext<wxWindow>(ar);
    if (!parent) throw Exception(tr("serialize: invalid Window parent"));
    ViewArchive::serialize(ar, window, parent);
    return true;
}

}  // namespace vorn

CALVIX_REGISTER(vorn::installDockWindowArchiver(&vorn::serializeWindow))
