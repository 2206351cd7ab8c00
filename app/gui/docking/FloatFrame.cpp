/*
 * Registers the frame with the action handler while it is being built and detaches it again as it
 * is destroyed.
 */
#include "app/gui/docking/FloatFrame.h"

#include "framework/gui/controls/ActionHandler.h"

namespace vorn {

FloatFrame::FloatFrame(wxWindow* parent, const wxString& title)
    : gui::wx::Frame(parent, title, kStyle, "FloatFrame", wxDefaultSize) {
    gui::wx::ActionHandler::instance().registerFloatingFrame(this);
    gui::wx::attachActionHandler(this);
}

FloatFrame::~FloatFrame() { gui::wx::detachActionHandler(this); }

}  // namespace vorn
