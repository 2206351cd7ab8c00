#pragma once
// The common part of the map and table views that host one scrolled table
// graph (the table graph view, the map slice view): the keyboard's
// selection commands, select all and none, copy, the follow mode with its
// commands and the follow items of the context menu all go to the graph.
// The derived view makes the graph in its constructor.
//
// GUI thread only.

#include "app/gui/tables/MetaModelView.h"

#include <string>

class TableGraphPanel;
class TableGraphPanelScrolled;

class TableGraphHostView : public MetaModelView {
public:
    TableGraphPanelScrolled* scrolledGraph() const { return m_graph; }
    TableGraphPanel* panel() const;

    bool toggleFollowHard();
    bool toggleFollowSoft();
    bool selectSiteAtCursor();
    // The print hook: redraws the graph (the screenshot and print code call
    // it before they copy the window).
    virtual void printClient();

    // ---- MetaModelView ----
    bool moveSelection(int dx, int dy) override;
    bool extendSelection(int dx, int dy) override;
    void collapseSelection() override;
    bool moveSelectionToEdge(int dx, int dy) override;
    bool extendSelectionToEdge(int dx, int dy) override;
    AbstractMetaObjectModelProxy* valueModel() override;
    double softSelectionRange() const override;
    void setFollowMode(int mode) override;
    int followMode() const override;
    void setTrailMode(int) override {}
    int trailMode() const override { return kTrailNo; }

    // ---- AppView ----
    void selectAll() override;
    void selectNone() override;
    void copy() override;
    void beforePrintClient() override { printClient(); }

protected:
    explicit TableGraphHostView(wxWindow* parent);

    // Sets the mode as the user's choice: the properties panel and the
    // layout learn of it.
    void applyFollowMode(int mode);
    // Runs the graph command of that name or help id when it is a follow
    // command; false for any other.
    bool runAction(const std::string& key);
    // The "Follow ECU Mode" submenu, a separator and the follow commands.
    void appendFollowItems(vorn::gui::wx::MenuPopup& menu);

    TableGraphPanelScrolled* m_graph = nullptr;
};
