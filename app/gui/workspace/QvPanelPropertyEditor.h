#pragma once
// The small panel that configuration dialogs of views embed to edit what
// every view has: its title, script identifier, preferred width and height
// and tool tip. Every change typed into one of its five fields is applied to
// the view at once. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/gui/controls/Panel.h"

namespace vorn {

class AppView;

namespace gui::wx {
class TextEdit;
}

class QvPanelPropertyEditor : public gui::wx::Panel {
public:
    QvPanelPropertyEditor(wxWindow* parent, AppView* view);

    // The view's present values into the fields again.
    void refresh();
    // All five fields into the view; a width or height that is no unsigned
    // decimal number leaves that dimension as it is.
    void apply();

    AppView* view() const;
    gui::wx::TextEdit* titleEdit() const { return m_title; }
    gui::wx::TextEdit* scriptIdEdit() const { return m_scriptId; }
    gui::wx::TextEdit* widthEdit() const { return m_width; }
    gui::wx::TextEdit* heightEdit() const { return m_height; }
    gui::wx::TextEdit* toolTipEdit() const { return m_toolTip; }

private:
    AppView* m_view;
    GuardedPtr<GuardedObject> m_viewAlive;
    bool m_guarded = false;
    gui::wx::TextEdit* m_title = nullptr;
    gui::wx::TextEdit* m_scriptId = nullptr;
    gui::wx::TextEdit* m_width = nullptr;
    gui::wx::TextEdit* m_height = nullptr;
    gui::wx::TextEdit* m_toolTip = nullptr;
    // Set while refresh writes the fields: their change notices are not
    // edits.
    bool m_refreshing = false;
};

}  // namespace vorn
