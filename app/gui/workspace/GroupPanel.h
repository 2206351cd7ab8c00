#pragma once
// The group view: a view that holds a whole work page, so that a set of
// views moves and resizes as one box on the surrounding page. The page's
// group command fills one from its selected windows; "Ungroup" puts them
// back on the surrounding page where they stood on the screen, selected.
// The inner page shows neither title bars nor borders of its own and offers
// no stretchable layout; a change of its layout marks the surrounding
// page's layout as changed. Registered as "GroupPanel". GUI thread only.

#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/WorkPage.h"

class wxRect;

namespace vorn {

class DockComponent;
class DockedWindow;

class GroupPanel : public AppViewPanel, public IGroupView {
public:
    explicit GroupPanel(wxWindow* parent);
    ~GroupPanel() override;

    WorkPage* innerPage() const override { return m_page; }

    // The inner page takes the docked window at the rectangle (in the inner
    // page's coordinates); null is ignored.
    void addWindow(DockedWindow* window, const wxRect& rect);
    int childCount() const;
    DockComponent* childAt(int index) const;

    // Puts every docked window of the inner page onto the surrounding page
    // at the place it has on the screen, selects them there and closes the
    // group; an empty group just closes. Nothing happens off a work page or
    // without a docked window.
    void ungroup();

    void serialize(Archive& ar) override;
    void paste() override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void setToolTip(const String& text) override;
    String defaultTitle() override;
    gui::wx::Icon icon() const override;
    bool Show(bool show = true) override;

private:
    void innerLayoutChanged();

    WorkPage* m_page = nullptr;
};

}  // namespace vorn
