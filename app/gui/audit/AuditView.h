#pragma once
// The application view of an audit graph: the module bar above a scrolled
// drawing area that shows one graph of the view's tree at a time, painted
// through a back buffer. The mouse selects, moves, resizes and wires nodes
// (not while the layout is locked); the context menu adds, deletes, copies
// and pastes them. GUI thread only.

#include "app/base/audit/AuditGraph.h"
#include "app/gui/audit/AuditNodes.h"
#include "app/gui/audit/AuditPainter.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "ecu/definition/DataListeners.h"
#include "framework/gui/shell/DragDrop.h"

#include <wx/image.h>

#include <functional>
#include <memory>

class wxScrolledWindow;
class VynObjectSelectDialog;

namespace vorncom {
class CommsApi;
}

namespace vorn {

class AuditModuleBar;

// The drawing window of the audit view: a panel that always takes the
// keyboard focus, so keys reach the view's handler.
class AuditViewViewport : public gui::wx::Panel {
public:
    explicit AuditViewViewport(wxWindow* parent);
    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return true; }
};

class AuditView : public AppViewPanel, public AuditWindowHost, public gui::wx::IDragHandler {
public:
    explicit AuditView(wxWindow* parent);
    ~AuditView() override;

    AuditGraph& rootGraph() { return *m_root; }
    AuditGraph* shownGraph() const { return m_shown; }
    AuditModuleBar* moduleBar() const { return m_bar; }
    wxWindow* viewport() const { return m_viewport; }
    wxScrolledWindow* drawingArea() const { return m_area; }

    // AuditWindowHost
    wxWindow* graphWindow() override { return m_viewport; }
    void showGraph(AuditGraph& graph) override;
    void showMessage(const String& text) override;
    Session* auditSession() override { return session(); }
    vorncom::MetaObject* pickObject(vorncom::MetaObject* current) override;
    void contentChanged(AuditGraph& graph) override;
    std::shared_ptr<void> archiveContext(Archive& archive) override;

    bool locked() const { return m_root->navigationMode(); }
    void setLocked(bool on);
    void toggleLocked() { setLocked(!locked()); }

    // The graph pixels of a viewport point: the scroll origin added.
    wxPoint scrollOffset() const;
    // Marks the picture stale and repaints later; the layout counts as
    // changed and the scrolled area follows the shown graph's bounds.
    void relayout();
    // Relayout, then both the view and the drawing window repaint at once.
    void refresh() override;
    // Queued twice after the shown graph switches: embedded windows are
    // laid out by then.
    const Signal<>& refreshSignal() const { return m_repaintLater; }
    // The shown graph (or its tree) changed: relayout and listen anew.
    void onGraphChanged();

    // The audited objects' memory stays in what the ECU's comms read, at
    // this rate class, while their graph is shown: one listener per range
    // of the shown graph, tagged with the range's index. The values
    // themselves reach the nodes through their own handlers.
    static constexpr int32_t kListenerRateClass = 3;
    // Without a shown graph nothing changes; otherwise the old listeners
    // go first, and without an ECU none are registered.
    void registerDataListeners();
    void removeDataListeners();
    const std::vector<vorncom::DataListener>& dataListeners() const { return m_dataListeners; }
    void onListenedData(const vorncom::DataNotification&) {}
    // What the drawing area scrolls over: the shown graph's bounds from the
    // origin, at least 1 x 1, not shrinking while a drag runs.
    wxSize virtualSize() const { return m_virtualSize; }
    // Buffer renders so far: a view with nothing new to show renders none.
    int renderCount() const { return m_renders; }
    // Of those, the renders that drew only what a move of nodes changed.
    int partialRenderCount() const { return m_partialRenders; }
    // The picture as the view last drew it, and the same graph drawn whole
    // anew at the same size and scroll (what the picture must equal).
    wxImage picture() const;
    wxImage pictureDrawnWhole();

    // Commands on the shown graph; new nodes go to the context point.
    void setContextPoint(const wxPoint& graphPoint) { m_contextPoint = graphPoint; }
    void addNotes();
    void addOperator();
    void addSubmodule();
    void addJumpModule();
    // "Add Object...": the picker's objects, 10 pixels apart downwards from
    // the new-node position; addObjectsOf adds them without the picker.
    void addObjects();
    void addObjectsOf(const std::vector<vorncom::MetaObject*>& objects);
    // The context point raised to a grid step and snapped when the root snaps.
    wxPoint newNodePosition() const;
    // "Switch Object...": rebinds the node under the context point.
    void switchObject();
    // The picker over the session's definition; null without one.
    VynObjectSelectDialog* ensureObjectPicker();
    void copySelection();
    void paste() override;
    bool deleteSelection() override;
    void copy() override { copySelection(); }

    gui::wx::Icon icon() const override;
    // A bound colour changed (the user's scheme): drawn anew.
    void colourChanged(IColourSource* source) override;
    // The thirteen colours, bound to the user's audit colours.
    const AuditColours& colourRecord() const { return m_colours; }
    void setSession(Session* session) override;
    // The ECU object of the selected object node, if any.
    vorncom::MetaObject* currentObject() override;
    void serialize(Archive& archive) override;
    void defineProperties(PropertyModel& model) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    bool Show(bool show = true) override;
    // The docked window's caption names the root graph.
    void dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) override;

    // IDragHandler
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    // A drag cancelled with Escape connects nothing.
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    bool isImmediateDrag(const wxPoint&) override { return true; }

    // The framework's hook when the create dialog of a new node is shown:
    // tests answer it; by default the dialog runs modally.
    static std::function<int(AuditNodeConfigDialog&)>& createDialogRunner();

private:
    void updateVirtualSize();
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeftDClick(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void render();
    // Draws again only the damage of the nodes moved since the last render.
    void renderMoved();
    // Paints the picture into target: every item, or only the items that
    // meet one of the rectangles, each drawn inside them.
    void paintGraph(AuditPainter& painter, const std::vector<wxRect>* only);
    // Runs move (which moves the selection) and marks what it changed for
    // the next paint: the moved nodes' and their edges' pixels before and
    // after. Without a current picture to draw into, all is drawn anew.
    void moveDrawn(const std::function<void()>& move);
    // The pixels the picture is drawn into, whole or inside one rectangle
    // at a time; false when there is no picture of the viewport's size.
    bool withPixels(const std::function<void(const AuditPixels&)>& draw);
    wxPoint graphPoint(const wxPoint& viewportPoint) const;
    void removeLooseEdge();
    void addConfiguredNode(std::unique_ptr<AuditNode> node, AuditNodeConfigDialog* dialog);
    AuditPainter::Colours colours() const;

    AuditColours m_colours;
    AuditModuleBar* m_bar = nullptr;
    wxScrolledWindow* m_area = nullptr;
    wxWindow* m_viewport = nullptr;
    std::unique_ptr<AuditGraph> m_root;
    AuditGraph* m_shown = nullptr;
    AuditHit m_hit;
    AuditJunction* m_connectFrom = nullptr;
    wxPoint m_pressedPos, m_pressedSize;
    // The picture: a bitmap that keeps its pixels as a Cairo image surface,
    // drawn into in place, so that a paint sends it to the window without a
    // conversion; an image converted at each paint where the toolkit keeps
    // no such surface.
    wxBitmap m_screen;
    wxImage m_buffer;
    bool m_onSurface = false;
    bool m_stale = true;
    bool m_painting = false;
    int m_renders = 0;
    int m_partialRenders = 0;
    // What the picture holds: per edge and node of the shown graph, in its
    // order, the pixels drawing it covered, and the node's position then.
    struct Drawn {
        const void* item = nullptr;
        AuditRect rect;
        // An edge's pixels as rectangles along its curve.
        std::vector<AuditRect> tube;
        int x = 0, y = 0;
        bool moved = false;
    };
    std::vector<Drawn> m_drawnEdges, m_drawnNodes;
    const AuditGraph* m_drawnGraph = nullptr;
    wxPoint m_drawnScroll;
    // The tiles of the picture to draw again for moved nodes, a row of
    // columns after another; a move under way keeps the graph's change from
    // making all of it stale.
    static constexpr int kTile = 32;
    std::vector<uint8_t> m_damage;
    wxSize m_damageTiles;
    bool m_damaged = false;
    bool m_moving = false;
    // Marks the tiles a rectangle of the picture meets; how many were new.
    int markDamage(const AuditRect& rect);
    // The marked tiles as rectangles, runs along rows joined down.
    std::vector<wxRect> damageRects() const;
    void clearDamage();
    wxPoint m_contextPoint;
    bool m_band = false;
    wxPoint m_anchor;
    wxRect m_bandRect;
    bool m_dragLock = false;
    wxSize m_lockedSize;
    wxSize m_virtualSize{1, 1};
    Signal<> m_repaintLater;
    GuardedPtr<VynObjectSelectDialog> m_picker;
    GuardedPtr<GuardedObject> m_pickerDefinition;
    std::vector<vorncom::DataListener> m_dataListeners;
    // The listeners' callback, held here: the ECU's set holds it weakly.
    std::shared_ptr<vorncom::DataListenerCallback> m_listenerCallback;
    // Where the listeners were registered: removal goes there even when
    // the session has changed since.
    GuardedPtr<vorncom::CommsApi> m_listenerComms;
};

}  // namespace vorn
