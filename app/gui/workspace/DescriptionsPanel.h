#pragma once
// The side panel that shows, as HTML, what the ECU definition says about the
// session's current object: names, description (its object elements made
// links), limits, aliases, old names, references both ways and the
// technical data. It keeps a back/forward history of the objects shown,
// follows links to other objects by making them current, and opens the
// definition's source file at the object's line. One panel per process.
// GUI thread only.
//
// Source files open in the A2L code viewer unless DescriptionsPanelHooks
// sends them elsewhere.

#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/colour.h>

#include <functional>
#include <vector>

namespace vorncom {
class MetaObject;
}

namespace vorn {

namespace gui::wx {
class AuiToolBar;
class HtmlView;
}  // namespace gui::wx

struct DescriptionsPanelHooks {
    // Shows the file scrolled to the line (counted from 1); unset, the code
    // viewer shows it, scrolled unless it showed the file already.
    std::function<void(const String& path, int line)> openSource;
    // Tells the user something went wrong; a message box when unset.
    std::function<void(const String& text)> showMessage;
};
void setDescriptionsPanelHooks(DescriptionsPanelHooks hooks);

struct DescriptionColours {
    wxColour background;
    wxColour text;
    wxColour link;
};

// The link scheme of an object kind ("vparam" for channels, "voption",
// "vmap", "vtable", "vlogmap", "vlogmaptarget", "vparamtable"); empty for
// kinds that have none.
String descriptionLinkScheme(int kind);
// The kind a scheme names; -1 for any other text.
int descriptionLinkKind(const String& scheme);
// The page for the object; "No object selected." for null.
String descriptionHtml(vorncom::MetaObject* object, const DescriptionColours& colours);

class DescriptionsPanel : public AppViewPanel {
public:
    enum ToolId : int { BackTool = 6301, ForwardTool, CodePathTool };

    explicit DescriptionsPanel(wxWindow* parent);
    ~DescriptionsPanel() override;

    // The panel the view registry made, or null.
    static DescriptionsPanel* instance();

    void setSession(Session* session) override;
    // Shows the object and, unless the panel walks its own history,
    // records it after the present entry (dropping those beyond).
    void showObject(vorncom::MetaObject* object);
    void back();
    void forward();
    bool canGoBack() const;
    bool canGoForward() const;
    int historySize() const { return int(m_history.size()); }
    int historyCursor() const { return m_cursor; }

    // The selected text, or all of it when nothing is selected.
    void copy() override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void serialize(Archive& ar) override { AppView::serialize(ar); }

    // "code://" opens the source; an object scheme makes the named object
    // of the session's definition current; anything else does nothing.
    void openLink(const String& target);
    // Asks for the root folder of source files; Cancel keeps the present.
    void selectCodePath();
    const String& sourceRoot() const { return m_sourceRoot; }
    void setSourceRoot(const String& root) { m_sourceRoot = root; }

    const String& html() const { return m_html; }
    gui::wx::HtmlView* htmlView() const { return m_htmlView; }
    gui::wx::AuiToolBar* toolBar() const { return m_toolBar; }

private:
    void goTo(int index);
    void updateButtons();
    void openSourceLink(const String& rest);
    void onHtmlRightUp(wxMouseEvent& event);

    gui::wx::AuiToolBar* m_toolBar = nullptr;
    gui::wx::HtmlView* m_htmlView = nullptr;
    SignalConnection m_currentObjectConnection;
    String m_html;
    std::vector<GuardedPtr<vorncom::MetaObject>> m_history;
    int m_cursor = -1;
    bool m_navigating = false;
    bool m_shownWhileNavigating = false;
    String m_sourceRoot;
    bool m_sourceRootRead = false;
};

}  // namespace vorn
