/*
 * A page view lists wizards by id and runs one when its row is activated, Enter is released or the
 * menu asks for it; a modeless dialog offers the catalogue's wizards for adding. Three records
 * describe the list: m_ids is what is saved and what scripts read, m_model holds the rows, and
 * m_idSet answers whether an id is present. Whoever changes one must bring the others along,
 * through setItems() or rebuildIds(). The grid shows m_model through the sorting proxy m_sort, so
 * its indexes must pass through sourceRow() before they address an item.
 */
#include "app/gui/controls/WizardListView.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptBinding.h"
#include "app/base/scripting/ScriptContext.h"
#include "app/gui/instruments/ViewCatalogues.h"
#include "framework/core/Archive.h"
#include "framework/core/Logger.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"

#include <wx/sizer.h>

namespace vorn {

namespace {

// Selection modes of the grid: one row, or several.
constexpr int kSingleSelection = 1;
constexpr int kMultipleSelection = 4;

WizardListView* wizardListOf(const v8::FunctionCallbackInfo<v8::Value>& info) {
    // The script object yields a GuardedObject, and the dynamic cast accepts it only if it is this
    // view class; otherwise the readers answer null and the writers do nothing.
    auto* guarded = jscript::JSPrivateCast<GuardedObject>(info.GetIsolate(), info.This());
    return guarded ? dynamic_cast<WizardListView*>(guarded) : nullptr;
}

void readItems(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    WizardListView* view = wizardListOf(info);
    v8::Isolate* isolate = info.GetIsolate();
    if (!view) {
        info.GetReturnValue().SetNull();
        return;
    }
    const std::vector<std::string>& ids = view->items();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    // Each read builds a new array. A script that pushes onto it changes only its copy and has to
    // assign "items" to change the view.
    v8::Local<v8::Array> array = v8::Array::New(isolate, int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        if (!array->Set(context, uint32_t(i), jscript::toV8String(isolate, ids[i].c_str())).FromMaybe(false)) return;
    info.GetReturnValue().Set(array);
}

void writeItems(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    WizardListView* view = wizardListOf(info);
    if (!view) return;
    v8::Isolate* isolate = info.GetIsolate();
    // Anything but an array is the empty list.
    if (!info[0]->IsArray()) {
        view->setItems({});
        return;
    }
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> array = info[0].As<v8::Array>();
    std::vector<std::string> ids;
    // The length is read anew on each pass, because reading an element can run script code that
    // shortens or extends the array.
    for (uint32_t i = 0; i < array->Length(); ++i) {
        v8::Local<v8::Value> element;
        // An element whose getter throws ends the call with the exception pending. The view is
        // changed only after the loop, so it keeps its earlier list as a whole.
        if (!array->Get(context, i).ToLocal(&element)) return;
        ids.push_back(jscript::JSValueToStdString(context, element));
    }
    view->setItems(ids);
}

// This is a row of the grid, not a position in "items": sorting may reorder the rows, and an id
// unknown to the catalogue has none. With items x, a, b and x unknown, there are only rows 0 and
// 1.
void readIndex(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    if (WizardListView* view = wizardListOf(info))
        info.GetReturnValue().Set(v8::Integer::New(info.GetIsolate(), view->currentRow()));
    else
        info.GetReturnValue().SetNull();
}

void writeIndex(const v8::FunctionCallbackInfo<v8::Value>& info, jscript::JScriptContext&) {
    if (WizardListView* view = wizardListOf(info)) view->setCurrentRow(jscript::QvJs_toInt32(info, 0));
}

// Makes a plain V8 callback for each body; the body and its argument minimum are template
// arguments because a function pointer carries no state.
template <jscript::ScriptOperation Body, int Minimum>
void wizardMember(const v8::FunctionCallbackInfo<v8::Value>& info) {
    jscript::QvJs_invoke(info, Body, Minimum);
}

// The rows drawn by the model's traits: each wizard's name after its icon.
gui::wx::ModelGridAuto* makeWizardGrid(wxWindow* parent, WizardListViewModel& model, ModelProxySort& sort) {
    auto* grid = new gui::wx::ModelGridAuto(parent, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    grid->SetName(wxT("wizards"));
    // The grid gets the proxy, not the model, so each index it reports is one of the proxy.
    grid->setModel(&sort);
    grid->setDefaultRenderer(createTraitsRenderer(&model).get(), true);
    return grid;
}

// The row of the model behind an index of the grid's proxy; -1.
int sourceRow(ModelProxySort& sort, const ModelIndex& index) {
    // If the model holds Zeta, Alpha and the grid shows Alpha first, grid row 0 maps to model row
    // 1. Used unmapped, row 0 would run or remove Zeta.
    const ModelIndex source = sort.mapToSource(index);
    return source.isInvalid() ? -1 : source.row();
}

}  // namespace

// One column without a heading serves both uses, the view and the dialog. The text was stored with
// the item, while the icon is looked up in the catalogue each time it is asked for.
WizardListItemTraits::WizardListItemTraits() {
    auto& column = addColumn(String());
    column.displayTextFunction = [](const WizardListItem& item) { return item.name; };
    column.showIcon = true;
    // A wizard the catalogue lacks has no icon.
    column.roleData[IconRole] = [](const WizardListItem& item) {
        UserWizardCatalogue* catalogue = userWizardCatalogue();
        CatalogueEntry entry;
        // The order matters: the entry is filled by findWizard(), so its icon may be looked at
        // only after that has succeeded.
        if (!catalogue || !catalogue->findWizard(item.id, entry) || !entry.icon.hasSource()) return Variant();
        return Variant(entry.icon);
    };
}

void WizardListViewModel::append(const WizardListItem& item) { insert(count(), item); }

// In the order of the model, whatever order the grid shows; this is the order that gets saved.
std::vector<std::string> WizardListViewModel::ids() const {
    std::vector<std::string> out;
    for (const WizardListItem& item : items) out.push_back(item.id);
    return out;
}

// The empty string stands for "not in the catalogue", and setItems() relies on it. A wizard with
// an empty label is therefore treated as unknown too.
String wizardName(const std::string& id) {
    UserWizardCatalogue* catalogue = userWizardCatalogue();
    CatalogueEntry entry;
    if (!catalogue || !catalogue->findWizard(id, entry)) return String();
    return entry.label;
}

ScriptClassTemplatePtr wizardListClassTemplate(jscript::JScriptContext& context) {
    const char* name = "WizardListView";
    // Asked before the class is made, since the name is known afterwards in any case. Only the
    // first call for a context installs the accessors below.
    const bool fresh = !context.hasClassTemplate(name);
    ScriptClassTemplatePtr made = cachedClassTemplate(context, name, 2, {"items", "index"});
    if (!fresh || !made) return made;
    v8::Isolate* isolate = context.isolate();
    v8::Isolate::Scope isolateScope(isolate);
    v8::HandleScope scope(isolate);
    v8::Local<v8::ObjectTemplate> instance = context.instanceTemplate(*made);
    if (instance.IsEmpty()) return made;
    instance->SetAccessorProperty(jscript::toV8String(isolate, "items"),
                                  v8::FunctionTemplate::New(isolate, &wizardMember<&readItems, 0>),
                                  v8::FunctionTemplate::New(isolate, &wizardMember<&writeItems, 1>));
    instance->SetAccessorProperty(jscript::toV8String(isolate, "index"),
                                  v8::FunctionTemplate::New(isolate, &wizardMember<&readIndex, 0>),
                                  v8::FunctionTemplate::New(isolate, &wizardMember<&writeIndex, 1>));
    return made;
}

// ---- the selection dialog ----

WizardSelectorDialog::WizardSelectorDialog(wxWindow* parent)
    : gui::wx::Dialog(parent, tr("Wizard Selection"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // Without a catalogue the dialog still opens, with an empty list.
    if (UserWizardCatalogue* catalogue = userWizardCatalogue())
        for (const std::string& id : catalogue->topLevelIds()) m_model.append({wizardName(id), id});
    m_sort.setSourceModel(&m_model);
    m_grid = makeWizardGrid(this, m_model, m_sort);
    m_grid->setSelectionMode(kMultipleSelection);
    // Activating a row accepts the whole selection, not only the activated row, because accept()
    // reads the grid's selection.
    m_grid->activated.connect([this](ModelIndex) { accept(); }, this);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(gui::wx::createOkButton(this), 0, wxRIGHT, gui::wx::defaultSpacing());
    buttons->Add(gui::wx::createCancelButton(this), 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, gui::wx::defaultSpacing());
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gui::wx::defaultSpacing());
    SetSizer(sizer);
    SetSize(gui::wx::scaleSize(this, 300, 400));
    setGeometryKey(String(kGeometryKey));
}

WizardSelectorDialog::~WizardSelectorDialog() = default;

void WizardSelectorDialog::accept() {
    std::vector<std::string> ids;
    // The ids are collected before the signal goes out, as its listeners may change or destroy
    // what they are read from. An empty selection is passed on as an empty list.
    for (const ModelIndex& index : m_grid->selection()) {
        const int row = sourceRow(m_sort, index);
        if (row >= 0 && row < m_model.count()) ids.push_back(m_model.items[size_t(row)].id);
    }
    // A listener may destroy the dialog, for instance by closing the view that owns it, so it is
    // ended only if it still exists.
    GuardedPtr<GuardedObject> alive(this);
    wizardsChosen(ids);
    if (alive) endDialog(affirmativeCode());
}

// ---- the view ----

WizardListView::WizardListView(wxWindow* parent) : AppViewPanel(parent, "WizardListView") {
    m_sort.setSourceModel(&m_model);
    setBestSize(gui::wx::scaleSize(this, 120, 120));
    m_grid = makeWizardGrid(this, m_model, m_sort);
    // The activated index belongs to the proxy and is mapped first; an index without a source row
    // becomes -1, which runRow() ignores.
    m_grid->activated.connect([this](ModelIndex index) { runRow(sourceRow(m_sort, index)); },
                              static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND | wxALL, gui::wx::defaultSpacing());
    SetSizer(sizer);
    gui::wx::StyleSheet* styles = defaultStyleSheet();
    const wxSize best = m_grid->GetBestSize();
    styles->setLength("best_height", best.y);
    styles->setLength("best_width", best.x);
    // wxWidgets reports -1 for a minimum that was not set; it is recorded as 0.
    styles->setLength("min_height", std::max(0, m_grid->GetMinSize().y));
    styles->setLength("min_width", std::max(0, m_grid->GetMinSize().x));
    // With this style the window gets update events even where wxWidgets sends them only to
    // windows that ask. onUpdateUI() depends on them to notice that the page was locked or
    // unlocked.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);
    Bind(wxEVT_UPDATE_UI, &WizardListView::onUpdateUI, this);
    // Key events go to the window with the focus and do not travel up to its parents, so they have
    // to be caught at the grid's cells; bound to the view, the handlers would not see them.
    if (wxWindow* cells = m_grid->viewport()) {
        cells->Bind(wxEVT_KEY_DOWN, &WizardListView::onKeyDown, this);
        cells->Bind(wxEVT_KEY_UP, &WizardListView::onKeyUp, this);
    }
    // Sets the mode at once, without waiting for the first update event.
    updateSelectionMode();
}

WizardListView::~WizardListView() {
    // The dialog is modeless and may still be open when the view goes; its choice would have no
    // list left to go to.
    if (WizardSelectorDialog* dialog = m_selector.get()) dialog->Destroy();
}

gui::wx::Icon WizardListView::icon() const { return gui::wx::findThemedPng(String("wizard.png")); }

// Keeps every id but makes rows only for those the catalogue knows. Of a, x, b with x unknown, the
// rows are a and b, while m_ids still holds all three, so saving the layout does not lose x. The
// layout is not marked as modified here, which suits loading.
void WizardListView::setItems(const std::vector<std::string>& ids) {
    m_ids = ids;
    m_model.clear();
    for (const std::string& id : ids) {
        const String name = wizardName(id);
        if (!name.empty()) m_model.append({name, id});
    }
    rebuildIdSet();
}

void WizardListView::addWizards(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        // With a present and a, b, b chosen, a is skipped, the first b is appended and entered in
        // the set, and the second b is skipped.
        if (m_idSet.count(id)) continue;
        m_model.append({wizardName(id), id});
        // The same choice may name a wizard twice.
        m_idSet.insert(id);
    }
    rebuildIds();
    markLayoutModified();
}

void WizardListView::removeSelected() {
    // The rows are gathered first and removed in one call. Removing them one by one would shift
    // the rest: with rows 1 and 3 selected, row 3 becomes row 2 once row 1 is gone.
    ModelSelection rows;
    for (const ModelIndex& index : m_grid->selection()) {
        const int row = sourceRow(m_sort, index);
        if (row >= 0) rows.add(m_model.index(row, 0, ModelIndex()));
    }
    // If nothing was removed, the ids stay as they are and the layout is not marked.
    if (!m_model.removeRows(rows)) return;
    rebuildIds();
    markLayoutModified();
}

void WizardListView::rebuildIds() {
    // From here on the rows define the list: an id that has no row is no longer in m_ids.
    m_ids = m_model.ids();
    rebuildIdSet();
}

void WizardListView::rebuildIdSet() {
    m_idSet.clear();
    m_idSet.insert(m_ids.begin(), m_ids.end());
}

// The first selected row as the grid counts it, or -1 for none. runRow() counts by the model
// instead, so this value must not be passed to it.
int WizardListView::currentRow() const {
    const ModelSelection& selection = m_grid->selection();
    return selection.isEmpty() ? -1 : selection.front().row();
}

void WizardListView::setCurrentRow(int row) {
    if (row == currentRow()) return;
    // The range is that of the proxy, whose rows the grid shows. Any row outside it, such as -1,
    // clears the selection.
    if (row >= 0 && row < m_sort.rowCount(ModelIndex()))
        m_grid->setSelection(ModelSelection(m_sort.index(row, 0, ModelIndex())));
    else
        m_grid->clearSelection();
    // The flag only: a script's choice of row is no edit of the view's look.
    viewLayoutModifiedSignal()();
    // Sends the row read back from the grid, not the one asked for: with three rows and row 1
    // selected, asking for row 5 clears the selection and reports -1.
    emitScriptEvent("change", {Variant(int64_t(currentRow()))});
}

void WizardListView::runRow(int row) {
    // Takes a row of the model. The -1 that sourceRow() gives for an unmapped index ends here.
    if (row < 0 || row >= m_model.count()) return;
    const std::string id = m_model.items[size_t(row)].id;
    UserWizardCatalogue* catalogue = userWizardCatalogue();
    // The warning below covers both cases: no catalogue at all, and one whose runWizard() returns
    // false.
    if (catalogue && catalogue->runWizard(id)) return;
    logging::warning(tr("The wizard \"%0\" cannot be run: this program has no wizard runner.")
                         .arg(m_model.items[size_t(row)].name));
}

void WizardListView::runSelected() {
    const ModelSelection& selection = m_grid->selection();
    if (selection.isEmpty()) return;
    // Of several selected rows only the first is run.
    runRow(sourceRow(m_sort, selection.front()));
}

void WizardListView::add() {
    // One dialog per view: while it is open, adding again brings it to the front instead of making
    // a second one.
    if (WizardSelectorDialog* open = m_selector.get()) {
        // Raised rather than flagged for attention: the toolkit's attention
        // request crashes on GTK while the dialog is not yet mapped.
        open->Show();
        open->Raise();
        return;
    }
    auto* dialog = new WizardSelectorDialog(this);
    // Nobody waits for this dialog: add() returns while it is still open, the choice arrives
    // through wizardsChosen, and closing the dialog also destroys it.
    dialog->setDestroyOnClose(true);
    m_selector = dialog;
    dialog->wizardsChosen.connect([this](const std::vector<std::string>& ids) { addWizards(ids); },
                                  static_cast<const GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
    dialog->Show();
}

void WizardListView::updateSelectionMode() {
    const int mode = isPageLocked() ? kSingleSelection : kMultipleSelection;
    // This runs with each update event, so the grid is touched only when the mode really differs.
    if (m_grid->selectionMode() != mode) m_grid->setSelectionMode(mode);
}

void WizardListView::onUpdateUI(wxUpdateUIEvent& event) {
    // Lets other handlers of the update event see it as well.
    event.Skip();
    updateSelectionMode();
}

void WizardListView::onKeyDown(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // Enter runs on its release; the grid does not also activate the row.
        m_enterPressed = true;
        // Returning without Skip() keeps the key press from the grid.
        return;
    }
    event.Skip();
}

void WizardListView::onKeyUp(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) {
        event.Skip();
        return;
    }
    // An Enter whose press went elsewhere (a dialog that just closed) runs nothing.
    if (!m_enterPressed) return;
    // Cleared before the run, so that each release needs a press of its own, even if the wizard
    // handles events while it runs.
    m_enterPressed = false;
    runSelected();
}

void WizardListView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    // A locked page offers only the base's entries. Its wizards can still be run by activating a
    // row or with Enter.
    if (isPageLocked()) return;
    // The menu entries run later, when the view may be gone, so each of them tests this pointer
    // first.
    GuardedPtr<gui::wx::Panel> alive(this);
    menu.append(tr("Add..."), gui::wx::findThemedPng(String("plus.png")), [this, alive] {
        if (alive) add();
    });
    menu.append(tr("Remove Selected"), gui::wx::findThemedPng(String("delete.png")), [this, alive] {
        if (alive) removeSelected();
    });
    menu.append(tr("Run Selected"), gui::wx::findThemedPng(String("go.png")), [this, alive] {
        if (alive) runSelected();
    });
}

void WizardListView::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    // A tool tip belongs to a single window, and the grid covers nearly all of the view.
    m_grid->SetToolTip(text);
}

void WizardListView::serialize(Archive& ar) {
    AppViewPanel::serialize(ar);
    // Starts from m_ids rather than from the rows, so ids without a row are written too. When
    // loading finds no "items" element, this copy goes back into setItems() and the list stays as
    // it was.
    std::vector<std::string> ids = m_ids;
    if (ArchiveElement element{ar, L"items"}) {
        if (ar.isLoading()) {
            ids.clear();
            ArchiveElementIterator it(ar, String(L"item"));
            while (it.next()) {
                String id;
                archiveStringAttribute(ar, L"id", id);
                // Ids are UTF-8 in memory and wide text in the archive; the writing branch
                // converts the other way, so both have to stay in step.
                ids.emplace_back(id.utf8_str());
            }
        } else {
            int length = int(ids.size());
            // Written only: loading takes as many ids as the iterator finds "item" elements.
            archiveIntAttribute(ar, L"length", length);
            ArchiveElementIterator it(ar, String(L"item"));
            for (const std::string& id : ids) {
                if (!it.next()) break;
                String text = String::FromUTF8(id.c_str());
                archiveStringAttribute(ar, L"id", text);
            }
        }
    }
    // Loading goes through setItems() so that the rows and the id set are rebuilt along with
    // m_ids.
    if (ar.isLoading()) setItems(ids);
}

}  // namespace vorn

// The name is the one that the constructor passes to AppViewPanel and that the script class
// carries.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::WizardListView), "WizardListView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::WizardListView(parent); }))
