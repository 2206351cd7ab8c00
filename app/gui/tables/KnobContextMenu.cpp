/*
 * Binds a handler object to a knob window; on a context-menu event it shows a one-command menu and
 * passes the object to whatever link seam is installed at that moment.
 */
#include "app/gui/tables/KnobContextMenu.h"

#include "ecu/definition/MetaObject.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Menu.h"

#include <wx/app.h>
#include <wx/event.h>
#include <wx/window.h>

namespace {

IControllerLinks* g_links = nullptr;

class KnobContextMenuEventHandler {
public:
    KnobContextMenuEventHandler(wxWindow* knob, vorncom::MetaObject* object) : m_knob(knob), m_object(object) {}

    void operator()(wxContextMenuEvent& event) {
        // The object may go before the knob does, so the guarded pointer is read on each event.
        // Without an object or a calibration the event is skipped, which leaves it to other
        // handlers.
        vorncom::MetaObject* object = m_object.get();
        if (!object || !object->calibration()) {
            event.Skip();
            return;
        }
        vorn::gui::wx::MenuPopup menu;
        menu.append(kLinkToControllerCommand, vorn::tr("&Link to controller..."), vorn::String(), {});
        // From the keyboard the event has no position: the toolkit then
        // places the menu at the pointer.
        const wxPoint at = event.GetPosition() == wxDefaultPosition ? wxDefaultPosition
                                                                     : m_knob->ScreenToClient(event.GetPosition());
        // PopupMenu() runs its own event loop until the menu closes, and the object can be deleted
        // meanwhile. This pointer then reads null and the command is dropped.
        vorn::GuardedPtr<vorncom::MetaObject> target(object);
        m_knob->PopupMenu(&menu, at);
        if (menu.selectedId() != kLinkToControllerCommand || !target) return;
        if (IControllerLinks* links = controllerLinks()) links->showLinkDialog(target.get(), wxTheApp->GetTopWindow());
    }

private:
    wxWindow* m_knob;
    vorn::GuardedPtr<vorncom::MetaObject> m_object;
};

}  // namespace

IControllerLinks* controllerLinks() { return g_links; }

void setControllerLinks(IControllerLinks* links) { g_links = links; }

void bindKnobContextMenu(wxWindow* knob, vorncom::MetaObject* object) {
    if (!knob) return;
    knob->Bind(wxEVT_CONTEXT_MENU, KnobContextMenuEventHandler(knob, object));
}
