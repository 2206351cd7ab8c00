#include "app/gui/layouts/TabButtonsDialog.h"

#include "app/base/settings/AppSettings.h"
#include "app/gui/layouts/LayoutFileBrowser.h"
#include "app/gui/workspace/IconDialog.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/grids/GridAxis.h"
#include "framework/gui/grids/ModelTraitsRenderer.h"

#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/weakref.h>

namespace vorn::layouts {

namespace gw = vorn::gui::wx;

// The list editor whose Add button picks a layout file.
class TabButtonsDialog::Editor : public gw::GenericModelEditor {
public:
    explicit Editor(TabButtonsDialog& dialog) : m_dialog(dialog) {}
    void onAdd() override { m_dialog.addButton(); }

private:
    TabButtonsDialog& m_dialog;
};

TabButtonsDialog::TabButtonsDialog(wxWindow* parent, const TabButtons& source)
    : gw::Dialog(parent, tr("Layout File Buttons"), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
    buttons.ecuName = source.ecuName;
    buttons.ecuVersion = source.ecuVersion;
    for (int row = 0; row < source.buttons.count(); ++row)
        buttons.buttons.insert(row, source.buttons.items[std::size_t(row)]);

    m_editor = std::make_unique<Editor>(*this);
    m_editor->setAddRemoveIcons(gw::FindPng("plus.png"), gw::FindPng("delete.png"));
    m_editor->setUpDownIcons(gw::FindPng("arrow-up.png"), gw::FindPng("arrow-down.png"));
    auto* columns = new vorn::gui::GridAxisVariable();
    auto* grid = new gw::ModelGrid(this, columns, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    grid->setDefaultRenderer(createTraitsRenderer(&buttons.buttons).get(), true);
    const int editorFlags = gw::GenericModelEditor::ShowAdd | gw::GenericModelEditor::ShowRemove |
                            gw::GenericModelEditor::ShowUp | gw::GenericModelEditor::ShowDown |
                            gw::GenericModelEditor::RemoveDeletes;
    wxSizer* editorSizer = m_editor->build(this, grid, editorFlags);
    m_editor->setModel(&buttons.buttons);
    columns->setSize(0, 24);
    columns->setSize(1, 80);
    grid->activated.connect([this](ModelIndex index) { chooseIcon(index); }, this);

    m_ok = gw::createOkButton(this);
    m_cancel = gw::createCancelButton(this);
    m_ok->clicked.connect([this] { accept(); }, this);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(editorSizer, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    main->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
              wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(m_ok, 0, wxALL, gw::defaultSpacing());
    row->Add(m_cancel, 0, wxTOP | wxBOTTOM | wxRIGHT, gw::defaultSpacing());
    main->Add(row, 0, wxEXPAND);
    SetSizer(main);
    SetSize(wxSize(600, 300));
    Centre(wxBOTH);
}

TabButtonsDialog::~TabButtonsDialog() {
    if (gw::AbstractModelGrid* g = grid()) g->setModel(nullptr);
}

gw::GenericModelEditor& TabButtonsDialog::editor() const { return *m_editor; }

gw::AbstractModelGrid* TabButtonsDialog::grid() const { return m_editor ? m_editor->grid() : nullptr; }

void TabButtonsDialog::chooseIcon(const ModelIndex& index) {
    if (!buttons.buttons.isValid(index) || index.column() != 0) return;
    const std::size_t row = std::size_t(index.row());
    wxWeakRef<IconDialog> dialog(new IconDialog(this, tr("Select Tab Button Icon"), IconSizeSmall));
    dialog->select(buttons.buttons.items[row].iconRef);
    if (dialog->ShowModal() == wxID_OK && dialog) {
        const IconDialogItem chosen = dialog->selected();
        if (chosen.kind != IconDialogItem::None && row < buttons.buttons.items.size()) {
            TabButtonItem& item = buttons.buttons.items[row];
            item.iconRef = chosen;
            item.icon = resolveIcon(item.iconRef, IconSizeSmall);
            buttons.buttons.notifyAllChanged();
        }
    }
    if (dialog) dialog->Destroy();
}

void TabButtonsDialog::addButton() {
    wxWeakRef<LayoutFileBrowser> browser(new LayoutFileBrowser(this, tr("Add Tab Button"), false, String()));
    browser->hideInstalledPage();
    browser->hideReplaceTabs();
    if (browser->ShowModal() == wxID_OK && browser) {
        std::vector<String> files;
        browser->selectedPaths(files);
        if (!files.empty()) {
            UserSettings& user = ::appSettings().user;
            user.lastTabs = browser->currentFolder();
            user.save();
            TabButtonItem item;
            item.path = files.front();
            item.iconRef = IconDialogItem(IconDialogItem::Resource, String("icon_image.png"));
            item.icon = resolveIcon(item.iconRef, IconSizeSmall);
            buttons.buttons.insert(buttons.buttons.count(), item);
        }
    }
    if (browser) browser->Destroy();
}

}  // namespace vorn::layouts
