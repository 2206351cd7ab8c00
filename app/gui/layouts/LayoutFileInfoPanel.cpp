/*
 * Shows the summary of one layout file as three text rows, a notes box and a tree of contents.
 * showInfo() is the one way in for a whole summary: it fills the texts, then empties the tree
 * model and builds it again through addContents(), with the grid detached meanwhile. The panel
 * owns the model and the grid merely views it, so the two must be parted before the model changes
 * or goes away.
 */
#include "app/gui/layouts/LayoutFileInfoPanel.h"

#include "app/base/core/AppConstants.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/BitmapGridCellRenderer.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/Splitter.h"
#include "framework/services/system/DateTime.h"

#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>

#include <algorithm>
#include <vector>

namespace vorn::layouts {

using namespace gui::wx;

LayoutFileInfoPanel::ViewItemTraits::ViewItemTraits() {
    Column& column = addColumn(tr("Contents"));
    // The column takes its text and its icon from the ViewItem by separate functions, so both must
    // be set for a row to show fully.
    column.showIcon = true;
    column.displayTextFunction = [](const ViewItem& item) { return item.text; };
    column.roleData[IconRole] = [](const ViewItem& item) { return Variant(item.icon); };
}

LayoutFileInfoPanel::LayoutFileInfoPanel(wxWindow* parent)
    : Panel(parent), m_contents(std::make_unique<ContentsModel>()) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new LabelDivider(this, tr("Properties")), 0, wxEXPAND);

    auto* grid = new wxFlexGridSizer(2, defaultSpacing(), defaultSpacing());
    grid->AddGrowableCol(1, 1);
    // Adds one label and value pair to the two-column grid and returns the value control, which
    // showInfo() fills later. Rows appear in the order of the calls.
    auto addRow = [&](const String& label) {
        grid->Add(new Label(this, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* value = new LabelSelectable(this);
        grid->Add(value, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
        return value;
    };
    m_ecu = addRow(tr("ECU"));
    m_date = addRow(tr("Date Created"));
    m_version = addRow(String(tr("%0 Version")).arg(appDisplayName()).str());
    column->Add(grid, 0, wxEXPAND | wxTOP | wxBOTTOM, defaultSpacing());

    auto* notesPane = new wxBoxSizer(wxVERTICAL);
    notesPane->Add(new LabelDivider(this, tr("Notes")), 0, wxEXPAND);
    m_notes = new RichTextEdit(this, wxString(), wxTE_MULTILINE | wxTE_READONLY);
    notesPane->Add(m_notes, 1, wxEXPAND);

    auto* contentsPane = new wxBoxSizer(wxVERTICAL);
    contentsPane->Add(new LabelDivider(this, tr("Contents")), 0, wxEXPAND);
    m_tree = new TreeGridAuto(this);
    m_tree->setModel(m_contents.get());
    m_tree->setDefaultRenderer(new BitmapGridCellRenderer(scaleInt(this, 16)), true);
    contentsPane->Add(m_tree, 1, wxEXPAND);

    auto* split = new SplitterLayout(this);
    split->split(notesPane, contentsPane, 0);
    split->setSashPosition(scaleInt(this, 150), -1);
    column->Add(split, 1, wxEXPAND);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(column, 1, wxEXPAND | wxALL, defaultSpacing());
    SetSizer(outer);
}

// The model is a member and is destroyed before the window base class destroys the grid, so the
// grid must let go of it here.
LayoutFileInfoPanel::~LayoutFileInfoPanel() { m_tree->detachModel(); }

String LayoutFileInfoPanel::shownWriterVersion(const String& version) {
    if (std::count(version.begin(), version.end(), L'.') < 3) return version;
    return version.substr(0, version.rfind(L'.'));
}

void LayoutFileInfoPanel::showInfo(const LayoutFileInfo& info) {
    String date;
    // A timestamp of 0 means that there is no date and leaves the row blank. A time that cannot be
    // converted or formatted ends the same way, with any half-written text cleared.
    if (info.timestamp != 0) {
        try {
            formatDateTime(DateTime::fromFileTime(info.timestamp), date, nullptr);
        } catch (const std::exception&) {
            date.clear();
        }
    }
    m_ecu->setText(info.ecuText());
    m_date->setText(date);
    m_version->setText(shownWriterVersion(info.writerVersion));
    setNotesText(info.notes);

    // The grid is detached while rows go and come, so it does not follow a half-built tree; it is
    // given the model again once all rows are in.
    m_tree->detachModel();
    const int rows = m_contents->root->childCount();
    m_contents->root->children.clear();
    // The row count is taken before the children are cleared, as the message needs the old range:
    // three rows are reported as 0 to 2. An empty tree is skipped, since its range would end at
    // -1.
    if (rows > 0) m_contents->rowsRemoved(invalidIndex(), 0, rows - 1);
    m_contents->notifyAllChanged();
    addContents(info.contents.items(), m_contents->root.get());
    m_tree->setModel(m_contents.get());
}

void LayoutFileInfoPanel::addContents(const LayoutContentItems& items, ViewNode* parent) {
    std::vector<LayoutContentItem> ordered(items.begin(), items.end());
    // Wizards go after the other items, and the stable sort keeps the file's order within both
    // groups: wizard W1, tab A, wizard W2, tab B become A, B, W1, W2.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const LayoutContentItem& a, const LayoutContentItem& b) { return !a.isWizard() && b.isWizard(); });
    for (const LayoutContentItem& item : ordered) {
        // A sidebar is left out together with everything below it, because the recursion is never
        // reached for it.
        if (item.isSidebar()) continue;
        RCPtr<ViewNode> node(new ViewNode(ViewItem{item.text(), findThemedPng(item.icon())}));
        parent->insertChild(-1, node);
        // Wizards are shown as leaves; for other items the children are added to the node just
        // inserted, sorted anew at each level.
        if (!item.isWizard()) addContents(item.children(), node.get());
    }
}

void LayoutFileInfoPanel::setNotesText(const String& text) { m_notes->SetValue(text); }

String LayoutFileInfoPanel::ecuText() const { return m_ecu->text(); }
String LayoutFileInfoPanel::dateText() const { return m_date->text(); }
String LayoutFileInfoPanel::versionText() const { return m_version->text(); }
String LayoutFileInfoPanel::notesText() const { return String(m_notes->GetValue()); }

}  // namespace vorn::layouts
