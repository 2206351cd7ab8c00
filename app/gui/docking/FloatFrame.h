#pragma once
// The tool window a floating docked window lives in: the docked window's
// panel fills it and the frame's own title bar replaces the caption. The
// docked window creates and destroys it with its Floating state; the frame
// only takes part in the program's menu and shortcut routing while it lives.

#include "framework/gui/shell/Frame.h"

namespace vorn {

class FloatFrame : public gui::wx::Frame {
public:
    static constexpr long kStyle = wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT;

    FloatFrame(wxWindow* parent, const wxString& title);
    ~FloatFrame() override;
};

}  // namespace vorn
