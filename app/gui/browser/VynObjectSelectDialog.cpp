/*
 * Runs a modal picker for the objects of one ECU definition, with a category tree beside one tab
 * for each object list. The category chosen in the tree and the text in the search box meet in
 * rowHidden, which a hide proxy between each list and its view asks row by row. Views, proxies and
 * lists sit in parallel vectors, so an index taken from the tab control leads to the list that
 * turns a selected row into an object. Sort, grouping, search text and category name live in a
 * picker state shared between dialogs, while sizes and some of the choices also go to the user
 * settings. The pick functions at the end build a dialog, show it and read the selection before it
 * is destroyed.
 */
#include "app/gui/browser/VynObjectSelectDialog.h"

#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectModelSession.h"
#include "app/base/browser/ObjectPicking.h"
#include "app/base/settings/AppSettings.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ByteSelector.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/Splitter.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

using vorn::String;
namespace gw = vorn::gui::wx;

namespace {

vorn::Settings& userSettings() { return ::appSettings().user; }

// The element "object_select" of the user settings: "size" (width,
// height), "show_categories", "categories_width".
struct PickerElement {
    // Zero means that no size is remembered. It has no effect later, because build() takes the
    // larger of the current and the saved size.
    int width = 0, height = 0;
    bool showCategories = true;
    // -1 means that no width is remembered; build() then leaves the sash at its default position.
    int categoriesWidth = -1;

    // Each value falls back on its own: a missing or unconvertible entry keeps its default and the
    // others are still read. If the element is absent or is not a map, the defaults stand for all
    // of them.
    static PickerElement read() {
        PickerElement e;
        const vorn::Variant v = userSettings().value(String(kObjectSelectElement));
        if (v.type() != vorn::Variant::Map) return e;
        const vorn::VariantMap& map = v.asMap();
        auto number = [&map](const wchar_t* key, int fallback) {
            const auto it = map.find(String(key));
            if (it == map.end()) return fallback;
            bool ok = true;
            const int n = it->second.toInt(&ok);
            return ok ? n : fallback;
        };
        e.width = number(L"width", 0);
        e.height = number(L"height", 0);
        e.categoriesWidth = number(L"categories_width", -1);
        if (const auto it = map.find(String(L"show_categories")); it != map.end()) {
            bool ok = true;
            const bool b = it->second.toBool(&ok);
            if (ok) e.showCategories = b;
        }
        return e;
    }
};

// The settings hold the element as one value, so a single key is changed by reading the whole map,
// replacing the entry and writing the map back. The other keys survive. A stored value that is not
// a map is replaced by a new map with just this key.
void writeElementValue(const wchar_t* key, const vorn::Variant& value) {
    vorn::Variant v = userSettings().value(String(kObjectSelectElement));
    vorn::VariantMap map;
    if (v.type() == vorn::Variant::Map) map = v.asMap();
    map[String(key)] = value;
    userSettings().setValue(String(kObjectSelectElement), vorn::Variant(map));
}

// Uses the registered help record when the id has one, and otherwise attaches a record that
// carries nothing but the id.
void attachHelp(const char* id, wxWindow* window) {
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(id)) {
        vorn::AssignHelpId(*record, window);
        return;
    }
    vorn::HelpIdData data;
    data.id = id;
    vorn::AssignHelpId(data, window);
}

bool isEnterKey(int key) { return key == WXK_RETURN || key == WXK_NUMPAD_ENTER; }

// The display's client area that holds the point; false when none does.
bool clientAreaAt(const wxPoint& point, wxRect& area) {
    const int index = wxDisplay::GetFromPoint(point);
    // Tested before the cast: wxNOT_FOUND is negative and would turn into a huge display index.
    if (index == wxNOT_FOUND) return false;
    area = wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    return true;
}

// Hands the window's present centre and size to the placement helper for each axis. Only the
// position changes, so a window larger than the area keeps its size.
void keepInsideArea(wxWindow* window, const wxRect& area) {
    const wxRect r = window->GetRect();
    window->Move(placeCentredInArea(r.x + r.width / 2, r.width, area.x, area.width),
                 placeCentredInArea(r.y + r.height / 2, r.height, area.y, area.height));
}

}  // namespace

// ---- category tree ----------------------------------------------------------

CategoryTraits::CategoryTraits() {
    auto& column = addColumn(String(L"Category"));
    column.displayTextFunction = [](vorncom::Category* const& c) { return titleOf(c); };
    column.toolTipFunction = [](vorncom::Category* const& c) { return titleOf(c); };
    column.flagsFunction = [](vorncom::Category* const&) { return uint32_t(7); };
    column.showIcon = true;
    column.roleData[vorn::IconRole] = [](vorncom::Category* const&) { return vorn::Variant(String(L"folder.png")); };
    column.roleData[vorn::ExpandedIconRole] = [](vorncom::Category* const&) {
        return vorn::Variant(String(L"folder-expanded.png"));
    };
}

String CategoryTraits::titleOf(const vorncom::Category* category) {
    // A null category is the "All" row that clearCategories() adds.
    if (!category) return String(L"All");
    return category->displayName().empty() ? category->name() : category->displayName();
}

CategoryTreeView::CategoryTreeView(wxWindow* parent)
    : gw::TreeGrid(parent, wxVSCROLL | wxHSCROLL | wxBORDER_THEME) {
    setDefaultRowHeight(20.0f);
    setStretchColumn(-2);
    // Puts the "All" row into the model before the grid is attached to it.
    clearCategories();
    setModel(&m_model);
    createHeaderView();
    rootSelectionChanged.connect(
        [this](vorn::ModelSelection& selection) {
            // An empty selection and the "All" row both report null, so the listener has one value
            // that means no category filter.
            vorncom::Category* chosen = nullptr;
            if (!selection.isEmpty())
                if (const CategoryNode* node = m_model.itemNode(selection.front())) chosen = node->value;
            categorySelected(chosen);
        },
        this);
}

CategoryTreeView::~CategoryTreeView() {
    // The model is a member and is destroyed before the grid base class. Detaching it here keeps
    // the base from reaching a model that is gone.
    rootSelectionChanged.disconnect(this);
    setModel(nullptr);
}

// Leaves the tree with just the "All" row. The count is taken before the children are cleared
// because the notice needs the old range: three rows are reported as rows 0 to 2.
void CategoryTreeView::clearCategories() {
    const int n = m_model.root->childCount();
    if (n > 0) {
        m_model.root->children.clear();
        m_model.rowsRemoved(vorn::rootIndex(), 0, n - 1);
    }
    m_model.appendNode(vorn::RCPtr<CategoryNode>(new CategoryNode(nullptr)));
}

// Rebuilds the tree below a fresh "All" row; a null definition leaves that row alone. The category
// nodes are appended directly to their parent nodes, so the model announces them together at the
// end, before the top rows are expanded.
void CategoryTreeView::fill(vorncom::Vyn* definition) {
    clearCategories();
    if (definition) {
        const vorncom::EcuItemCollection& list = definition->categories();
        // Children listed under their parent in definition order, then made
        // breadth first so that a parent's row exists before its children.
        std::map<const vorncom::Category*, std::vector<vorncom::Category*>> children;
        std::vector<vorncom::Category*> roots;
        for (int i = 0; i < list.count(); ++i) {
            auto* category = dynamic_cast<vorncom::Category*>(list.at(i));
            if (!category) continue;
            vorncom::Category* parent = category->parent();
            // A category that names itself as its parent is treated as a top row.
            if (parent && parent != category)
                children[parent].push_back(category);
            else
                roots.push_back(category);
        }
        std::deque<std::pair<vorncom::Category*, CategoryNode*>> pending;
        for (vorncom::Category* c : roots) pending.emplace_back(c, nullptr);
        std::set<const vorncom::Category*> made;
        while (!pending.empty()) {
            // The pair is copied out, since pop_front() destroys the queue's own element.
            auto [category, parentNode] = pending.front();
            pending.pop_front();
            if (!made.insert(category).second) continue;  // a parent loop
            vorn::RCPtr<CategoryNode> node(new CategoryNode(category));
            if (parentNode)
                parentNode->appendChild(node);
            else
                m_model.root->appendChild(node);
            // The raw node pointer stays valid in the queue because the node has already been
            // appended to its parent, which holds a reference to it.
            for (vorncom::Category* child : children[category]) pending.emplace_back(child, node.get());
        }
    }
    m_model.notifyAllChanged();
    for (int row = 0; row < m_model.root->childCount(); ++row)
        setRootExpanded(m_model.index(row, 0, vorn::rootIndex()), true);
}

// Searches for the node with this value; null finds the "All" row. The invisible root is left out
// of the comparison so that a search for null cannot return it.
CategoryNode* CategoryTreeView::nodeOf(vorncom::Category* category) const {
    std::vector<CategoryNode*> pending{m_model.root.get()};
    while (!pending.empty()) {
        CategoryNode* node = pending.back();
        pending.pop_back();
        if (node != m_model.root.get() && node->value == category) return node;
        for (const auto& child : node->children) pending.push_back(child.get());
    }
    return nullptr;
}

// Null selects the "All" row. A category without a row leaves the selection as it was.
void CategoryTreeView::selectCategory(vorncom::Category* category) {
    CategoryNode* node = nodeOf(category);
    if (!node) return;
    const vorn::ModelIndex index = m_model.indexOfNode(node);
    scrollToRootIndex(index);
    setRootSelection(vorn::ModelSelection(index));
}

// Searches by name in display order and selects the first match. An empty name, which is what the
// picker state holds for "All", or an unknown name returns false and changes nothing.
bool CategoryTreeView::selectCategoryNamed(const String& name) {
    if (name.empty()) return false;
    std::vector<CategoryNode*> pending{m_model.root.get()};
    while (!pending.empty()) {
        CategoryNode* node = pending.back();
        pending.pop_back();
        if (node->value && node->value->name() == name) {
            selectCategory(node->value);
            return true;
        }
        // Children are pushed last to first so that the stack yields the first child first. With
        // rows A (child X) and B (child X), the X under A is found.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) pending.push_back(it->get());
    }
    return false;
}

// ---- one tab's view ---------------------------------------------------------

VynObjectSelectView::VynObjectSelectView(wxWindow* parent) : gw::FoldingListView(parent) {
    m_find.setGrid(grid()->kbdFindGrid());
}

// Takes the find helper off the grid while the grid still exists; the base class is torn down
// after this body.
VynObjectSelectView::~VynObjectSelectView() { m_find.setGrid(nullptr); }

// ---- the dialog -------------------------------------------------------------

VynObjectSelectDialog::VynObjectSelectDialog(wxWindow* parent, const String& title, vorncom::Vyn* definition)
    : gw::Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER), m_definition(definition) {
    build(title);
}

// The session serves only to supply the definition. A null session, or one without an ECU, gives a
// dialog with no definition and hence no category pane.
VynObjectSelectDialog::VynObjectSelectDialog(wxWindow* parent, const String& title, ObjectModelSession* context)
    : gw::Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_definition(context && context->ecu() ? context->ecu()->vyn() : nullptr) {
    build(title);
}

VynObjectSelectDialog::~VynObjectSelectDialog() {
    // EndModal() has saved already in the usual case. This covers a dialog that is destroyed
    // without it, and comes first because saveState() measures the child windows.
    if (!m_stateSaved) saveState();
    m_categoryTree->categorySelected.disconnect(this);
    // The views show the hide proxies: they go first.
    clearTabs();
}

// Shared by both constructors. The order matters: the windows must exist before they are laid out,
// the opening size is set before the remembered one is compared with it, and the tree and search
// signals are connected before the remembered category and text are put back.
void VynObjectSelectDialog::build(const String& title) {
    SetTitle(title);
    vorncom::Vyn* definition = m_definition.get();
    m_hasCategories = definition && definition->categories().count() > 0;
    ObjectPickerState& state = objectPickerState();

    m_splitter = new gw::Splitter(this);
    m_categoryTree = new CategoryTreeView(m_splitter);
    m_categoryTree->fill(definition);
    m_listPanel = new gw::Panel(m_splitter);
    m_sortButton = new gw::BitmapToggleButton(m_listPanel);
    m_sortButton->addItem(0, gw::findThemedPng("sort-none"));
    m_sortButton->addItem(1, gw::findThemedPng("sort-asc"));
    m_sortButton->addItem(2, gw::findThemedPng("sort-desc"));
    m_groupedBox = new gw::CheckBox(m_listPanel, wxS("Grouped"));
    // Stays null for a definition without categories, so later code tests the pointer before using
    // it.
    if (m_hasCategories) m_categoriesBox = new gw::CheckBox(m_listPanel, wxS("Categories"));
    m_searchIcon = new gw::ImageWidget(m_listPanel, gw::findThemedPng("search"));
    m_searchBox = new gw::TextEdit(m_listPanel, String());
    m_clearSearch = new gw::Button(m_listPanel, gw::findThemedPng("close"), wxString(), wxBU_EXACTFIT);
    m_tabs = new gw::TabControl(m_listPanel);
    m_byteSelector = new gw::ByteSelector(this);
    m_selectNone = new gw::Button(this, wxS("Select &None"));
    m_ok = new gw::Button(this, wxS("&Ok"), 0, wxID_OK);
    m_cancel = new gw::Button(this, wxS("&Cancel"), 0, wxID_CANCEL);

    const int s = gw::defaultSpacing();
    auto* tools = new wxBoxSizer(wxHORIZONTAL);
    tools->Add(m_sortButton, 0, wxALIGN_CENTER_VERTICAL);
    tools->AddSpacer(s);
    tools->Add(m_groupedBox, 0, wxALIGN_CENTER_VERTICAL);
    tools->AddStretchSpacer();
    if (m_categoriesBox) tools->Add(m_categoriesBox, 0, wxALIGN_CENTER_VERTICAL);
    tools->Add(m_searchIcon, 0, wxALIGN_CENTER_VERTICAL);
    tools->Add(m_searchBox, 1, wxALIGN_CENTER_VERTICAL);
    tools->Add(m_clearSearch, 0, wxALIGN_CENTER_VERTICAL);
    auto* list = new wxBoxSizer(wxVERTICAL);
    list->Add(tools, 0, wxEXPAND | wxTOP | wxBOTTOM, s);
    list->Add(m_tabs, 1, wxEXPAND);
    m_listPanel->SetSizer(list);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_selectNone);
    buttons->AddSpacer(s);
    buttons->Add(m_ok);
    buttons->AddSpacer(s);
    buttons->Add(m_cancel);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_splitter, 1, wxEXPAND | wxALL, s);
    top->Add(m_byteSelector, 0, wxLEFT | wxRIGHT, s);
    top->Add(new gw::LabelDivider(this, wxString()), 0, wxEXPAND);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, s);
    SetSizer(top);
    SetDefaultItem(m_ok);

    const PickerElement saved = PickerElement::read();
    m_splitter->split(m_categoryTree, m_listPanel, 1);
    // The default width of the category pane; a remembered width replaces it further down.
    m_splitter->setSashPosition(150, -1);
    const bool showBoth = m_hasCategories && saved.showCategories;
    // The splitter is split first even when the pane stays hidden, so that onCategoriesToggled()
    // can bring the pane back with unzoom().
    if (!showBoth) m_splitter->zoom(m_listPanel);

    // GTK grows a window to its minimum size at once: without categories
    // the minimum width stays at the 250 the dialog opens with.
    // Never narrower than the row of buttons, whose last one would be cut.
    const int content = ClientToWindowSize(top->CalcMin()).x;
    const wxSize opening = gw::scaleSize(this, m_hasCategories ? 450 : 250, 450);
    const wxSize initial(std::max(opening.x, content), opening.y);
    const wxSize minimum = gw::scaleSize(this, 300, 300);
    // Taking the smaller of minimum and opening width keeps the minimum from exceeding the opening
    // size. At scale 1 with buttons needing 280: with categories the dialog opens at 450 with a
    // minimum of 300; without them both are 280, since the buttons need more than 250.
    SetMinSize(wxSize(std::max(std::min(minimum.x, initial.x), content), minimum.y));
    SetSize(initial);
    // When wxWidgets is set to send update events only to windows that ask for them, this flag is
    // what keeps onUpdateUi() running and the Ok button up to date.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_UI_UPDATES);

    Bind(wxEVT_UPDATE_UI, &VynObjectSelectDialog::onUpdateUi, this);
    m_sortButton->valueChanged.connect([this](int mode) { onSortToggled(mode); }, this);
    m_groupedBox->toggled.connect([this](bool on) { onGroupedToggled(on); }, this);
    if (m_categoriesBox) m_categoriesBox->toggled.connect([this](bool on) { onCategoriesToggled(on); }, this);
    m_selectNone->clicked.connect([this] { onSelectNone(); }, this);

    if (m_categoriesBox) m_categoriesBox->SetValue(saved.showCategories);
    {
        bool ok = true;
        const bool grouped = userSettings().value(String(kObjectSelectGroupKey), vorn::Variant(false)).toBool(&ok);
        state.grouped = ok && grouped;
        const int mode = userSettings().value(String(kObjectSelectSortKey), vorn::Variant(int32_t(1))).toInt(&ok);
        // Only 0 to 2 have an item on the sort button. An unreadable or out-of-range setting falls
        // back to 1, the ascending item.
        state.sortMode = ok && mode >= 0 && mode <= 2 ? mode : 1;
    }
    m_groupedBox->SetValue(state.grouped);
    // No view exists yet, so this call just sets the button and the shared state. setModels()
    // passes the mode to the views when it creates them.
    onSortToggled(state.sortMode);

    // The remembered size is that of the dialog without the category pane
    // (of the list panel while the pane was shown). The pane's width, and
    // the margins around the splitter, are added only while the pane shows:
    // a dialog would otherwise grow, or shrink, at every opening.
    const wxSize current = GetSize();
    int w = saved.width, h = saved.height;
    if (m_hasCategories && saved.categoriesWidth > 0) {
        m_splitter->setSashPosition(saved.categoriesWidth, -1);
        // With a saved list width of 300, a pane of 150, a splitter 5 thick and a spacing of 4,
        // the dialog becomes 300 + 150 + 5 + 8 = 463 wide. A width of 0 is left alone, since it
        // stands for no saved size.
        if (showBoth && w > 0) w += saved.categoriesWidth + m_splitter->thickness() + 2 * s;
    }
    // The remembered size can enlarge the dialog but not shrink it below its opening size.
    SetSize(std::max(current.x, w), std::max(current.y, h));

    attachHelp("VynObjectSelectDialog/searchIcon", m_searchIcon);
    attachHelp("VynObjectSelectDialog/search", m_searchBox);
    attachHelp("VynObjectSelectDialog/clearSearch", m_clearSearch);

    // Connected before the remembered category is selected, so that a signal from that selection
    // reaches the filter.
    m_categoryTree->categorySelected.connect([this](vorncom::Category* c) { onCategorySelected(c); }, this);
    m_categoryTree->selectCategoryNamed(state.categoryName);

    m_searchBox->textChanged.connect([this](String) { onSearchTextChanged(); }, this);
    m_clearSearch->clicked.connect([this] { clearSearch(); }, this);
    m_byteSelector->Hide();

    Layout();
    wxRect area;
    wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // GetTopWindow() can return this very dialog when the application has no other top-level
    // window; centring it on itself would do nothing, so the screen is used instead.
    if (main && main != this && main->IsShown()) {
        const wxRect m = main->GetScreenRect();
        const wxSize size = GetSize();
        Move(m.x + (m.width - size.x) / 2, m.y + (m.height - size.y) / 2);
    } else {
        CentreOnScreen();
    }
    // The display is chosen by the dialog's centre, so a dialog that straddles two displays goes
    // wholly to the one holding its middle. If the centre lies on no display, the position stays.
    if (clientAreaAt(GetRect().GetPosition() + GetSize() / 2, area)) keepInsideArea(this, area);

    if (!state.searchText.empty()) m_searchBox->setText(state.searchText);
    // The focus is set later because setModels() gives it to the list when it is called right
    // after construction; the deferred call then moves it to the search box. The guarded pointer
    // covers a dialog that is gone by then.
    vorn::GuardedPtr<VynObjectSelectDialog> self(this);
    CallAfter([self] {
        if (!self) return;
        self->m_searchBox->SetFocus();
        self->m_searchBox->SelectAll();
    });
}

// Empties the parallel vectors together so that their indexes cannot drift apart. The order runs
// from the views to the proxies they show, then to the list pointers.
void VynObjectSelectDialog::clearTabs() {
    m_tabs->removeAllPages();
    m_views.clear();
    m_hideProxies.clear();
    m_models.clear();
}

// Relies on a view and its list having the same index. Returns null for an unknown view and for a
// list that no longer exists.
AbstractMetaObjectListModel* VynObjectSelectDialog::modelOfView(const VynObjectSelectView* view) const {
    for (size_t i = 0; i < m_views.size(); ++i)
        if (m_views[i] == view) return m_models[i].get();
    return nullptr;
}

void VynObjectSelectDialog::setModel(AbstractMetaObjectListModel* model) {
    setModels(ListModels{vorn::GuardedPtr<AbstractMetaObjectListModel>(model)});
}

// Replaces all tabs. The current sort, grouping, search and category apply to the new lists at
// once, because the modes come from the shared state and applyFilters() runs at the end. A null
// list still gets a tab, with an empty label.
void VynObjectSelectDialog::setModels(const ListModels& models) {
    clearTabs();
    const ObjectPickerState& state = objectPickerState();
    for (const auto& guarded : models) {
        AbstractMetaObjectListModel* model = guarded.get();
        auto* view = new VynObjectSelectView(m_tabs->pagePanel());
        // setMultipleSelection() may be called before or after the lists are set: the flag is read
        // here, and views that already exist are changed there.
        view->grid()->setSelectionMode(m_multipleSelection ? 4 : 1);
        auto proxy = std::make_unique<vorn::ModelProxyHide>();
        // A list that goes while the dialog is open hides nothing more.
        proxy->hideFilter = [this, guarded](vorn::Model*, int row) { return rowHidden(guarded.get(), row); };
        proxy->setSourceModel(model);
        view->setMode(state.sortMode, state.grouped);
        view->setSource(proxy.get());
        view->setMode(state.sortMode, state.grouped);
        vorn::gui::wx::TabBarPage page;
        page.label = model ? model->typeName() : String();
        m_tabs->addPage(view, page);
        view->rootSelectionChanged().connect([this](vorn::ModelSelection&) { updateBytePane(); }, this);
        // Activation only arms the flag. The dialog is ended from the mouse handler, once the
        // click itself has been delivered.
        view->grid()->activated.connect([this](vorn::ModelIndex) { m_doubleClickArmed = true; }, this);
        // The grid's mouse input arrives at its viewport.
        wxWindow* input = view->grid()->viewport() ? static_cast<wxWindow*>(view->grid()->viewport()) : view->grid();
        input->Bind(wxEVT_LEFT_DCLICK, &VynObjectSelectDialog::onViewDoubleClick, this);
        input->Bind(wxEVT_LEFT_UP, &VynObjectSelectDialog::onViewDoubleClick, this);
        input->SetToolTip(wxS("Double Click for Quick Selection"));
        // The three vectors and the tabs must stay in step: index i names the same list in each of
        // them. That is why a null list is stored too and not skipped.
        m_models.push_back(guarded);
        m_hideProxies.push_back(std::move(proxy));
        m_views.push_back(view);
    }
    if (!m_views.empty()) m_tabs->select(0);
    applyFilters();
    if (VynObjectSelectView* view = currentView()) view->grid()->SetFocus();
}

void VynObjectSelectDialog::setMultipleSelection(bool on) {
    m_multipleSelection = on;
    for (VynObjectSelectView* view : m_views) view->grid()->setSelectionMode(on ? 4 : 1);
}

int VynObjectSelectDialog::currentTab() const {
    const vorn::gui::wx::TabPage page = m_tabs->currentPage();
    return page.window() ? m_tabs->indexOfPage(page) : -1;
}

VynObjectSelectView* VynObjectSelectDialog::currentView() const {
    const int tab = currentTab();
    // The bound also matters while setModels() is adding a page: the tab exists before its view is
    // in the vector, and the answer is then null.
    return tab >= 0 && tab < static_cast<int>(m_views.size()) ? m_views[static_cast<size_t>(tab)] : nullptr;
}

// The row is one of the source list, not of the filtered view, so it can be looked up in the list
// directly.
bool VynObjectSelectDialog::rowHidden(const AbstractMetaObjectListModel* model, int row) const {
    if (!model) return false;
    return objectRowHidden(model->objectFor(model->index(row, 0, vorn::rootIndex())), m_selectedCategory,
                           m_searchPatterns);
}

// Callers update the patterns or the category first and then call this. With neither set, hiding
// is switched off altogether and the rows appear unfiltered.
void VynObjectSelectDialog::applyFilters() {
    const bool active = !m_searchPatterns.isEmpty() || m_selectedCategory;
    for (auto& proxy : m_hideProxies) proxy->setHidingEnabled(active);
}

void VynObjectSelectDialog::onSearchTextChanged() {
    // Surrounding blanks do not count: " rpm " searches for "rpm", and a box holding only blanks
    // is the same as an empty one.
    const String text = m_searchBox->text().trimmed();
    objectPickerState().searchText = text;
    m_patternTexts = objectSearchPatterns(text);
    m_searchPatterns.setPatterns(objectSearchPatternText(text));
    applyFilters();
}

// Clears the patterns and the shared text itself, so the result does not depend on setText()
// raising a change signal.
void VynObjectSelectDialog::clearSearch() {
    objectPickerState().searchText.clear();
    m_searchBox->setText(String());
    m_patternTexts.clear();
    m_searchPatterns.setPatterns(String());
    applyFilters();
}

void VynObjectSelectDialog::onCategorySelected(vorncom::Category* category) {
    m_selectedCategory = category;
    // The name is kept and not the pointer, because the next dialog may show another definition.
    // "All" is stored as an empty name.
    objectPickerState().categoryName = category ? category->name() : String();
    applyFilters();
}

void VynObjectSelectDialog::onGroupedToggled(bool grouped) {
    m_groupedBox->SetValue(grouped);
    objectPickerState().grouped = grouped;
    for (VynObjectSelectView* view : m_views) view->setFolded(grouped);
}

void VynObjectSelectDialog::onSortToggled(int mode) {
    m_sortButton->selectValue(mode);
    objectPickerState().sortMode = mode;
    // setMode() takes sort and grouping together, so each view's own folded state is passed back
    // to keep grouping unchanged.
    for (VynObjectSelectView* view : m_views) view->setMode(mode, view->folded());
}

// Shows or hides the pane while the list keeps its width and the right edge of the dialog stays in
// place. The present sizes are saved first, because the new rectangle is worked out from the saved
// values.
void VynObjectSelectDialog::onCategoriesToggled(bool shown) {
    wxWindowUpdateLocker frozen(this);
    saveState();
    // The dialog goes on living after this save, so the flag is reset to let a later end or the
    // destructor save again.
    m_stateSaved = false;
    if (m_categoriesBox) m_categoriesBox->SetValue(shown);
    const wxRect r = GetRect();
    const bool wasSplit = m_splitter->isSplit();
    wxRect next = r;
    if (shown) {
        m_splitter->unzoom();
        if (!wasSplit) {
            const int c = categoryPaneGrowth(PickerElement::read().categoriesWidth);
            // For a growth of 160, a dialog at x 500 with width 300 moves to x 340 with width 460;
            // its right edge stays at 800. If the pane was already visible, nothing is resized.
            next = wxRect(r.x - c, r.y, r.width + c, r.height);
        }
    } else {
        m_splitter->zoom(m_listPanel);
        const int width = PickerElement::read().width;
        // The width just saved is that of the list panel if the pane was visible. With 300 saved,
        // a dialog at x 340 and width 460 goes back to x 500 and width 300. If the pane was
        // already hidden, the saved width is the dialog's own and nothing moves.
        if (width > 0) next = wxRect(r.x + r.width - width, r.y, width, r.height);
    }
    SetSize(next);
    Layout();
}

// The stored width means the list panel's while the pane is visible and the dialog's otherwise;
// build() adds the pane back on that basis. The height is the dialog's in both cases. While the
// pane is hidden its stored width is not written, so the last visible width survives.
void VynObjectSelectDialog::saveState() {
    m_stateSaved = true;
    const ObjectPickerState& state = objectPickerState();
    vorn::Settings& settings = userSettings();
    settings.setValue(String(kObjectSelectGroupKey), vorn::Variant(state.grouped));
    settings.setValue(String(kObjectSelectSortKey), vorn::Variant(int32_t(state.sortMode)));
    if (m_splitter->isSplit()) {
        writeElementValue(L"width", vorn::Variant(int32_t(m_listPanel->GetSize().x)));
        writeElementValue(L"height", vorn::Variant(int32_t(GetSize().y)));
        writeElementValue(L"categories_width", vorn::Variant(int32_t(m_categoryTree->GetSize().x)));
    } else {
        writeElementValue(L"width", vorn::Variant(int32_t(GetSize().x)));
        writeElementValue(L"height", vorn::Variant(int32_t(GetSize().y)));
    }
    // Without the box the stored choice is left alone, so opening a definition that has no
    // categories does not change it for the next one.
    if (m_categoriesBox) writeElementValue(L"show_categories", vorn::Variant(m_categoriesBox->GetValue()));
    // A failed write is logged and goes no further. saveState() also runs from the destructor,
    // where an escaping exception would terminate the program.
    try {
        settings.save();
    } catch (const std::exception& error) {
        // The choices stay in the store; the next save writes them.
        vorn::logging::warning(String(L"The object picker's settings were not saved: ") + vorn::exceptionText(error));
    }
}

// Saves before the base class ends the modal loop, whatever the code, so sizes, sorting and
// grouping are kept after Cancel as well.
void VynObjectSelectDialog::EndModal(int code) {
    saveState();
    gw::Dialog::EndModal(code);
}

// Ends with OK on an empty selection. pickSeveral() then returns true with an empty list, distinct
// from a cancel, whereas pickOne() returns null in both cases.
void VynObjectSelectDialog::onSelectNone() {
    if (VynObjectSelectView* view = currentView()) view->setSelection(vorn::ModelSelection());
    EndModal(wxID_OK);
}

void VynObjectSelectDialog::onCharHook(wxKeyEvent& event) {
    // Enter in a list ends the dialog before the grid takes the key.
    if (isEnterKey(event.GetKeyCode()) && IsModal()) {
        const wxWindow* focus = wxWindow::FindFocus();
        for (VynObjectSelectView* view : m_views)
            if (focus && (focus == view->grid() || view->grid()->IsDescendant(const_cast<wxWindow*>(focus)))) {
                EndModal(wxID_OK);
                return;
            }
    }
    gw::Dialog::onCharHook(event);
}

// Handles both the double click and the release of the button. A double click that arrives unarmed
// is skipped on to the grid, whose activation sets the flag, and the release that follows ends the
// dialog. The release of a plain click finds the flag unset and passes through.
void VynObjectSelectDialog::onViewDoubleClick(wxMouseEvent& event) {
    const bool armed = m_doubleClickArmed;
    if (event.GetEventType() == wxEVT_LEFT_UP && !armed) {
        event.Skip();
        return;
    }
    // Cleared before anything else happens, so one activation can end the dialog at most once.
    m_doubleClickArmed = false;
    if (armed && hasSelection() && IsModal()) {
        // Leaves the grid's own handling of the click out: the dialog ends.
        EndModal(wxID_OK);
        return;
    }
    event.Skip();
}

// The Ok button follows the current tab's selection by polling, which also covers a change of tab.
// Leaving with nothing selected is what the Select None button is for.
void VynObjectSelectDialog::onUpdateUi(wxUpdateUIEvent& event) {
    event.Skip();
    if (m_ok) m_ok->Enable(hasSelection());
}

bool VynObjectSelectDialog::hasSelection() const {
    const VynObjectSelectView* view = currentView();
    return view && !view->rootSelection().isEmpty();
}

// Goes to the first tab whose list contains the object, and selects and scrolls to it there. An
// object found in no list leaves tab and selection unchanged.
void VynObjectSelectDialog::selectObject(const vorncom::MetaObject* object) {
    for (size_t i = 0; i < m_models.size(); ++i) {
        AbstractMetaObjectListModel* model = m_models[i].get();
        if (!model) continue;
        const vorn::ModelIndex index = model->modelIndexOf(object);
        if (index.isInvalid()) continue;
        m_tabs->select(static_cast<int>(i));
        m_views[i]->restoreSelection(vorn::ModelSelection(index));
        m_views[i]->scrollToCurrent();
        break;
    }
    updateBytePane();
}

// The selection's index goes to the list without any mapping, so the view must report indexes of
// the list and not of the hide proxy. With several rows selected, the first one counts.
vorncom::MetaObject* VynObjectSelectDialog::selectedObject() const {
    const VynObjectSelectView* view = currentView();
    if (!view) return nullptr;
    const AbstractMetaObjectListModel* model = modelOfView(view);
    const vorn::ModelSelection& selection = view->rootSelection();
    if (!model || selection.isEmpty()) return nullptr;
    return model->objectFor(selection.front());
}

// Covers the current tab only. Rows without an object are passed over, and an object reached
// through several rows is listed once, at its first place.
void VynObjectSelectDialog::selectedObjects(std::vector<vorncom::MetaObject*>& out) const {
    out.clear();
    const VynObjectSelectView* view = currentView();
    const AbstractMetaObjectListModel* model = view ? modelOfView(view) : nullptr;
    if (!model) return;
    std::vector<int> rows;
    view->rootSelection().rows(rows);
    for (int row : rows)
        if (vorncom::MetaObject* object = model->objectFor(model->index(row, 0, vorn::rootIndex())))
            if (std::find(out.begin(), out.end(), object) == out.end()) out.push_back(object);
}

void VynObjectSelectDialog::setByteSelectorShown(bool shown) {
    m_byteSelectorShown = shown;
    m_byteSelector->Show(shown);
    Layout();
    // Must follow the flag, since updateBytePane() returns at once while the selector is hidden.
    // The selector thus gets its size from the object already selected.
    updateBytePane();
}

vorn::BytePack VynObjectSelectDialog::bytes() const { return m_byteSelector->value(); }

void VynObjectSelectDialog::setBytes(const vorn::BytePack& pack) { m_byteSelector->setValue(pack); }

void VynObjectSelectDialog::updateBytePane() {
    if (!m_byteSelectorShown) return;
    if (vorncom::MetaObject* object = selectedObject()) {
        // The pack holds at most 8 bytes: a larger object offers its first 8.
        const int size = std::clamp(static_cast<int>(object->dataRef().size), 1, 8);
        m_byteSelector->setSize(size);
        Layout();
    }
}

// ---- pick operations --------------------------------------------------------

void placeDialogAt(wxWindow* dialog, const wxPoint& point) {
    wxRect area;
    // If no display holds the point, the dialog stays where it is.
    if (!clientAreaAt(point, area)) return;
    const wxSize size = dialog->GetSize();
    dialog->Move(placeCentredInArea(point.x, size.x, area.x, area.width),
                 placeCentredInArea(point.y, size.y, area.y, area.height));
}

template <class T>
std::unique_ptr<VynObjectSelectDialog> createObjectPicker(const String& title, wxWindow* parent,
                                                          ObjectModelSession* session) {
    // Every link from the session to the definition and its lists is needed, so a gap in any of
    // them gives null and callers must test for it.
    if (!session || !session->ecu() || !session->ecu()->vyn() || !session->modelManager()) return nullptr;
    auto dialog = std::make_unique<VynObjectSelectDialog>(parent, title, session->ecu()->vyn());
    dialog->setModel(session->modelManager()->vynObjectModelFor<T>());
    // Replaces the position over the main window that the constructor chose.
    dialog->CentreOnParent(wxBOTH);
    return dialog;
}

// The template's body is in this source file, so other files can link only against the kinds
// instantiated here. A further kind needs its own line.
template std::unique_ptr<VynObjectSelectDialog> createObjectPicker<vorncom::Parameter>(const String&, wxWindow*,
                                                                                       ObjectModelSession*);
template std::unique_ptr<VynObjectSelectDialog> createObjectPicker<vorncom::Table>(const String&, wxWindow*,
                                                                                   ObjectModelSession*);
template std::unique_ptr<VynObjectSelectDialog> createObjectPicker<vorncom::Map>(const String&, wxWindow*,
                                                                                 ObjectModelSession*);
template std::unique_ptr<VynObjectSelectDialog> createObjectPicker<vorncom::LogMap>(const String&, wxWindow*,
                                                                                    ObjectModelSession*);

namespace {

template <class T>
bool isOfKind(vorncom::MetaObject* object) {
    // A null object gives false, which pickOne() relies on after Select None.
    return dynamic_cast<T*>(object) != nullptr;
}

// Null can mean a session that cannot supply a picker, a cancel, an empty selection or an object
// of another kind; the caller cannot tell them apart.
template <class T>
vorncom::MetaObject* pickOne(const wchar_t* title, wxWindow* parent, ObjectModelSession* session,
                             const vorncom::MetaObject* current) {
    auto dialog = createObjectPicker<T>(String(title), parent, session);
    if (!dialog) return nullptr;
    if (current) dialog->selectObject(current);
    vorncom::MetaObject* result = nullptr;
    if (dialog->ShowModal() == wxID_OK) {
        vorncom::MetaObject* chosen = dialog->selectedObject();
        if (isOfKind<T>(chosen)) result = chosen;
    }
    return result;
}

template <class T>
bool pickSeveral(const wchar_t* title, wxWindow* parent, ObjectModelSession* session,
                 std::vector<vorncom::MetaObject*>& out) {
    // Cleared before anything can fail, so the caller's earlier contents are gone even when the
    // result is false.
    out.clear();
    auto dialog = createObjectPicker<T>(String(title), parent, session);
    if (!dialog) return false;
    dialog->setMultipleSelection(true);
    if (dialog->ShowModal() != wxID_OK) return false;
    dialog->selectedObjects(out);
    return true;
}

}  // namespace

// The current object may be null, in which case the picker opens without a preselected row.
vorncom::MetaObject* pickChannel(wxWindow* parent, ObjectModelSession* session, const vorncom::MetaObject* current) {
    return pickOne<vorncom::Parameter>(L"Pick Channel", parent, session, current);
}
// True means the user confirmed, possibly with nothing chosen; false means a cancel or a session
// that cannot supply a picker. The same holds for the other functions that pick several objects.
bool pickChannels(wxWindow* parent, ObjectModelSession* session, std::vector<vorncom::MetaObject*>& out) {
    return pickSeveral<vorncom::Parameter>(L"Pick Channel(s)", parent, session, out);
}
vorncom::MetaObject* pickTable(wxWindow* parent, ObjectModelSession* session, const vorncom::MetaObject* current) {
    return pickOne<vorncom::Table>(L"Pick Table", parent, session, current);
}
bool pickTables(wxWindow* parent, ObjectModelSession* session, std::vector<vorncom::MetaObject*>& out) {
    return pickSeveral<vorncom::Table>(L"Pick Table(s)", parent, session, out);
}
vorncom::MetaObject* pickMap(wxWindow* parent, ObjectModelSession* session, const vorncom::MetaObject* current) {
    return pickOne<vorncom::Map>(L"Pick Map", parent, session, current);
}
bool pickMaps(wxWindow* parent, ObjectModelSession* session, std::vector<vorncom::MetaObject*>& out) {
    return pickSeveral<vorncom::Map>(L"Pick Map(s)", parent, session, out);
}
vorncom::MetaObject* pickLogMap(wxWindow* parent, ObjectModelSession* session, const vorncom::MetaObject* current) {
    return pickOne<vorncom::LogMap>(L"Pick Log Map", parent, session, current);
}
bool pickLogMaps(wxWindow* parent, ObjectModelSession* session, std::vector<vorncom::MetaObject*>& out) {
    return pickSeveral<vorncom::LogMap>(L"Pick Log Map(s)", parent, session, out);
}
