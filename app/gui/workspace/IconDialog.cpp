/*
 * Shows the icons to choose from as a reflowing grid of pictures with names, and installs or
 * deletes custom icon files. Items pass from m_model through m_sort and m_reflow to m_grid, and a
 * grid index has to be mapped back along the same chain before it names an item. populate()
 * rebuilds the items, computeCellSize() measures them, and reflow() turns the measured width into
 * a column count, so the first pass runs in that order. IconDialogItemLayout serves both measuring
 * and drawing, which keeps the cell size in step with what is painted. Selections are carried
 * across rebuilds as item values, since indexes do not survive them.
 */
#include "app/gui/workspace/IconDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/workspace/CustomIcons.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include <algorithm>

namespace vorn {

namespace gw = gui::wx;

namespace {

// The division rounds down: 5 pixels at 100 percent, 7 at 150.
int marginOf(int scalePercent) { return scalePercent * 5 / 100; }

// An item without a usable bitmap still gets a square of icon space, 24 pixels at 150 percent, so
// its label does not move up to the cell's top edge.
wxSize iconBitmapSize(const wxBitmap& bitmap, int scalePercent) {
    if (bitmap.IsOk()) return bitmap.GetSize();
    const int side = 16 * scalePercent / 100;
    return wxSize(side, side);
}

void assignHelp(const char* id, wxWindow* window) { AssignHelpId(HelpIds::instance().ensure(id), window); }

}  // namespace

// One column serves the whole list; m_reflow spreads its rows over several grid columns. The label
// shows displayName(), while the tooltip gives the item's raw name.
IconDialogItemModelTraits::IconDialogItemModelTraits() {
    auto& column = addColumn(String());
    column.displayTextFunction = [](const IconDialogItem& item) { return item.displayName(); };
    column.roleTexts[ToolTipRole] = [](const IconDialogItem& item) { return item.name; };
    column.drawFunction = [](const IconDialogItem& item, const DrawRequest& request) {
        gw::GridCellRenderInfo& info = *request.context;
        wxDC& dc = *info.dc;
        const wxRect cell = info.cellRect;
        // The background is painted over the whole cell first, so nothing of an earlier highlight
        // stays behind when a cell loses its selection.
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(info.grid->GetBackgroundColour()));
        dc.DrawRectangle(cell);
        if (info.flags & gw::kCellSelected) {
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
            dc.DrawRectangle(cell);
        }
        IconDialogItemLayout layout;
        // The scale comes from the grid window, not from the dc. computeCellSize() likewise passes
        // a window's scale, so painting and measuring use the same kind of value.
        layout.layout(dc, item, cell, gw::dpiScalePercent(info.grid));
        if (layout.bitmap.IsOk()) dc.DrawBitmap(layout.bitmap, layout.iconRect.GetTopLeft(), true);
        dc.SetTextForeground(info.flags & gw::kCellSelected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                                            : info.grid->GetForegroundColour());
        dc.DrawText(layout.label, layout.textRect.GetTopLeft());
        return true;
    };
}

wxRect IconDialogItemLayout::layout(wxDC& dc, const IconDialogItem& item, const wxRect& cell) {
    return layout(dc, item, cell, gw::dcScalePercent(dc));
}

// Stacks the icon above its label, both centred across the cell, and keeps the results in the
// members for the caller to draw from. With scale 100, a 48-pixel icon and a cell at y 0, the
// margin is 5, the icon starts at y 5 and the text at 5 + 48 - 1 + 5 = 57. The cell's height is
// not used, so content is aligned to the top.
wxRect IconDialogItemLayout::layout(wxDC& dc, const IconDialogItem& item, const wxRect& cell, int scalePercent) {
    const int m = marginOf(scalePercent);
    bitmap = item.icon().bitmap(scalePercent);
    label = item.displayName();
    const wxSize icon = iconBitmapSize(bitmap, scalePercent);
    iconRect = wxRect(0, cell.y + m, icon.x, icon.y);
    textRect = wxRect(wxPoint(0, iconRect.y + iconRect.height - 1 + m), dc.GetTextExtent(label));
    iconRect.x = cell.x + (cell.width - iconRect.width) / 2;
    textRect.x = cell.x + (cell.width - textRect.width) / 2;
    // Union changes the rectangle it is called on, so it works on a copy; otherwise iconRect would
    // grow to cover the text and the picture would be drawn in the wrong place.
    bounds = wxRect(iconRect).Union(textRect).Inflate(m, m);
    return bounds;
}

// An empty cell is enough for measuring: centring on width 0 gives negative x positions, but the
// size of the bounds does not depend on them.
wxSize iconCellLayout(wxDC& dc, const IconDialogItem& item, int scalePercent) {
    IconDialogItemLayout layout;
    return layout.layout(dc, item, wxRect(), scalePercent).GetSize();
}

IconDialog::IconDialog(wxWindow* parent, const String& title, int size)
    : gw::Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_size(size),
      m_model(std::make_unique<IconDialogItemModel>()),
      m_sort(std::make_unique<ModelProxySort>()),
      m_reflow(std::make_unique<ModelProxyReflow>()) {
    m_grid = new gw::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    m_grid->setDefaultRenderer(createTraitsRenderer(m_model.get()).get(), true);
    m_grid->setSelectionMode(0);
    m_installTheme = new gw::Button(this, tr("Install Icon..."));
    m_install = new gw::Button(this, tr("Install Icon (verbatim)..."));
    m_delete = new gw::Button(this, tr("Delete Icon"));
    m_ok = gw::createOkButton(this);
    m_cancel = gw::createCancelButton(this);
    assignHelp("IconDialog/grid", m_grid);
    assignHelp("IconDialog/installButtonTheme", m_installTheme);
    assignHelp("IconDialog/installButton", m_install);
    assignHelp("IconDialog/deleteButton", m_delete);
    assignHelp("IconDialog/okButton", m_ok);
    assignHelp("IconDialog/cancelButton", m_cancel);

    const int gap = gw::defaultSpacing();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_installTheme, 0, wxRIGHT, gap);
    row->Add(m_install, 0, wxRIGHT, gap);
    row->Add(m_delete, 0);
    row->AddStretchSpacer(1);
    row->Add(m_ok, 0, wxRIGHT, gap);
    row->Add(m_cancel, 0);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_grid, 1, wxEXPAND | wxALL, gap);
    box->Add(new gw::LabelDivider(this, String()), 0, wxEXPAND | wxLEFT | wxRIGHT, gap);
    box->Add(row, 0, wxEXPAND | wxALL, gap);
    SetSizer(box);
    const int scale = gw::dpiScalePercent(this);
    // At least as wide as the button row, which the toolkit's fonts may
    // make wider than the 300 pixels meant for it.
    const int rowWidth = row->CalcMin().x + 2 * gap + GetSize().x - GetClientSize().x;
    SetSize(wxSize(std::max(300 * scale / 100, rowWidth), 520 * scale / 100));
    Centre(wxBOTH);

    // The dialog's own size event arrives before the sizer has given the grid its new size, so
    // reflow() waits until the event has been handled.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { reflow(); });
    });
    m_grid->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        reflow();
    });
    // Enter accepts when there is a current cell. Without one, the key goes on to the normal
    // handling, as other keys do.
    m_grid->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !m_grid->selection().current().isInvalid()) {
            accept();
            return;
        }
        event.Skip();
    });
    m_grid->activated.connect([this](ModelIndex) { accept(); }, this);
    m_grid->selectionChanged.connect([this](ModelSelection&) { updateDeleteButton(); }, this);
    m_installTheme->clicked.connect([this] { install(true); }, this);
    m_install->clicked.connect([this] { install(false); }, this);
    m_delete->clicked.connect([this] { deleteSelected(); }, this);

    // The list is filled and measured while the grid has no model yet. The chain is then joined
    // from the source upwards, and reflow() comes after computeCellSize() because it returns at
    // once without a cell width.
    populate();
    computeCellSize();
    m_sort->setSourceModel(m_model.get());
    m_reflow->setSourceModel(m_sort.get());
    m_grid->setModel(m_reflow.get());
    m_grid->setDefaultRowHeight(m_cellHeight);
    reflow();
    m_find.setGrid(m_grid->kbdFindGrid());
    setGeometryKey(geometryKey());
}

// The grid is a child window, which the toolkit destroys after this class's members. Both pointers
// are cleared here so that the grid does not outlive the proxies it shows, nor m_find keep hold of
// the grid.
IconDialog::~IconDialog() {
    m_find.setGrid(nullptr);
    m_grid->setModel(nullptr);
}

// Each kind of dialog has its own key; a size other than IconSizeDialog takes the small one.
String IconDialog::geometryKey() const {
    return m_size == IconSizeDialog ? String("IconDialog/dialog/geometry") : String("IconDialog/small/geometry");
}

// Finds one cell size that fits the largest item in each direction; width and height may come from
// different items. The sample text sets a lower limit, so a list of short names does not give
// cramped columns. An empty list falls back to 48 by 56.
void IconDialog::computeCellSize() {
    m_cellWidth = 0;
    m_cellHeight = 0;
    if (!m_model->items.empty()) {
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        // Every item's layout counts: "[none]" has no picture, so it alone
        // would cut the names off below the 48-pixel icons.
        wxSize layout = dc.GetTextExtent(String("Long Icon Text 1234"));
        const int scale = gw::dpiScalePercent(this);
        for (const IconDialogItem& item : m_model->items) {
            const wxSize cell = iconCellLayout(dc, item, scale);
            layout.x = std::max(layout.x, cell.x);
            layout.y = std::max(layout.y, cell.y);
        }
        m_cellWidth = float(layout.x);
        m_cellHeight = float(layout.y);
    }
    if (m_cellWidth < 1) {
        m_cellWidth = 48;
        m_cellHeight = 56;
    }
}

// Fits as many whole cells as the client width allows, but at least one: 300 pixels with cells 110
// wide give 2 columns. An unchanged count returns early, so small size changes do not disturb the
// selection or the scroll position. A new count moves items to other cells, so the selected item
// is saved first and looked up again afterwards.
void IconDialog::reflow() {
    if (!m_grid || m_cellWidth < 1) return;
    const int columns = std::max(1, m_grid->GetClientSize().x / int(m_cellWidth));
    if (columns == m_reflow->cellsPerRow()) return;
    const IconDialogItem keep = selected();
    m_reflow->setColumnCount(columns);
    select(keep);
}

// Returns a copy, which stays valid when populate() replaces the vector. No current cell, or a
// cell that maps to no item, gives the default item for this size.
IconDialogItem IconDialog::selected() const {
    const ModelIndex current = m_grid->selection().current();
    if (!current.isInvalid()) {
        const ModelIndex index = m_reflow->mapToModel(current, m_model.get());
        if (m_model->isValid(index)) return m_model->items[std::size_t(index.row())];
    }
    return IconDialogItem(m_size);
}

// Finds the item by equality in the source list and maps its row forward to the grid cell. An item
// that is not listed, or a grid not attached to m_reflow, clears the selection.
void IconDialog::select(const IconDialogItem& item) {
    const auto found = std::find(m_model->items.begin(), m_model->items.end(), item);
    if (found == m_model->items.end() || m_grid->model() != m_reflow.get()) {
        m_grid->clearSelection();
    } else {
        const ModelIndex source(int(found - m_model->items.begin()), 0);
        const ModelIndex shown = m_reflow->mapFromModel(m_model.get(), source);
        m_grid->setSelection(ModelSelection(shown));
        m_grid->scrollToCurrent();
    }
    updateDeleteButton();
}

void IconDialog::populate() {
    const IconDialogItem keep = selected();
    // The items are replaced directly in the vector, so the grid and both proxies are detached
    // first and joined again afterwards; they would otherwise hold indexes into the old list. The
    // constructor's call finds nothing attached and leaves the joining to the constructor.
    const bool attached = m_grid->model() == m_reflow.get();
    if (attached) {
        m_grid->setModel(nullptr);
        m_reflow->setSourceModel(nullptr);
        m_sort->setSourceModel(nullptr);
    }
    std::vector<IconDialogItem> items;
    items.emplace_back(IconDialogItem::None, String("[none]"), m_size);
    const gw::ResourceCollection& resources = gw::resourceCollection();
    for (const char* base : themedIconBaseNames(m_size)) {
        // Only the icons the program ships are offered.
        const String file = String(base) + (m_size == IconSizeDialog ? String(".48x48") : String()) + ".png";
        if (resources.entries("png", toUtf8(file))) items.emplace_back(IconDialogItem::Themed, String(base), m_size);
    }
    for (const String& name : customIconFiles(m_size)) items.emplace_back(IconDialogItem::CustomFile, name, m_size);
    m_model->items = std::move(items);
    if (attached) {
        m_sort->setSourceModel(m_model.get());
        m_reflow->setSourceModel(m_sort.get());
        m_grid->setModel(m_reflow.get());
    }
    select(keep);
}

void IconDialog::updateDeleteButton() { m_delete->Enable(selected().kind == IconDialogItem::CustomFile); }

// Both install buttons end here and differ only in autoTheme. A remembered folder that no longer
// exists is replaced by a default. Cancelling leaves the setting alone, while a chosen file's
// folder is saved before installing, so it is remembered even if the installation fails.
void IconDialog::install(bool autoTheme) {
    UserSettings& user = ::appSettings().user;
    String folder = user.lastIconsFolder;
    if (folder.empty() || !wxFileName::DirExists(folder)) folder = appFolder(4, false);
    wxFileDialog dialog(this, tr("Select Custom Icon"), folder, String(),
                        tr("Scalable Icon Files *.ico;*.svg;*.png|*.ico;*.svg;*.png"), wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK) return;
    const String path = dialog.GetPath();
    user.lastIconsFolder = wxFileName(path).GetPath();
    user.save();
    installFile(path, autoTheme);
}

// Loads the icon first, so a file that gives no picture is refused before anything is installed.
// On failure the list and selection stay as they were.
bool IconDialog::installFile(const String& path, bool autoTheme) {
    gw::Icon icon;
    try {
        icon = loadCustomIcon(path, autoTheme);
    } catch (const Exception& e) {
        appErrorBox(e.message(), wxOK, this);
    }
    if (!icon.hasSource()) {
        appErrorBox(tr("Failed to load %0").arg(path), wxOK, this);
        return false;
    }
    String installed;
    // installed has two uses: the path of the new file on success, the error text on failure.
    if (!installCustomIcon(path, installed, m_size, autoTheme)) {
        appErrorBox(tr("Failed to install custom icon.\n") + installed, wxOK, this);
        return false;
    }
    populate();
    // The list holds custom icons by bare file name, so the folder is cut from the path before the
    // lookup.
    select(IconDialogItem(IconDialogItem::CustomFile, wxFileName(installed).GetFullName(), m_size));
    return true;
}

// After the deletion populate() looks for the same item again; once it is gone from the list, the
// selection is cleared and the delete button disabled.
void IconDialog::deleteSelected() {
    const IconDialogItem item = selected();
    if (item.kind != IconDialogItem::CustomFile) return;
    deleteFile(item.customFilePath());
    populate();
}

// Turns an existing image into the list item it came from. A source name has its "dark-" prefix
// removed, and a PNG with more than one variant counts as themed: "dark-abc.48x48.png" becomes
// "abc". Other source names become Resource items, an image with just a name of its own a custom
// file, and one without either Embedded. populate() creates no Resource or Embedded items.
void IconDialog::preselect(const gw::Icon& image) {
    IconDialogItem reference(m_size);
    String name = image.hasSource() ? image.source()->name() : String();
    if (!name.empty()) {
        if (!gw::App::instancePointer()) gw::App::instance();  // raises "App pointer invalid"
        if (name.StartsWith("dark-")) name = name.Mid(5);
        const gw::ResourceCollection::Entries* variants = gw::resourceCollection().entries("png", toUtf8(name));
        if (name.EndsWith(".png") && variants && variants->size() > 1) {
            name = name.Left(name.length() - 4);
            if (name.EndsWith(".48x48")) name = name.Left(name.length() - 6);
            reference = IconDialogItem(IconDialogItem::Themed, name, m_size);
        } else {
            reference = IconDialogItem(IconDialogItem::Resource, name, m_size);
        }
    } else if (!image.name().empty()) {
        reference = IconDialogItem(IconDialogItem::CustomFile, image.name(), m_size);
    } else {
        reference = IconDialogItem(m_size);
        reference.kind = IconDialogItem::Embedded;
    }
    select(reference);
}

}  // namespace vorn
