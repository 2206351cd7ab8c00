/*
 * Shows a session's catalogue of view items as a tree, optionally with a second tree for the
 * children of the selection, and turns chosen items into docked views. Both trees share one
 * catalogue model and address its items by catalogue indexes, which a subtree proxy translates to
 * grid rows. Commands start from the tree that holds the keyboard focus, flatten and merge its
 * selected items, and create views inside a modal cancel dialog. Drags offer the same items to the
 * dock area under the pointer or copy them into a user folder. Setting a session saves the old
 * expansion state before the model is exchanged and restores the new one afterwards.
 */
#include "app/gui/workspace/ViewsPanel.h"
#include "app/base/browser/UserLogMap.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/session/Session.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/docking/DockDrop.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "app/gui/workspace/ViewCatalogue.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Archive.h"
#include "framework/core/HookSlots.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/BitmapGridCellRenderer.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/ButtonSupport.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cstring>

namespace vorn {

namespace gw = gui::wx;

namespace {

// The first panel built takes this slot and a later one does not replace it; the destructor
// empties it only when the slot holds the panel being destroyed.
ViewsPanel* g_instance = nullptr;
constexpr const char* kConfigGeometryKey = "ViewsPanelConfigDialog/geometry";

// The store is a function-local static, so it is built on first use and can be filled during
// static initialisation, whatever order the program's source files are initialised in.
ViewsPanelHooks& viewsPanelHookStore() {
    static ViewsPanelHooks hooks;
    return hooks;
}

// An item without an icon gives an empty Icon, so no resource is looked up under an empty name.
gw::Icon entryIcon(const ViewItemIcon& icon) { return icon.isEmpty() ? gw::Icon() : gw::findThemedPng(icon.name); }

template <class T, class Policy, class Getter, class Setter>
RCPtr<Property> functionProperty(const char* name, const String& label, const String& help, Getter getter,
                                 Setter setter) {
    auto accessor = makePropertyAccessor(std::move(getter), std::move(setter));
    return RCPtr<Property>(new Property2<decltype(accessor), Policy>(
        makePropertyDescription(String(name), label, help), Policy(), std::move(accessor)));
}

// The help topic on the window, when the help texts hold it.
void helpTopic(const char* id, wxWindow* window) {
    if (HelpIds::instance().find(id)) AssignHelpId(std::string(id), window);
}

// Renderer callback: object is the tree registered in the ViewItemTreeGrid constructor. The row is
// translated to a catalogue index first, because in the second tree row 0 is the first child of
// the shown item and not the first item of the catalogue. When the item has no icon, out stays as
// the renderer passed it.
void iconOfCell(void* object, gw::GridCellRenderInfo& info, wxBitmap& out) {
    auto* tree = static_cast<ViewItemTreeGrid*>(object);
    ViewItemModel* model = tree->catalogue();
    if (!model) return;
    const ModelIndex index = tree->catalogueIndexOfRow(info.row);
    const bool expanded = tree->isRootExpanded(index);
    const ViewItemIcon icon = expanded ? model->expandedIconAt(index) : model->iconAt(index);
    if (!icon.isEmpty()) out = gw::findThemedPng(icon.name).bitmap(tree);
}

}  // namespace

void setViewsPanelHooks(ViewsPanelHooks hooks) { viewsPanelHookStore() = std::move(hooks); }

namespace {

std::function<String(const char*)>& editLabelStore() {
    static std::function<String(const char*)> labels;
    return labels;
}

UserLogMapEditorFactory& logMapEditorStore() {
    static UserLogMapEditorFactory factory;
    return factory;
}

// The open edit dialog of each user log map.
std::vector<std::pair<const UserLogMap*, wxWeakRef<wxWindow>>>& logMapEditors() {
    static std::vector<std::pair<const UserLogMap*, wxWeakRef<wxWindow>>> editors;
    return editors;
}

}  // namespace

void setEditCommandLabels(std::function<String(const char* name)> labels) { editLabelStore() = std::move(labels); }

namespace {
// The slot holds a check and not a copy: the lambda looks into the store each time it is called,
// so labels set after start-up count as well.
const vorn::HookSlot kHookSlotEditCommandLabels("EditCommandLabels", [] { return bool(editLabelStore()); });
}  // namespace

// The label from the installed function wins; an empty answer falls through to the four built-in
// texts, which are translated here. A name that neither side knows gives an empty string, so a new
// menu command needs an entry in the table or in the installed function.
String editCommandLabel(const char* name) {
    String label;
    if (editLabelStore()) label = editLabelStore()(name);
    if (!label.empty()) return label;
    const std::pair<const char*, const char*> own[] = {
        {"editCut", "Cu&t\tCtrl+X"}, {"editCopy", "&Copy\tCtrl+C"}, {"editPaste", "&Paste\tCtrl+V"},
        {"editDelete", "&Delete\tDel"}};
    for (const auto& [command, text] : own)
        if (std::strcmp(command, name) == 0) return tr(text);
    return String();
}

void setUserLogMapEditorFactory(UserLogMapEditorFactory factory) { logMapEditorStore() = std::move(factory); }

namespace {
const vorn::HookSlot kHookSlotUserLogMapEditorFactory("UserLogMapEditorFactory", [] {
    return bool(logMapEditorStore());
});
}  // namespace

// Keeps at most one open editor per map. Maps are compared by address only and never dereferenced
// here; dialogs are held weakly, so one the user closed reads as null. Returns null without a map,
// without a factory, or when the factory makes no dialog.
wxWindow* editUserLogMap(Session* session, UserLogMap* map) {
    if (!map || !logMapEditorStore()) return nullptr;
    auto& editors = logMapEditors();
    // Entries of destroyed dialogs go first, so that the loop below can call Show and Raise on
    // whatever it finds.
    std::erase_if(editors, [](const auto& entry) { return !entry.second; });
    for (auto& [edited, dialog] : editors)
        if (edited == map) {
            dialog->Show();
            dialog->Raise();
            return dialog.get();
        }
    wxWindow* dialog = logMapEditorStore()(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, session, map);
    if (!dialog) return nullptr;
    editors.emplace_back(map, wxWeakRef<wxWindow>(dialog));
    dialog->Show();
    return dialog;
}

// The provider travels as a bare address, and the guard is tested before that address is used. The
// guard must therefore be an object that does not outlive the provider. The panel is refreshed
// only if it still shows this provider when the delegate runs, so a late update cannot replace
// what the user has selected since.
void boundUpdatePropertiesFor(IPropertyProvider& provider, const GuardedObject* guard) {
    postDelegate([target = &provider](GuardedPtr<const GuardedObject> alive) {
        if (!alive) return;
        PropertiesPanel* panel = PropertiesPanel::existing();
        if (panel && panel->currentProvider() == target) panel->showPropertiesFor(target, true);
    }, GuardedPtr<const GuardedObject>(guard));
}

// ---- the runner of long additions ----

CancelDialogRunner::~CancelDialogRunner() { clear(); }

// m_current is emptied before the dialog is touched, so that a run() returning because of EndModal
// no longer finds its dialog there and leaves a newer one alone.
void CancelDialogRunner::clear() {
    CancelDialog* dialog = m_current.get();
    m_current = nullptr;
    if (!dialog) return;
    // A dialog whose step still runs is only ended: its own run destroys it
    // once the step has returned.
    if (dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    else
        dialog->Destroy();
}

// Blocks until the dialog ends. Starting a run while another is open ends the older one through
// clear(); both calls then return in turn, and each destroys its own dialog.
int CancelDialogRunner::run(wxWindow* parent, const String& title, CancelDialog::Step step) {
    clear();
    auto* dialog = new CancelDialog(parent, title, std::move(step));
    m_current = dialog;
    m_clock.Start();
    const int code = dialog->ShowModal();
    // A nested run may have put its own dialog here meanwhile; only the run that still owns the
    // slot empties it.
    if (m_current.get() == dialog) m_current = nullptr;
    dialog->Destroy();
    return code;
}

// ---- drag payload ----

namespace {

// Builds UTF-16 units from wide characters of either width. A code above 0xFFFF becomes a
// surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper bits give 0xD83D and whose lower ten
// bits give 0xDE00. Where wchar_t has 16 bits, the pairs are already in the text and pass through
// the else branch unchanged.
std::u16string utf16(const String& text) {
    std::u16string out;
    for (wchar_t c : text.ToStdWstring()) {
        const uint32_t code = static_cast<uint32_t>(c);
        if (code > 0xFFFF) {
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    return out;
}

// The text in the ANSI code page of the stored formats, Windows-1252;
// characters it lacks become "?".
std::string ansiText(const String& text) {
    // Characters are converted one at a time, so that a single one outside the code page costs
    // only itself and not the whole text: "10 Ω" becomes "10 ?". The result has one byte per wide
    // character, which GetDataSize and GetDataHere both build on.
    static const wxCSConv cp1252(wxFONTENCODING_CP1252);
    std::string out;
    for (wchar_t c : text.ToStdWstring()) {
        const wchar_t one[2] = {c, 0};
        const wxCharBuffer converted = cp1252.cWC2MB(one);
        out += converted.length() == 1 ? std::string(converted.data(), 1) : std::string("?");
    }
    return out;
}

}  // namespace

// Replaces the strings of a format that is already present, where addValues appends to them. A new
// name goes to the end of the list, and the position matters: the first named format is the
// preferred one.
void ComponentDragData::setFormatData(const String& formatName, const std::vector<String>& strings) {
    for (auto& [format, list] : m_formats)
        if (String(format.GetId()) == formatName) {
            list = strings;
            return;
        }
    m_formats.emplace_back(wxDataFormat(formatName), strings);
}

// Lets several dragged entries share one format: if one entry gives {"a"} and the next {"b"} under
// the same name, the format ends up with {"a", "b"} in that order.
void ComponentDragData::addValues(const String& formatName, const std::vector<String>& strings) {
    for (auto& [format, list] : m_formats)
        if (String(format.GetId()) == formatName) {
            list.insert(list.end(), strings.begin(), strings.end());
            return;
        }
    m_formats.emplace_back(wxDataFormat(formatName), strings);
}

// When the format is not present, out keeps what the caller put in, so a caller that needs to
// notice a miss must pass an empty vector.
void ComponentDragData::formatData(const String& formatName, std::vector<String>& out) const {
    for (const auto& [format, list] : m_formats)
        if (String(format.GetId()) == formatName) {
            out = list;
            return;
        }
}

// Named formats come before plain text, so a target that understands the application's own data
// gets it first. With neither present the invalid format is returned.
wxDataFormat ComponentDragData::GetPreferredFormat(Direction) const {
    if (!m_formats.empty()) return m_formats.front().first;
    if (m_hasText) return wxDataFormat(wxDF_UNICODETEXT);
    return wxDataFormat(wxDF_INVALID);
}

// Text counts twice because it is offered as ANSI and as Unicode. The number must match what
// GetAllFormats writes, since the caller sizes its array by it: three named formats and text make
// five.
size_t ComponentDragData::GetFormatCount(Direction) const { return m_formats.size() + (m_hasText ? 2 : 0); }

void ComponentDragData::GetAllFormats(wxDataFormat* formats, Direction) const {
    std::size_t i = 0;
    if (m_hasText) {
        formats[i++] = wxDataFormat(wxDF_TEXT);
        formats[i++] = wxDataFormat(wxDF_UNICODETEXT);
    }
    for (const auto& entry : m_formats) formats[i++] = entry.first;
}

// Must give exactly the number of bytes GetDataHere writes for the same format, terminators
// included. Named formats are UTF-8 strings, each closed by a zero byte: {"a", "bc"} takes 2 + 3 =
// 5 bytes. Unicode text takes two bytes per unit plus two for its end, so "ab" needs 6. An unknown
// format has size 0.
size_t ComponentDragData::GetDataSize(const wxDataFormat& format) const {
    if (m_hasText && format == wxDataFormat(wxDF_TEXT)) return ansiText(m_text).length() + 1;
    if (m_hasText && format == wxDataFormat(wxDF_UNICODETEXT)) return 2 * utf16(m_text).size() + 2;
    for (const auto& [named, list] : m_formats)
        if (named == format) {
            size_t size = 0;
            for (const String& entry : list) size += entry.utf8_string().size() + 1;
            return size;
        }
    return 0;
}

// Relies on a buffer of at least GetDataSize bytes, as there is no length to check against. Each
// memcpy includes the terminator that c_str() guarantees, which is how the strings of a named
// format are told apart again in SetData.
bool ComponentDragData::GetDataHere(const wxDataFormat& format, void* buffer) const {
    if (!buffer) return false;
    if (m_hasText && format == wxDataFormat(wxDF_TEXT)) {
        const std::string text = ansiText(m_text);
        std::memcpy(buffer, text.c_str(), text.length() + 1);
        return true;
    }
    if (m_hasText && format == wxDataFormat(wxDF_UNICODETEXT)) {
        const std::u16string text = utf16(m_text);
        std::memcpy(buffer, text.c_str(), 2 * text.size() + 2);
        return true;
    }
    for (const auto& [named, list] : m_formats)
        if (named == format) {
            char* out = static_cast<char*>(buffer);
            for (const String& entry : list) {
                const std::string bytes = entry.utf8_string();
                std::memcpy(out, bytes.c_str(), bytes.size() + 1);
                out += bytes.size() + 1;
            }
            return true;
        }
    return false;
}

// Splits the bytes at zero bytes and accepts only formats already in the list; for others it
// returns false and changes nothing. A null buffer leaves the matching format with an empty list.
bool ComponentDragData::SetData(const wxDataFormat& format, size_t length, const void* buffer) {
    for (auto& [named, list] : m_formats) {
        if (!(named == format)) continue;
        list.clear();
        const char* bytes = static_cast<const char*>(buffer);
        // The last string may lack its terminator; nothing is read past length.
        size_t start = 0;
        // The loop runs one step past the data so that an unterminated tail is taken too. "a\0b"
        // with length 3 gives "a" at i = 1 and "b" at i = 3. "a\0" with length 2 gives just "a",
        // because at i = 2 nothing is left after the last terminator. An empty string before a
        // terminator is kept, so the positions of the others do not shift.
        for (size_t i = 0; bytes && i <= length; ++i)
            if (i == length || bytes[i] == '\0') {
                if (i > start || i < length) list.push_back(String::FromUTF8(bytes + start, i - start));
                start = i + 1;
            }
        return true;
    }
    return false;
}

// ---- cancel dialog ----

namespace {
// The dialog whose step is executing now, the innermost one when steps are nested; null between
// steps.
CancelDialog* g_runningCancel = nullptr;
}

CancelDialog::CancelDialog(wxWindow* parent, const String& title, Step step)
    : gw::CustomDialog(parent, title, wxString()), m_step(std::move(step)) {
    m_cancel = addButton(gw::CustomDialogButton{wxID_CANCEL, String(), 0, 0, nullptr});
}

CancelDialog* CancelDialog::running() { return g_runningCancel; }

// The step is queued before the modal loop starts and so runs inside that loop, with the dialog
// shown and able to take a click on Cancel. Everything runs on the GUI thread, which means the
// step blocks painting and input except where it calls isCancelled().
int CancelDialog::ShowModal() {
    m_clock.Start();
    GuardedPtr<gw::CustomDialog> alive(this);
    // The guard is tested first because the queued call can arrive after the dialog is gone.
    wxTheApp->CallAfter([this, alive] {
        if (!alive) return;
        // The previous value is kept and put back, so that running() names the outer dialog again
        // once a nested step has returned.
        CancelDialog* outer = g_runningCancel;
        g_runningCancel = this;
        if (m_step) m_step(*this);
        g_runningCancel = outer;
        // Ends the dialog when the step finished by itself. After a cancel the modal loop has
        // already been ended and must not be ended twice. Completion also uses wxID_CANCEL, so the
        // return code does not tell a finished step from a cancelled one.
        if (alive && IsModal() && !m_cancelled) EndModal(wxID_CANCEL);
    });
    const int code = gw::CustomDialog::ShowModal();
    m_ended = true;
    return code;
}

// To be called by the step between pieces of work. During the first kQuietMs it returns at once,
// so short additions pay nothing for event handling. Later calls process pending events, and a
// dialog that is no longer modal afterwards counts as cancelled. The answer is remembered: once
// true, it stays true. Since events run in here, the caller must expect windows it knows to be
// gone on return.
bool CancelDialog::isCancelled() {
    if (m_cancelled) return true;
    if (m_clock.Time() + m_elapsedOffset < kQuietMs) return false;
    wxTheApp->Yield(true);
    if (!IsModal()) m_cancelled = true;
    return m_cancelled;
}

// ---- tree ----

ViewItemTreeGrid::ViewItemTreeGrid(wxWindow* parent, ViewsPanel* panel)
    : gw::TreeGrid(parent, wxVSCROLL | wxHSCROLL), m_panel(panel) {
    gw::BitmapGridCellRenderer::Provider provider;
    provider.object = this;
    provider.function = &iconOfCell;
    setDefaultRenderer(new gw::BitmapGridCellRenderer(provider), true);
    setSelectionMode(4);
    // onCellDoubleClick expands and collapses items itself; if the grid did so too, a double click
    // would toggle twice and seem to do nothing.
    setToggleOnDoubleClick(false);
    // The one column takes the pane's width, so that names are not cut
    // beside empty room.
    setStretchColumn(-2);
    setModel(&m_subtree);
    m_find.setGrid(kbdFindGrid());
}

// Members are destroyed before the TreeGrid base, so the base has to let go of the subtree proxy
// while it still exists, and the find helper has to let go of the grid.
ViewItemTreeGrid::~ViewItemTreeGrid() {
    m_find.setGrid(nullptr);
    detachModel();
}

// Moves the selection to the next row whose text starts with the prefix, searching from startRow.
// On a miss it returns false and leaves the selection alone.
bool ViewItemTreeGrid::selectPrefix(const String& text, int column, int startRow) {
    const int row = findPrefix(text, column, startRow);
    if (row < 0) return false;
    const ModelIndex root = rootIndex(row, column);
    if (root.isInvalid()) return false;
    setRootSelection(ModelSelection(root));
    scrollToRootIndex(root);
    return true;
}

// Brings the row just outside the visible range into view: with rows 5 to 14 showing, a positive
// direction asks for row 15 and a negative one for row 4. At either end of the list, with no
// visible rows or with direction 0, nothing moves. The drag auto-scroller calls this once per
// step.
void ViewItemTreeGrid::scrollOneRow(int direction) {
    int first = 0, last = -1;
    visibleRows(first, last);
    if (last < first || direction == 0) return;
    const int row = direction < 0 ? first - 1 : last + 1;
    if (row >= 0 && row < rowCount()) ensureVisible(row, 0);
}

void ViewItemTreeGrid::setCatalogue(ViewItemModel* model) {
    m_catalogue = model;
    // The subtree root is an index into the old model, so it is reset before the source changes.
    // Each call therefore brings the tree back to showing the whole catalogue, in the second pane
    // too. Null empties the tree.
    m_subtree.setSubtreeRoot(ModelIndex());
    m_subtree.setSourceModel(model);
    setModel(&m_subtree);
    relayout();
}

ModelIndex ViewItemTreeGrid::catalogueIndexOfRow(int row) {
    if (!m_catalogue || row < 0 || row >= rowCount()) return ModelIndex();
    return rootIndex(row, 0);
}

AbstractViewItem* ViewItemTreeGrid::entryAtRow(int row) {
    return m_catalogue ? m_catalogue->itemAt(catalogueIndexOfRow(row)) : nullptr;
}

// Several selected indexes can lead to the same entry, which is listed once. The order of the
// selection is kept, and callers depend on it: they treat the front as the current entry.
std::vector<AbstractViewItem*> ViewItemTreeGrid::selectedEntries() {
    std::vector<AbstractViewItem*> out;
    if (!m_catalogue) return out;
    for (const ModelIndex& index : rootSelection())
        if (AbstractViewItem* entry = m_catalogue->itemAt(index))
            if (std::find(out.begin(), out.end(), entry) == out.end()) out.push_back(entry);
    return out;
}

// Not a plain lookup: the entry's direct parent is expanded first, because a row exists only for
// what is unfolded. Ancestors further up are left as they are. Gives -1 when the entry still has
// no row in this tree, for example when it lies outside the shown subtree.
int ViewItemTreeGrid::rowOfEntry(const AbstractViewItem* entry) {
    if (!m_catalogue || !entry) return -1;
    const ModelIndex index = m_catalogue->indexOf(entry);
    if (AbstractViewItem* parent = entry->parentItem(); parent && parent != m_catalogue->root())
        setRootExpanded(m_catalogue->indexOf(parent), true);
    const ModelIndex shown = fromRoot(index);
    return shown.isInvalid() ? -1 : shown.row();
}

void ViewItemTreeGrid::selectEntry(const AbstractViewItem* entry) {
    if (!m_catalogue || !entry) return;
    // Called for its side effect as well: it unfolds the parent, so that the row to be selected
    // and scrolled to exists.
    if (rowOfEntry(entry) < 0) return;
    const ModelIndex index = m_catalogue->indexOf(entry);
    setRootSelection(ModelSelection(index));
    scrollToRootIndex(index);
}

void ViewItemTreeGrid::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    // Enter is used up here even with nothing selected, so the grid's own handling of the key does
    // not run.
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        const std::vector<AbstractViewItem*> entries = selectedEntries();
        if (!entries.empty()) m_panel->activateEntry(entries.front());
        return;
    }
    gw::TreeGrid::onKeyDown(event);
}

void ViewItemTreeGrid::onCellDoubleClick(gw::GridCellEvent& event) {
    // An entry without children is activated, which includes an empty folder; one with children is
    // folded or unfolded. Only a double click that hits no entry goes to the grid.
    AbstractViewItem* entry = entryAtRow(event.row);
    if (entry && !entry->hasChildren()) {
        m_panel->activateEntry(entry);
        return;
    }
    if (entry) {
        const ModelIndex index = catalogueIndexOfRow(event.row);
        setRootExpanded(index, !isRootExpanded(index));
        return;
    }
    gw::TreeGrid::onCellDoubleClick(event);
}

// ---- panel ----

ViewsPanel::ViewsPanel(wxWindow* parent) : AppViewPanel(parent, "ViewsPanel") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_splitter = new gw::Splitter(this);
    m_main = new ViewItemTreeGrid(m_splitter, this);
    m_sub = new ViewItemTreeGrid(m_splitter, this);
    m_splitter->split(m_main, m_sub, wxVERTICAL);
    // Starts with the main tree filling the splitter; the second tree exists from the beginning
    // and is merely hidden until setSplitView shows it.
    m_splitter->zoom(m_main);
    sizer->Add(m_splitter, 1, wxEXPAND | wxALL, 0);
    SetSizer(sizer);
    // Only the main tree gets the editor factory, so names are edited in place there and not in
    // the second tree. The Rename command accordingly starts the editor on m_main.
    m_main->setEditorFactory(this);
    helpTopic("ViewsPanel/grid", m_main);
    helpTopic("ViewsPanel/sub_grid", m_sub);
    m_main->selectionChanged.connect([this](ModelSelection&) { onMainSelection(); }, this);
    m_sub->selectionChanged.connect([this](ModelSelection&) { onSubSelection(); }, this);
    // The drag needs to know which mouse button ends it: 3 for the right one, otherwise 1, also
    // when the grid passes no mouse event.
    m_main->dragStarted.connect(
        [this](gw::GridCellEvent& e) {
            startEntryDrag(m_main, e.event && e.event->RightIsDown() ? 3 : 1, wxGetMousePosition());
        },
        this);
    m_sub->dragStarted.connect(
        [this](gw::GridCellEvent& e) {
            startEntryDrag(m_sub, e.event && e.event->RightIsDown() ? 3 : 1, wxGetMousePosition());
        },
        this);
    m_autoScroller.setStepCallback([this](const wxPoint&, int orientation, int direction) {
        if (orientation == wxVERTICAL && m_dragTree) m_dragTree->scrollOneRow(direction);
    });
    SetMinSize(wxSize(200, 100));
    if (!g_instance) g_instance = this;
}

ViewsPanel::~ViewsPanel() {
    // Set before anything else because emptying the trees below can change their selection, and
    // the selection handlers must do nothing by then.
    m_destroying = true;
    m_autoScroller.stop();
    if (ViewsPanelConfigDialog* dialog = m_configDialog.get()) dialog->Destroy();
    // Has to precede setCatalogue(nullptr): the rows to be recorded are read from the main tree
    // and the model.
    saveExpandState();
    if (g_instance == this) g_instance = nullptr;
    m_modelConnections.clear();
    m_main->setCatalogue(nullptr);
    m_sub->setCatalogue(nullptr);
}

ViewsPanel* ViewsPanel::instance() { return g_instance; }

// Returns the one panel, moving it under the given parent if it lives elsewhere, and builds it
// only when there is none. With a null parent nothing is created or moved. The constructor stores
// the new panel in g_instance, so the pointer made here needs no other owner than its parent
// window.
ViewsPanel* ViewsPanel::instance(wxWindow* parent) {
    if (!g_instance) return parent ? new ViewsPanel(parent) : nullptr;
    if (parent && g_instance->GetParent() != parent) adoptView(g_instance, parent);
    return g_instance;
}

int ViewsPanel::messageBox(const String& text, long style) {
    const ViewsPanelHooks& hooks = viewsPanelHookStore();
    if (hooks.messageBox) return hooks.messageBox(text, style);
    return appBox(text, style, wxGetTopLevelParent(this));
}

// ---- properties and archive ----

void ViewsPanel::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    GuardedPtr<ViewsPanel> alive(this);
    model.addProperty(functionProperty<bool, YesNoPolicy>(
        "split_view", tr("Split View"),
        tr("Split the view into two parts - the second part showing child items of the selection in the first"),
        [alive] { return alive && alive->isSplitView(); },
        [alive](bool on) {
            if (alive) alive->setSplitView(on);
        }));
    model.addProperty(functionProperty<bool, YesNoPolicy>(
        "show_user_folder_only", tr("Show User Folder Only"), tr("Only display the contents of the 'User' folder."),
        [alive] { return alive && alive->m_model && alive->m_model->showUserFolderOnly(); }, [](bool) {}));
    // The current entry adds its own properties behind the panel's, so the list has to be built
    // again whenever the selection changes; both selection handlers do this through
    // redefineProperties().
    if (AbstractViewItem* entry = currentEntry()) entry->defineProperties(model);
}

void ViewsPanel::serialize(Archive& ar) {
    {
        ArchiveElement split(ar, L"split");
        if (split) {
            int a = -1, b = -1;
            // The present sash positions are read in both directions: saving writes them out,
            // loading replaces them with the stored values and applies the result.
            m_splitter->getSashPosition(&a, &b);
            archiveIntAttribute(ar, L"a", a);
            archiveIntAttribute(ar, L"b", b);
            if (ar.isLoading()) m_splitter->setSashPosition(a, b);
        }
    }
    AppViewPanel::serialize(ar);
}

// ---- session ----

void ViewsPanel::setSession(Session* session) {
    if (ViewsPanelConfigDialog* dialog = m_configDialog.get()) dialog->Destroy();
    // Must run before the base class takes the new session, as the storage path comes from
    // session() and the rows from the old model. Done later, the old tree's state would be filed
    // under the new definition.
    saveExpandState();
    AppViewPanel::setSession(session);
    // Cut or copied entries belong to the old session's catalogue and are not carried over into
    // the next one.
    m_clipboard.reset();
    m_modelConnections.clear();
    m_main->setCatalogue(nullptr);
    m_sub->setCatalogue(nullptr);
    ViewItemModel* model = viewItemModelOf(session);
    m_model = model;
    m_main->setCatalogue(model);
    m_sub->setCatalogue(model);
    if (!model) return;
    GuardedPtr<ViewsPanel> alive(this);
    // Gathers a burst of model signals into one refresh: the first sets m_refreshPending and
    // queues the work, the following ones return until it has run. A hundred dataChanged signals
    // within one event cause a single rebuild of the properties.
    const auto deferredRefresh = [this, alive] {
        if (m_refreshPending) return;
        m_refreshPending = true;
        CallAfter([this, alive] {
            if (!alive) return;
            m_refreshPending = false;
            redefineProperties();
            refreshPropertiesPanelFor(*this);
        });
    };
    m_modelConnections.emplace_back(
        model->dataChanged->connect([deferredRefresh](const ModelSelection&, const Model*) { deferredRefresh(); }));
    m_modelConnections.emplace_back(model->layoutChanged->connect([deferredRefresh] { deferredRefresh(); }));
    m_modelConnections.emplace_back(model->rebuilt.connect([this] { onModelRebuilt(); }));
    m_modelConnections.emplace_back(model->userFolderFlagChanged.connect([this](bool) {
        restoreExpandState();
        m_main->relayout();
    }));
    restoreExpandState();
}

// A rebuild makes the old indexes worthless, so both trees take the model afresh, which also puts
// the second pane back to the top of the catalogue. Expansion then comes from the stored state as
// last written, not from how the tree looked just before the rebuild.
void ViewsPanel::onModelRebuilt() {
    m_main->setCatalogue(m_model.get());
    m_sub->setCatalogue(m_model.get());
    restoreExpandState();
}

// ---- split view and configuration ----

bool ViewsPanel::isSplitView() const { return m_split; }

// The property, the caption button and the configuration dialog all change the split through here,
// and each of them is brought up to date afterwards. Updating the dialog's check box does not lead
// back here, since SetValue on a wxCheckBox sends no event.
void ViewsPanel::setSplitView(bool on) {
    m_split = on;
    if (on)
        m_splitter->unzoom();
    else
        m_splitter->zoom(m_main);
    m_splitter->Layout();
    refreshCaptionButtons();
    if (ViewsPanelConfigDialog* dialog = m_configDialog.get()) dialog->refresh();
}

// One dialog at a time: an open one is refreshed and brought to the front. It is not modal, so the
// panel can be destroyed or given another session while it is open; both paths destroy the dialog.
void ViewsPanel::configure() {
    if (ViewsPanelConfigDialog* dialog = m_configDialog.get()) {
        dialog->refresh();
        dialog->Raise();
        return;
    }
    auto* dialog = new ViewsPanelConfigDialog(this);
    m_configDialog = dialog;
    dialog->Show();
}

void ViewsPanel::dockedWindowChanged(DockedWindow* docked, DockedWindowInfo* info) {
    AppViewPanel::dockedWindowChanged(docked, info);
    if (!info) return;
    // The buttons are built anew on each change, so the list is emptied first or they would pile
    // up. Their callbacks hold guarded pointers because the buttons belong to the docked window's
    // info and may outlive the panel.
    info->captionButtons.clear();
    GuardedPtr<ViewsPanel> alive(this);
    RCPtr<DockButton> config(new DockButton(gw::findThemedPng(String("dock_config.png")), [alive] {
        if (alive) alive->configure();
    }));
    config->setToolTip(tr("Configure..."));
    info->captionButtons.push_back(config);
    RCPtr<DockButton> split(new DockButton(gw::findThemedPng(String("dock_nosplit.png")),
                                           gw::findThemedPng(String("dock_split.png")), m_split, [alive](bool on) {
                                               if (alive) alive->setSplitView(on);
                                           }));
    split->setToolTip(tr("Split view"));
    info->captionButtons.push_back(split);
    if (docked && docked->caption()) docked->caption()->setExtraButtons(info->captionButtons);
}

void ViewsPanel::refreshCaptionButtons() {
    DockedWindow* docked = dockedWindow();
    RCPtr<DockedWindowInfo> info = docked ? docked->activeInfo() : RCPtr<DockedWindowInfo>();
    if (!info) return;
    // The split button is the one toggle among the two, which is how it is recognised here; adding
    // another toggle button would need a different test.
    for (const RCPtr<DockButton>& button : info->captionButtons)
        if (button->isToggle()) button->setChecked(m_split);
    if (docked->caption()) docked->caption()->Refresh();
}

// ---- context menu ----

void ViewsPanel::addContextMenuItems(gw::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    GuardedPtr<ViewsPanel> alive(this);
    // Wraps a member function into a menu action that does nothing once the panel is gone. The
    // action looks up the current entry again when it runs, while enabling below is decided by the
    // entry at the time the menu is built.
    const auto command = [alive](void (ViewsPanel::*member)()) {
        return [alive, member] {
            if (alive) (alive.get()->*member)();
        };
    };
    menu.append(tr("Configure View Explorer..."), tr("Configure the view."), gw::findThemedPng(String("settings.png")),
                command(&ViewsPanel::configure));
    AppViewPanel::addContextMenuItems(menu, style, event);
    menu.appendSeparator();
    AbstractViewItem* entry = currentEntry();
    // Offered only for an entry that stands for a user log map, and only while an editor factory
    // is installed. The action holds the map guarded, as it may vanish while the menu is open.
    if (auto* logMap = entry ? dynamic_cast<UserLogMap*>(entry->object()) : nullptr; logMap && logMapEditorStore()) {
        menu.append(tr("&Edit User Log Map Definition..."),
                    tr("Edit the user log map object that this view is derived from."),
                    gw::findThemedPng(String("logmap-slice.png")), [alive, map = GuardedPtr<UserLogMap>(logMap)] {
                        if (alive && map) editUserLogMap(alive->session(), map.get());
                    });
        menu.appendSeparator();
    }
    if (!entry) return;
    menu.append(tr("Open in New &Tab"), tr("Open the item(s) in a new tab"), gw::findThemedPng(String("tab.png")),
                command(&ViewsPanel::openSelectedInNewTab));
    menu.append(tr("Add to Current Tab"), tr("Add the item(s) to the current tab"),
                gw::findThemedPng(String("plus.png")), command(&ViewsPanel::openSelectedInCurrentTab));
    const bool removable = entry->hasFlag(AbstractViewItem::kRemovable);
    menu.append(editCommandLabel("editCut"), tr("Remove the item and make available for pasting."),
                gw::findThemedPng(String("cut.png")), command(&ViewsPanel::cutEntry))
        ->Enable(removable);
    menu.append(editCommandLabel("editCopy"), tr("Copy the item to memory"), gw::findThemedPng(String("copy.png")),
                command(&ViewsPanel::copyEntry));
    // Pasting needs both a user folder as the current entry and something on the clipboard;
    // pasteEntry() checks the same two conditions again.
    menu.append(editCommandLabel("editPaste"), tr("Paste copied item"), gw::findThemedPng(String("paste.png")),
                command(&ViewsPanel::pasteEntry))
        ->Enable(entry->hasFlag(AbstractViewItem::kUserFolder) && m_clipboard);
    menu.append(editCommandLabel("editDelete"), tr("Delete item"), gw::findThemedPng(String("delete.png")),
                [alive] {
                    if (alive) alive->deleteEntries();
                })
        ->Enable(removable);
    menu.append(tr("Rena&me"), tr("Rename the item"), gw::findThemedPng(String("rename.png")), [alive] {
            if (!alive) return;
            AbstractViewItem* current = alive->currentEntry();
            if (current && current->hasFlag(AbstractViewItem::kNameEditable)) alive->m_main->beginEditCurrent(0);
        })->Enable(entry->hasFlag(AbstractViewItem::kNameEditable));
    // The number of axes decides what can be shown: 0 or less ends the menu here, 1 offers grid
    // and graph, 2 adds slice and possibly site target.
    const int dimension = entry->dimension();
    if (dimension <= 0) return;
    // Through the object, so that a log map's target opens the log map's
    // views showing the targets, as its entries do.
    const auto withObject = [alive](DockedViewPtr (*open)(Session*, vorncom::MetaObject*, WorkPage*)) {
        // The null page passed on stands for the current work page.
        return [alive, open] {
            if (!alive) return;
            AbstractViewItem* current = alive->currentEntry();
            Session* session = alive->session();
            if (current && session && current->object()) open(session, current->object(), nullptr);
        };
    };
    menu.append(tr("Display Grid"), tr("Display a grid style view for this item"),
                gw::findThemedPng(String(dimension == 1 ? "table-grid.png" : "map-grid.png")),
                withObject(&addGridViewForObjectToPage));
    menu.append(tr("Display Graph"), tr("Display a graph style view for this item"),
                gw::findThemedPng(String(dimension == 1 ? "table-graph.png" : "map-graph.png")),
                withObject(&addGraphViewForObjectToPage));
    if (dimension != 2) return;
    menu.append(tr("Display Slice"), tr("Display a 2d graph slice view for this item"),
                gw::findThemedPng(String("map-slice.png")), [alive] {
                    if (!alive) return;
                    AbstractViewItem* current = alive->currentEntry();
                    Session* session = alive->session();
                    // Axis -1 keeps the new view's default slice, so the index 0 beside it carries
                    // no choice.
                    if (current && session && current->object())
                        addSliceViewForObjectToPage(session, current->object(), nullptr, -1, 0);
                });
    // A site target follows the log map's own values, not its targets.
    if (entry->object() && entry->object()->asLogMapTarget()) return;
    menu.append(tr("Display Site Target"), tr("Display a site target view for this item"),
                gw::findThemedPng(String("map-target.png")), withObject(&addSiteTargetViewForObjectToPage));
}

// ---- entries ----

ViewItemTreeGrid* ViewsPanel::focusedTree() {
    // The focus often sits in a child window of the grid, hence the walk up through the parents.
    // With the focus outside both trees the result is null, and the commands built on it see no
    // selection. They must therefore read the selection before they open a dialog.
    wxWindow* focus = wxWindow::FindFocus();
    for (ViewItemTreeGrid* tree : {m_main, m_sub})
        for (wxWindow* w = focus; w; w = w->GetParent())
            if (w == tree) return tree;
    return nullptr;
}

AbstractViewItem* ViewsPanel::currentEntry() {
    ViewItemTreeGrid* tree = focusedTree();
    if (!tree) return nullptr;
    const std::vector<AbstractViewItem*> entries = tree->selectedEntries();
    return entries.empty() ? nullptr : entries.front();
}

// Works in two passes: folders are replaced by the entries below them, at any depth, then entries
// that can share a view are merged. For A, B, A2, where A takes A2, the result is the merged A
// followed by B. An entry selected both directly and through its folder is collected twice and
// becomes one only if canMerge accepts the pair.
ViewItemList ViewsPanel::expandAndMerge(const std::vector<AbstractViewItem*>& entries) {
    ViewItemList flat;
    std::function<void(AbstractViewItem*)> take = [&](AbstractViewItem* entry) {
        if (!entry) return;
        if (!entry->isFolder()) {
            flat.emplace_back(entry);
            return;
        }
        for (const ViewItemPtr& child : entry->children()) take(child.get());
    };
    for (AbstractViewItem* entry : entries) take(entry);

    for (std::size_t i = 0; i < flat.size(); ++i) {
        bool cloned = false;
        for (std::size_t j = i + 1; j < flat.size();) {
            if (!flat[i]->canMerge(flat[j].get())) {
                ++j;
                continue;
            }
            // The listed entries are the catalogue's own objects. The first merge into one
            // therefore works on a clone, which later merges reuse; without it the catalogue entry
            // itself would change.
            if (!cloned) {
                flat[i] = ViewItemPtr(flat[i]->clone());
                cloned = true;
            }
            flat[i]->merge(flat[j].get());
            // After the erase the next candidate has moved to position j, so j is advanced only
            // when nothing was merged.
            flat.erase(flat.begin() + static_cast<std::ptrdiff_t>(j));
        }
    }
    return flat;
}

ViewItemList ViewsPanel::selectedEntries() {
    ViewItemTreeGrid* tree = focusedTree();
    if (!tree) return {};
    return expandAndMerge(tree->selectedEntries());
}

// Counts views after merging, not selected rows. Up to and including kLargeAddition there is no
// question.
bool ViewsPanel::confirmCount(size_t count) {
    if (count <= static_cast<size_t>(kLargeAddition)) return true;
    const String text = String(tr("This will add %1 views, which could take some time.\r\n\r\nAre you sure you wish "
                                  "to continue?"))
                            .arg(static_cast<int>(count))
                            .str();
    return messageBox(text, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxID_YES;
}

namespace {

// Creates the entries' views on the page, one after another, until the
// dialog is cancelled; on Cancel the views made so far go again.
void addEntriesToPage(CancelDialog& dialog, const ViewItemList& entries, Session* session, WorkPage& page,
                      std::vector<RefCountedGuardedPtr<DockedWindow>>& added) {
    for (const ViewItemPtr& entry : entries) {
        ViewItemViewRef view = entry->createView(session, &page);
        if (DockedWindow* docked = createdDockedWindow(view)) {
            // Placing the window on the page can destroy it, so a guarded reference is held across
            // the call and tested before the window is activated and recorded.
            RefCountedGuardedPtr<DockedWindow> keep(docked);
            placeInPage(&page, docked);
            if (keep) {
                docked->activate();
                added.push_back(keep);
            }
        }
        // This call may handle events once the quiet time is over, so windows added earlier can
        // have been closed by the user; each is tested before it is destroyed.
        if (dialog.isCancelled()) {
            for (auto& window : added)
                if (window) destroyDockedWindow(window.get());
            added.clear();
            return;
        }
    }
}

}  // namespace

void ViewsPanel::openSelectedInCurrentTab() {
    const ViewCreationHooks& hooks = viewCreationHooks();
    WorkPage* page = hooks.currentWorkPage ? hooks.currentWorkPage() : nullptr;
    if (!page) {
        messageBox(tr("Cannot add views to this tab"), wxOK);
        return;
    }
    if (page->isLayoutLocked()) {
        messageBox(tr("Cannot add views to this tab, the layout is locked."), wxOK);
        return;
    }
    // Read before the confirmation and the cancel dialog take the focus, since selectedEntries()
    // works on the focused tree. The list owns its entries, so they survive whatever happens to
    // the tree meanwhile.
    const ViewItemList entries = selectedEntries();
    if (entries.empty() || !confirmCount(entries.size())) return;
    MainDocumentPanel* document = MainDocumentPanel::instance();
    std::unique_ptr<wxWindowUpdateLocker> frozen;
    // Suppresses repainting of the document area while views are added one by one; the lock ends
    // with this function, after the run has returned.
    if (document) frozen = std::make_unique<wxWindowUpdateLocker>(document);
    Session* own = session();
    // The step runs inside a modal loop, where the page may disappear before it starts, hence the
    // weak reference that is tested first.
    wxWeakRef<WorkPage> target(page);
    m_addRunner.run(wxTheApp->GetTopWindow(), tr("Adding views..."), [&](CancelDialog& d) {
        std::vector<RefCountedGuardedPtr<DockedWindow>> added;
        if (target) addEntriesToPage(d, entries, own, *target, added);
    });
}

void ViewsPanel::openSelectedInNewTab() {
    MainDocumentPanel* document = MainDocumentPanel::instance();
    if (!document || document->isLocked()) {
        messageBox(tr("Cannot add views, the layout is locked."), wxOK);
        return;
    }
    AbstractViewItem* current = currentEntry();
    ViewItemTreeGrid* tree = focusedTree();
    const std::vector<AbstractViewItem*> chosen = tree ? tree->selectedEntries() : std::vector<AbstractViewItem*>();
    const ViewItemList entries = expandAndMerge(chosen);
    if (entries.empty() || !confirmCount(entries.size())) return;
    // The entries come from chosen, so a non-empty result means chosen has a front. The tab is
    // named after the first selected item, even when that is a folder whose contents are opened.
    const String title = current ? current->name() : chosen.front()->name();
    wxWindowUpdateLocker frozen(document);
    Session* own = session();
    wxWeakRef<MainDocumentPanel> area(document);
    m_addRunner.run(wxTheApp->GetTopWindow(), tr("Adding views..."), [&](CancelDialog& d) {
        if (!area) return;
        // The page is made inside the step, so nothing is left behind if the step never runs.
        WorkPage* page = area->addWorkPage(title, gw::findThemedPng(String("windows.png")), true, false);
        if (!page) return;
        std::vector<RefCountedGuardedPtr<DockedWindow>> added;
        addEntriesToPage(d, entries, own, *page, added);
        // On a cancel the views are already gone and the remembered answer is still true, so the
        // tab made for them is closed too.
        if (d.isCancelled() && area) area->closeTab(gw::TabPage::ofWindow(page));
    });
}

void ViewsPanel::activateEntry(AbstractViewItem* entry) {
    if (!entry || m_destroying) return;
    entry->activate(session());
    DockedWindow* docked = dockedWindow();
    // A panel that slid out of the dock edge is closed after the activation, so that it does not
    // cover the view just opened.
    if (docked && docked->state() == DockState::AutoHide)
        if (DockArea* area = docked->area()) area->closeAutoHidePanel(true);
}

void ViewsPanel::copyEntry() {
    AbstractViewItem* entry = currentEntry();
    // A clone is stored, so later changes to the entry in the tree do not reach the clipboard.
    // Without a current entry the clipboard is emptied.
    m_clipboard = entry ? ViewItemPtr(entry->clone()) : ViewItemPtr();
}

// Works only on entries directly inside a user folder; others stay where they are and the
// clipboard is unchanged.
void ViewsPanel::cutEntry() {
    AbstractViewItem* entry = currentEntry();
    if (!entry || !m_model) return;
    AbstractViewItem* parent = entry->parentItem();
    if (!parent || !parent->hasFlag(AbstractViewItem::kUserFolder)) return;
    // Takes a reference before the removal, which keeps the entry alive once its folder has
    // dropped it.
    m_clipboard = entry;
    m_model->removeItem(entry);
}

void ViewsPanel::pasteEntry() {
    AbstractViewItem* target = currentEntry();
    if (!target || !m_model || !m_clipboard || !target->hasFlag(AbstractViewItem::kUserFolder)) return;
    // An entry can stand in the tree only once. After a copy the clipboard holds the sole
    // reference and that object itself is inserted; from then on the tree holds it as well, the
    // count is 2, and the next paste inserts a fresh clone.
    if (m_clipboard->refCount() > 1) m_clipboard = ViewItemPtr(m_clipboard->clone());
    ViewItemPtr entry = m_clipboard;
    // Marked before insertion, so whoever reacts to the model's change already sees a user entry.
    entry->markUserEntry();
    m_model->insertItem(target, entry);
    m_main->selectEntry(entry.get());
}

bool ViewsPanel::deleteEntries() {
    ViewItemTreeGrid* tree = focusedTree();
    if (!tree || !m_model) return false;
    // Guarded pointers, because the selection may contain a folder together with entries inside
    // it: removing the folder can destroy the others, which are then skipped.
    std::vector<GuardedPtr<AbstractViewItem>> entries;
    for (AbstractViewItem* entry : tree->selectedEntries()) entries.emplace_back(entry);
    bool removed = false;
    for (const GuardedPtr<AbstractViewItem>& entry : entries) {
        if (!entry || !entry->parentItem()) continue;
        // Holds the entry until removeItem has returned, since the tree may have owned the last
        // reference.
        ViewItemPtr keep(entry.get());
        m_model->removeItem(entry.get());
        removed = true;
    }
    if (removed) m_main->setRootSelection(ModelSelection());
    return removed;
}

void ViewsPanel::onMainSelection() {
    if (m_destroying) return;
    redefineProperties();
    refreshPropertiesPanelFor(*this);
    // A selection may have no current index although rows are selected; its first row then stands
    // in.
    const ModelSelection& selection = m_main->rootSelection();
    const ModelIndex current = selection.current().isInvalid() && !selection.isEmpty() ? selection.front()
                                                                                       : selection.current();
    // The second tree shows the children of the selected item. When the selection is empty it
    // keeps its last content. This also happens while it is hidden, so it is up to date when the
    // split is switched on.
    if (m_model && !current.isInvalid() && m_model->itemAt(current)) {
        m_sub->subtree().setSubtreeRoot(current);
        m_sub->relayout();
    }
}

void ViewsPanel::onSubSelection() {
    if (m_destroying) return;
    redefineProperties();
    refreshPropertiesPanelFor(*this);
}

// ---- in-place rename ----

wxWindow* ViewsPanel::createEditor(wxWindow* parent, Model&, const ModelIndex& index, const gw::ModelEditorStyle&,
                                   ModelEditorHost*) {
    AbstractViewItem* entry = m_model ? m_model->itemAt(index) : nullptr;
    // Returning null refuses the editing, which keeps entries without an editable name fixed even
    // if the grid starts the editor by itself.
    if (!entry || !entry->hasFlag(AbstractViewItem::kNameEditable)) return nullptr;
    return new wxTextCtrl(parent, wxID_ANY, entry->name());
}

void ViewsPanel::commit(wxWindow* editor, Model& model, const ModelIndex& index, const gw::ModelEditorStyle& style,
                        ModelEditorHost* host) {
    if (auto* text = dynamic_cast<wxTextCtrl*>(editor)) model.setData(index, DisplayRole, Variant(String(text->GetValue())));
    gw::ModelEditorFactory::commit(editor, model, index, style, host);
}

// ---- expansion state ----

String ViewsPanel::expandStatePath() const {
    Session* own = session();
    vorncom::Vyn* definition = own ? own->calibration() : nullptr;
    // No definition means no place to store the state; saveExpandState() stops at the empty path.
    if (!definition) return String();
    // The qualification is needed: inside the class the plain name finds this member, which hides
    // the free function with two arguments.
    return vorn::expandStatePath(definition->name(), definition->version());
}

// Records rows that are selected or expanded and descends only into expanded ones. A selected row
// beneath a collapsed parent is therefore not stored, nor is any expansion hidden there. Needs
// m_model to be set, which saveExpandState() has checked.
void ViewsPanel::saveRows(ViewItemTreeGrid& tree, const ModelIndex& parent, ExpandStateRows& out) {
    ViewItemModel* model = m_model.get();
    std::vector<ModelIndex> selected;
    for (const ModelIndex& index : tree.rootSelection()) selected.push_back(index);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const ModelIndex index = model->index(row, 0, parent);
        const bool isSelected = std::find(selected.begin(), selected.end(), index) != selected.end();
        const bool expanded = tree.isRootExpanded(index);
        if (!isSelected && !expanded) continue;
        ExpandStateRow record;
        record.name = model->data(index, DisplayRole).toString();
        record.selected = isSelected;
        record.expanded = expanded;
        if (expanded) saveRows(tree, index, record.children);
        out.push_back(std::move(record));
    }
}

void ViewsPanel::saveExpandState() {
    if (!m_model) return;
    const String path = expandStatePath();
    if (path.empty()) return;
    ExpandStateRows rows;
    // Only the main tree is stored; the second one follows from the main selection.
    saveRows(*m_main, ModelIndex(), rows);
    writeExpandState(path, rows);
}

// Matches stored rows to siblings by their displayed name. Names that no longer exist are passed
// over, and of several siblings with one name the first takes the state. The parent is set before
// its children, so selected rows are added under parents that already have their expansion.
void ViewsPanel::restoreRows(ViewItemTreeGrid& tree, const ModelIndex& parent, const ExpandStateRows& rows) {
    ViewItemModel* model = m_model.get();
    for (const ExpandStateRow& record : rows) {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const ModelIndex index = model->index(row, 0, parent);
            if (model->data(index, DisplayRole).toString() != record.name) continue;
            tree.setRootExpanded(index, record.expanded);
            if (record.selected) {
                // Adds to the selection present so far, which is how several stored rows end up
                // selected together. restoreExpandState() clears the selection first, or old rows
                // would remain in it.
                ModelSelection selection = tree.rootSelection();
                selection.add(index);
                tree.setRootSelection(selection);
            }
            restoreRows(tree, index, record.children);
            break;
        }
    }
}

// Without a readable stored state a default is unfolded: the user folder when only that is shown,
// otherwise the top item with its categorised and complete folders where they exist.
void ViewsPanel::restoreExpandState() {
    ViewItemModel* model = m_model.get();
    if (!model) return;
    wxWindowUpdateLocker frozen(this);
    ExpandStateRows rows;
    const String path = expandStatePath();
    if (readExpandState(path, rows)) {
        m_main->setRootSelection(ModelSelection());
        restoreRows(*m_main, ModelIndex(), rows);
    } else if (model->showUserFolderOnly() && model->userFolder()) {
        m_main->setRootExpanded(model->indexOf(model->userFolder()), true);
    } else if (model->top()) {
        m_main->setRootExpanded(model->indexOf(model->top()), true);
        if (model->categorisedFolder()) m_main->setRootExpanded(model->indexOf(model->categorisedFolder()), true);
        if (model->allFolder()) m_main->setRootExpanded(model->indexOf(model->allFolder()), true);
    }
    m_main->relayout();
    m_sub->relayout();
}

// ---- dragging ----

void ViewsPanel::startEntryDrag(ViewItemTreeGrid* tree, int button, const wxPoint& screenPoint) {
    // The entries are held by reference for the whole drag, so changes to the catalogue cannot
    // take them away. Entries that refuse dragging are left out, and if none remains no drag
    // starts.
    m_dragItems.clear();
    for (AbstractViewItem* entry : tree->selectedEntries())
        if (entry->canDrag()) m_dragItems.emplace_back(entry);
    if (m_dragItems.empty()) return;
    m_dragTree = tree;
    const ViewCreationHooks& hooks = viewCreationHooks();
    // The drag begins with the current work page as its partner; onDragMove() switches to another
    // page when the pointer gets there.
    m_dragPage = hooks.currentWorkPage ? hooks.currentWorkPage() : nullptr;
    m_highlightSaved = false;
    gw::startDrag(this, button, screenPoint, this);
}

WorkPage* ViewsPanel::pageUnder(const wxPoint& screenPoint) {
    for (wxWindow* w = dockWindowAtPoint(screenPoint); w; w = w->GetParent())
        if (auto* page = dynamic_cast<WorkPage*>(w)) return page;
    return nullptr;
}

void ViewsPanel::onDragStart(const wxPoint& point) {
    m_highlightSaved = false;
    m_dropHighlight = ModelSelection();
    if (WorkPage* page = m_dragPage.get()) page->dockArea().onDragStart(point);
}

// Serves two kinds of target. A page under the pointer gets the move and ends the handling;
// otherwise the tree uses its selection as the drop highlight.
void ViewsPanel::onDragMove(const wxPoint& point) {
    // Near the tree's top or bottom edge the tree scrolls, unless a page
    // takes the pointer.
    WorkPage* taking = m_dragPage.get();
    if (m_dragTree && !(taking && taking->GetScreenRect().Contains(point)) &&
        m_dragTree->GetScreenRect().Contains(point))
        m_autoScroller.start(m_dragTree, point);
    else
        m_autoScroller.stop();
    if (WorkPage* page = m_dragPage.get()) {
        WorkPage* under = pageUnder(point);
        if (under && under != page) {
            // The page left behind gets a cancelled drop and an end, so that its docking feedback
            // goes away, before the new page receives its start. Each page thus sees a complete
            // sequence of start, moves and end.
            page->dockArea().onDrop(true, point);
            page->dockArea().onDragEnd(true, point);
            m_dragPage = under;
            page = under;
            page->dockArea().onDragStart(point);
        }
        page->dockArea().onDragMove(point);
        if (page->GetScreenRect().Contains(point)) return;
    }
    ViewItemTreeGrid* tree = m_dragTree;
    if (!tree) return;
    if (GetScreenRect().Contains(point)) {
        // The selection is saved once, on entering the panel, and put back on leaving. Saving it
        // on every move would store the highlight in place of the user's selection.
        if (!m_highlightSaved) {
            m_dropHighlight = tree->rootSelection();
            m_highlightSaved = true;
        }
        const wxPoint client = tree->ScreenToClient(point);
        const ModelIndex under = tree->indexAtClientPoint(client.x, client.y);
        if (!under.isInvalid()) tree->setRootSelection(ModelSelection(tree->toRoot(under)));
    } else if (m_highlightSaved) {
        tree->setRootSelection(m_dropHighlight);
        m_highlightSaved = false;
    }
}

// The page is asked first. It is told of a cancelled drop when the pointer is outside it, so that
// it closes its side of the drag, and only then is the tree considered.
bool ViewsPanel::onDrop(bool cancelled, const wxPoint& point) {
    if (WorkPage* page = m_dragPage.get()) {
        const bool inside = page->GetScreenRect().Contains(point);
        const bool dropped = page->dockArea().onDrop(cancelled || !inside, point);
        if (inside) return dropped;
    }
    if (cancelled || !m_model || !m_dragTree) return false;
    if (m_highlightSaved) m_highlightSaved = false;
    wxWindowUpdateLocker frozen(m_dragTree);
    // onDragMove() has made the selection follow the pointer, so the selected entry is the drop
    // place. An entry that is no folder stands for the nearest folder above it.
    const std::vector<AbstractViewItem*> under = m_dragTree->selectedEntries();
    AbstractViewItem* target = under.empty() ? nullptr : under.front();
    while (target && !target->isFolder()) target = target->parentItem();
    bool dropped = false;
    for (const ViewItemPtr& dragged : m_dragItems) {
        if (!dragged || !target) continue;
        // Refused are a drop on the entry itself, on anything but a user folder, and on a folder
        // inside the dragged one, which would make it its own ancestor.
        if (target == dragged.get() || !target->hasFlag(AbstractViewItem::kUserFolder) || !target->isFolder() ||
            dragged->isAncestorOf(target))
            continue;
        // The tree receives a clone and the original goes only if its parent is a user folder.
        // Dragging within user folders thus moves an entry, while dragging from elsewhere copies
        // it and leaves the source folder whole.
        ViewItemPtr copy(dragged->clone());
        copy->markUserEntry();
        m_model->insertItem(target, copy);
        if (AbstractViewItem* parent = dragged->parentItem(); parent && parent->hasFlag(AbstractViewItem::kUserFolder))
            m_model->removeItem(dragged.get());
        m_dragTree->selectEntry(copy.get());
        dropped = true;
    }
    m_dragItems.clear();
    return dropped;
}

void ViewsPanel::onDragEnd(bool notDropped, const wxPoint& point) {
    m_autoScroller.stop();
    if (WorkPage* page = m_dragPage.get()) page->dockArea().onDragEnd(notDropped, point);
}

// Drops everything that belongs to one drag. The data object has to go as well, because
// dataObject() fills it only when there is none and the next drag would offer the old entries.
void ViewsPanel::dragEnded(bool) {
    m_autoScroller.stop();
    m_dragItems.clear();
    m_dragPage = nullptr;
    m_dragData.reset();
    m_dragTree = nullptr;
}

// Built at the first request and reused for the rest of the drag. The panel keeps ownership, so
// the caller must not delete the result. Strings of entries that share a format name are joined
// under it by addValues().
wxDataObject* ViewsPanel::dataObject() {
    if (!m_dragData) {
        m_dragData = std::make_unique<ComponentDragData>();
        std::vector<std::pair<String, std::vector<String>>> formats;
        for (const ViewItemPtr& entry : m_dragItems)
            if (entry) entry->addDragData(formats);
        for (const auto& [name, strings] : formats) m_dragData->addValues(name, strings);
    }
    return m_dragData.get();
}

wxWindow* ViewsPanel::createDragFrame(DockArea* area) {
    if (m_dragItems.empty()) return nullptr;
    // A single entry lends the frame its name; several get a common title, with the icon of the
    // first.
    const AbstractViewItem& first = *m_dragItems.front();
    const String title = m_dragItems.size() > 1 ? String(tr("Multiple Items")) : first.name();
    return vorn::createDragFrame(area, title, entryIcon(first.icon()));
}

void ViewsPanel::dragLayout(DockLayoutRecord&) {}

void ViewsPanel::takeComponents(DockArea* area, bool peek, std::vector<RefCountedGuardedPtr<DockComponent>>& out) {
    // While the dock area is only peeking, no views are created and out stays empty; the views are
    // built when it really takes them.
    if (peek || !area) return;
    std::vector<AbstractViewItem*> dragged;
    for (const ViewItemPtr& entry : m_dragItems)
        if (entry) dragged.push_back(entry.get());
    const ViewItemList entries = expandAndMerge(dragged);
    // Answering no leaves out empty, so the dock area has nothing to place. As in the menu
    // commands, the count is taken after folders are expanded and entries merged.
    if (!confirmCount(entries.size())) return;
    wxWindow* parent = area->hostWindow();
    for (const ViewItemPtr& entry : entries) {
        ViewItemViewRef view = entry->createView(session(), parent);
        // An entry that yields no docked window is left out, so out can hold fewer items than were
        // dragged.
        if (DockedWindow* docked = createdDockedWindow(view)) out.emplace_back(docked);
    }
}

// ---- configuration dialog ----

ViewsPanelConfigDialog::ViewsPanelConfigDialog(ViewsPanel* panel)
    : gw::Dialog(wxTheApp->GetTopWindow(), tr("View Explorer Configuration"),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_panel(panel) {
    // The dialog deletes itself on closing; the panel's pointer to it is tested at each use.
    setDestroyOnClose(true);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* options = new wxStaticBoxSizer(wxVERTICAL, this, tr("Options"));
    m_split = new wxCheckBox(options->GetStaticBox(), wxID_ANY, tr("Split View"));
    options->Add(m_split, 0, wxALL, 5);
    sizer->Add(options, 1, wxEXPAND | wxALL, 8);
    wxWindow* ok = gw::createOkButton(this, wxString());
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxALL, 8);
    helpTopic("ViewsPanelConfigDialog/splitView", m_split);
    helpTopic("ViewsPanelConfigDialog/okButton", ok);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { endDialog(wxID_OK); });
    // The check box takes effect at once. The OK button merely closes the dialog, and there is
    // nothing to undo by closing it another way.
    m_split->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& event) {
        if (m_panel) m_panel->setSplitView(event.IsChecked());
    });
    SetSizer(sizer);
    SetSize(FromDIP(wxSize(500, 500)));
    CentreOnParent();
    setGeometryKey(String(kConfigGeometryKey));
    refresh();
}

ViewsPanelConfigDialog::~ViewsPanelConfigDialog() {
}

void ViewsPanelConfigDialog::refresh() {
    if (m_panel) m_split->SetValue(m_panel->isSplitView());
}

}  // namespace vorn

// The registered creator goes through instance(parent), so asking the registry for this view moves
// the existing panel under the new parent and does not build a second one.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::ViewsPanel), "ViewsPanel",
                                   [](wxWindow* parent) -> wxWindow* { return vorn::ViewsPanel::instance(parent); }))
