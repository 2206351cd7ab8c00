#pragma once
// The side panel from which the user takes views: the catalogue of the open
// calibration (ViewCatalogue.h) in a tree, whose entries open as docked
// views on the current tab, on a new tab, by double click or Enter, or by a
// drag onto a page. Several selected entries merge where they can (many
// channels make one channel list), and more than 20 views are added only
// after a question. The panel can split into a second tree that shows the
// children of the entry selected in the first, keeps its tree's expansion
// and selection per definition, and edits user entries (cut, copy, paste,
// delete, rename). One panel per process, named "ViewsPanel".
//
// Also here: ComponentDragData, the payload of dragged entries, and
// CancelDialog, the modal dialog that runs one long step with a Cancel
// button. GUI thread only.

#include "app/base/workspace/ViewItemModel.h"
#include "app/base/workspace/ViewsExpandState.h"
#include "app/gui/docking/DockEvents.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/KeyboardFind.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxyTree.h"
#include "framework/gui/grids/AutoScroller.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/DragDrop.h"

#include <wx/dataobj.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class wxCheckBox;
class UserLogMap;

namespace vorncom {
class MetaObject;
}

namespace vorn {

class IPropertyProvider;

namespace gui::wx {
class Splitter;
}

class ViewsPanel;
class WorkPage;

// A drag payload: an optional text and named lists of strings. Drop
// targets in the program read the named lists of the dragged object; a
// copy on the clipboard carries them as NUL-terminated UTF-8 strings, read
// back into the lists a receiving object names (setFormatData with none).
class ComponentDragData : public wxDataObject {
public:
    ComponentDragData() = default;

    void setText(const String& text) {
        m_text = text;
        m_hasText = true;
    }
    bool hasText() const { return m_hasText; }
    // Replaces the strings of the format of that name, or adds the format.
    void setFormatData(const String& formatName, const std::vector<String>& strings);
    // Leaves out unchanged when the format is absent.
    void formatData(const String& formatName, std::vector<String>& out) const;
    // Appends the strings to the format of that name (exact name), or adds
    // the format with them: several dragged entries add up.
    void addValues(const String& formatName, const std::vector<String>& strings);
    void values(const String& formatName, std::vector<String>& out) const { formatData(formatName, out); }
    const std::vector<std::pair<wxDataFormat, std::vector<String>>>& formats() const { return m_formats; }

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buffer) const override;
    // Only into a named list; the text is never read back.
    bool SetData(const wxDataFormat& format, size_t length, const void* buffer) override;

private:
    String m_text;
    bool m_hasText = false;
    std::vector<std::pair<wxDataFormat, std::vector<String>>> m_formats;
};

// Runs one step inside its own modal loop, with a Cancel button. The step
// asks isCancelled() between its pieces of work.
class CancelDialog : public gui::wx::CustomDialog {
public:
    using Step = std::function<void(CancelDialog&)>;
    static constexpr int kQuietMs = 100;

    CancelDialog(wxWindow* parent, const String& title, Step step);
    int ShowModal() override;
    // Nothing in the first 100 ms; then lets pending events through and
    // answers whether Cancel ended the dialog (kept once true).
    bool isCancelled();
    // Tests move the dialog's clock forward.
    void addElapsedForTest(long ms) { m_elapsedOffset += ms; }
    wxWindow* cancelButton() const { return m_cancel; }

    // The running dialog, null when none runs.
    static CancelDialog* running();

private:
    Step m_step;
    wxStopWatch m_clock;
    long m_elapsedOffset = 0;
    bool m_cancelled = false;
    bool m_ended = false;
    wxWindow* m_cancel = nullptr;
};

// One of the panel's two trees: a tree grid over a subtree of the
// catalogue, each row drawn with its entry's icon and name.
class ViewItemTreeGrid : public gui::wx::TreeGrid {
public:
    ViewItemTreeGrid(wxWindow* parent, ViewsPanel* panel);
    ~ViewItemTreeGrid() override;

    // The catalogue (null for none); the subtree starts at the whole tree.
    void setCatalogue(ViewItemModel* model);
    ViewItemModel* catalogue() const { return m_catalogue.get(); }
    ModelProxySubTree& subtree() { return m_subtree; }
    // The entry of a grid row; null for none.
    AbstractViewItem* entryAtRow(int row);
    // The selected entries, in selection order.
    std::vector<AbstractViewItem*> selectedEntries();
    // The grid row of an entry (opening its ancestors); -1 when not shown.
    int rowOfEntry(const AbstractViewItem* entry);
    void selectEntry(const AbstractViewItem* entry);
    ModelIndex catalogueIndexOfRow(int row);

    void onKeyDown(wxKeyEvent& event) override;
    void onCellDoubleClick(gui::wx::GridCellEvent& event) override;
    // Selects the row through the tree's own index of it.
    bool selectPrefix(const String& text, int column, int startRow) override;
    // Typing the beginning of an entry's name selects it.
    GridKbdFindController& findController() { return m_find; }
    // One step of the drag auto-scroller: a row up or down.
    void scrollOneRow(int direction);

private:
    ViewsPanel* m_panel;
    GuardedPtr<ViewItemModel> m_catalogue;
    ModelProxySubTree m_subtree;
    GridKbdFindController m_find;
};

class ViewsPanelConfigDialog;

// What the panel asks of the program around it. Unset, message boxes are
// the application's.
struct ViewsPanelHooks {
    // A message box: the text and its style; answers the button's id.
    std::function<int(const String& text, long style)> messageBox;
};
void setViewsPanelHooks(ViewsPanelHooks hooks);

// The labels of the application's edit commands, shortcut after a tab, by
// the command's name ("editCut", "editCopy", "editPaste", "editDelete");
// empty when the command table has none. The command table stands above
// the views, so the program installs this. Unset, or for an empty answer,
// the panel uses its own labels ("Cu&t\tCtrl+X" ...).
void setEditCommandLabels(std::function<String(const char* name)> labels);
String editCommandLabel(const char* name);

// The editor of a user log map, which stands above the views: opens an edit
// dialog for the map (under parent) and answers it. Unset, the panel offers
// no "&Edit User Log Map Definition...".
using UserLogMapEditorFactory = std::function<wxWindow*(wxWindow* parent, Session* session, UserLogMap* map)>;
void setUserLogMapEditorFactory(UserLogMapEditorFactory factory);
// Shows the map's open edit dialog again, or opens one under the
// application's top window and shows it without blocking; at most one per
// map. Null when no editor is installed.
wxWindow* editUserLogMap(Session* session, UserLogMap* map);

// Posts a refresh of the properties panel for provider, run later on the
// GUI thread: only while guard still lives and the panel shows provider.
void boundUpdatePropertiesFor(IPropertyProvider& provider, const GuardedObject* guard);

// Runs one long step under a cancel dialog, one dialog at a time: a dialog
// still held from before is ended first (and destroyed, unless its step
// still runs: its own run destroys it when the step returns); each dialog
// goes when its step is over.
class CancelDialogRunner {
public:
    CancelDialogRunner() = default;
    ~CancelDialogRunner();
    CancelDialogRunner(const CancelDialogRunner&) = delete;
    CancelDialogRunner& operator=(const CancelDialogRunner&) = delete;

    // The dialog's answer (wxID_CANCEL whether the step finished or was
    // cancelled; isCancelled in the step tells which).
    int run(wxWindow* parent, const String& title, CancelDialog::Step step);
    CancelDialog* current() const { return m_current.get(); }
    // Milliseconds since the last run started.
    long elapsed() const { return m_clock.Time(); }

private:
    void clear();
    wxWeakRef<CancelDialog> m_current;
    wxStopWatch m_clock;
};

class ViewsPanel : public AppViewPanel,
                   public gui::wx::IDragHandler,
                   public IDragDockSource,
                   public gui::wx::ModelEditorFactory {
public:
    static constexpr int kLargeAddition = 20;

    explicit ViewsPanel(wxWindow* parent);
    ~ViewsPanel() override;

    // The one panel; null when none exists.
    static ViewsPanel* instance();
    // The one panel, made under parent on first use, or moved under parent
    // when it lives elsewhere; null when there is none and no parent.
    static ViewsPanel* instance(wxWindow* parent);

    // ---- view hooks ----
    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    void serialize(Archive& ar) override;
    void configure() override;
    void dockedWindowChanged(DockedWindow* docked, DockedWindowInfo* info) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void cut() override { cutEntry(); }
    void copy() override { copyEntry(); }
    void paste() override { pasteEntry(); }
    bool deleteSelection() override { return deleteEntries(); }

    // ---- entries ----
    void cutEntry();
    void copyEntry();
    void pasteEntry();
    bool deleteEntries();
    void openSelectedInCurrentTab();
    void openSelectedInNewTab();
    bool isSplitView() const;
    void setSplitView(bool on);
    AbstractViewItem* currentEntry();
    ViewItemList selectedEntries();
    // Expands folders into their entries and merges channel and option
    // lists, as a selection is opened.
    static ViewItemList expandAndMerge(const std::vector<AbstractViewItem*>& entries);
    void activateEntry(AbstractViewItem* entry);

    ViewItemTreeGrid* mainTree() const { return m_main; }
    ViewItemTreeGrid* subTree() const { return m_sub; }
    gui::wx::Splitter* splitter() const { return m_splitter; }
    ViewItemModel* catalogue() const { return m_model.get(); }
    AbstractViewItem* clipboardEntry() const { return m_clipboard.get(); }
    ViewsPanelConfigDialog* configDialog() const { return m_configDialog.get(); }
    CancelDialogRunner& addRunner() { return m_addRunner; }
    const gui::wx::AutoScroller& autoScroller() const { return m_autoScroller; }

    // ---- expansion state ----
    String expandStatePath() const;
    void saveExpandState();
    void restoreExpandState();

    // ---- dragging ----
    void startEntryDrag(ViewItemTreeGrid* tree, int button, const wxPoint& screenPoint);
    const ViewItemList& dragItems() const { return m_dragItems; }

    // IDragHandler
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    // IDragDockSource
    void dragEnded(bool notDropped) override;
    int32_t dragData() override { return 0; }
    void takeComponents(DockArea* area, bool peek, std::vector<RefCountedGuardedPtr<DockComponent>>& out) override;
    wxWindow* createDragFrame(DockArea* area) override;
    void dragLayout(DockLayoutRecord& out) override;
    wxDataObject* dataObject() override;

    // ModelEditorFactory
    wxWindow* createEditor(wxWindow* parent, Model& model, const ModelIndex& index,
                           const gui::wx::ModelEditorStyle& style, ModelEditorHost* host) override;
    void commit(wxWindow* editor, Model& model, const ModelIndex& index, const gui::wx::ModelEditorStyle& style,
                ModelEditorHost* host) override;

private:
    ViewItemTreeGrid* focusedTree();
    // Asks before more than 20 views; true to go on.
    bool confirmCount(size_t count);
    int messageBox(const String& text, long style);
    void onMainSelection();
    void onSubSelection();
    void onModelRebuilt();
    void saveRows(ViewItemTreeGrid& tree, const ModelIndex& parent, ExpandStateRows& out);
    void restoreRows(ViewItemTreeGrid& tree, const ModelIndex& parent, const ExpandStateRows& rows);
    WorkPage* pageUnder(const wxPoint& screenPoint);
    void refreshCaptionButtons();

    gui::wx::Splitter* m_splitter = nullptr;
    ViewItemTreeGrid* m_main = nullptr;
    ViewItemTreeGrid* m_sub = nullptr;
    GuardedPtr<ViewItemModel> m_model;
    std::vector<SignalConnection> m_modelConnections;
    ViewItemPtr m_clipboard;
    GuardedPtr<ViewsPanelConfigDialog> m_configDialog;
    bool m_split = false;
    bool m_destroying = false;
    bool m_refreshPending = false;

    // The running drag.
    ViewItemList m_dragItems;
    wxWeakRef<WorkPage> m_dragPage;
    ViewItemTreeGrid* m_dragTree = nullptr;
    ModelSelection m_dropHighlight;
    bool m_highlightSaved = false;
    std::unique_ptr<ComponentDragData> m_dragData;
    gui::wx::AutoScroller m_autoScroller;
    CancelDialogRunner m_addRunner;
};

// The panel's options: "Split View".
class ViewsPanelConfigDialog : public gui::wx::Dialog {
public:
    explicit ViewsPanelConfigDialog(ViewsPanel* panel);
    ~ViewsPanelConfigDialog() override;
    // The check box follows the panel.
    void refresh();
    wxCheckBox* splitCheck() const { return m_split; }

private:
    GuardedPtr<ViewsPanel> m_panel;
    wxCheckBox* m_split = nullptr;
};

}  // namespace vorn
