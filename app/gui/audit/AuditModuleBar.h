#pragma once
// The strip at the top of the audit view: Back and Forward through the
// graphs shown, Up to the parent graph, and the path from the root to the
// shown graph, each segment showing its graph on a click and listing its
// modules in a drop-down. GUI thread only.

#include "app/base/audit/AuditGraph.h"
#include "framework/core/GuardedPtr.h"
#include "framework/gui/controls/Panel.h"

#include <wx/bitmap.h>

#include <deque>
#include <vector>

class wxMenu;

namespace vorn {

// The graphs shown, oldest first, and the current entry. Entries may die
// with their graphs; moving over them erases them.
class AuditHistory {
public:
    // A graph other than the current one drops what lay ahead of it.
    void record(AuditGraph* graph);
    // The live graph before, or after, the current entry, which it becomes;
    // null when there is none (dead entries met are erased either way).
    AuditGraph* back();
    AuditGraph* forward();
    bool canGoBack() const { return m_index >= 1; }
    bool canGoForward() const { return m_index >= 0 && size_t(m_index) + 1 < m_entries.size(); }
    int index() const { return m_index; }
    // Null for a dead entry.
    std::vector<AuditGraph*> entries() const;

private:
    std::deque<GuardedPtr<AuditGraph>> m_entries;
    int m_index = -1;
};

class AuditModuleBar : public gui::wx::Panel {
public:
    AuditModuleBar(wxWindow* parent, AuditHost& host);
    ~AuditModuleBar() override;

    // The graph the view shows now: into the history and onto the path.
    void setGraph(AuditGraph* graph);
    void clearPath();
    void back();
    void forward();
    void up();

    const AuditHistory& history() const { return m_history; }
    const std::vector<AuditGraph*>& path() const { return m_path; }
    AuditGraph* shown() const { return m_shown.get(); }
    // The button and segment rectangles of the last paint.
    wxRect backRect() const { return m_back; }
    wxRect forwardRect() const { return m_forward; }
    wxRect upRect() const { return m_up; }
    const std::vector<wxRect>& segmentRects() const { return m_segments; }
    // The drop-down of a segment's graph: the graph, then its modules.
    void fillSegmentMenu(wxMenu& menu, AuditGraph& graph);
    int paintCount() const { return m_paints; }

private:
    void onPaint(wxPaintEvent& event);
    void onClick(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void addSubmoduleItems(wxMenu& menu, AuditGraph& graph);
    void jump(AuditGraph* graph);
    void pathGraphDestroyed();

    AuditHost& m_host;
    AuditHistory m_history;
    std::vector<AuditGraph*> m_path;
    GuardedPtr<AuditGraph> m_shown;
    std::vector<wxRect> m_segments, m_dropDowns;
    wxRect m_back, m_forward, m_up;
    wxBitmap m_icons[6];  // back, forward, up: enabled then disabled
    wxBitmap m_dropDown, m_dropDownWhite;
    wxString m_tip;
    int m_paints = 0;
};

}  // namespace vorn
