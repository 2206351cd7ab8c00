#include "framework/gui/controls/ByteSelector.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/sizer.h>

namespace vorn::gui::wx {

ByteSelector::ByteSelector(wxWindow* parent) : Panel(parent, 0L) {
    wxFont small = GetFont();
    small.SetPointSize(small.GetPointSize() * 2 / 3);
    m_msbLabel = new Label(this, tr("MSB"));
    m_lsbLabel = new Label(this, tr("LSB"));
    m_msbLabel->SetFont(small);
    m_lsbLabel->SetFont(small);
    m_grid = new ModelGridAuto(this, long(wxVSCROLL | wxHSCROLL | wxBORDER_THEME));
    m_allBytes = new CheckBox(this, tr("All Bytes"));
    m_allBytes->SetValue(true);

    const int gap = defaultSpacing();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_msbLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap);
    row->Add(m_grid, 1, wxEXPAND | wxALL, gap);
    row->Add(m_lsbLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap);
    row->Add(m_allBytes, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap);
    SetSizer(row);

    m_grid->selectionChanged.connect([this] { onSelectionChanged(); }, this);
    m_allBytes->toggled.connect([this] { selectAllIfTicked(); }, this);
    m_allBytes->changed.connect([this] { selectAllIfTicked(); }, this);
    setSize(1);
}

ByteSelector::~ByteSelector() {
    // Clearing the model clears the selection; a selector going away has not
    // changed its value, and its listeners may already be gone.
    m_grid->selectionChanged.disconnect(this);
    m_grid->setModel(nullptr);
}

void ByteSelector::rebuildModel() {
    m_grid->setModel(nullptr);
    m_model.clear();
    m_model.columnTitles.assign(size_t(m_size), String());
    StandardModelItemPtr item(new StandardModelItem(7));
    for (int c = 0; c < m_size; ++c)
        item->addColumnItem(StandardModelItemPtr(new StandardModelItem(String(wxString::Format("%d", m_size - 1 - c)), 7)));
    m_model.insert(0, item);
    m_grid->setModel(&m_model);
}

void ByteSelector::setSize(int n) {
    if (n == m_size) return;
    const bool wasAll = m_allBytes->GetValue();
    BytePack current = value();
    m_size = n;
    rebuildModel();
    const int h = cachedGuiFontMetric() + 8;
    m_grid->SetMinSize(wxSize(n * h, h));
    m_grid->SetMaxSize(wxSize(n * h, h));
    if (wxSizer* sizer = GetSizer()) sizer->Layout();
    Layout();
    m_allBytes->SetValue(wasAll);
    if (wasAll) {
        selectAllIfTicked();
        return;
    }
    current.setSize(uint8_t(n > 255 ? 255 : n));
    applySelection(current);
}

BytePack ByteSelector::value() const {
    uint8_t mask = 0;
    for (int c = 0; c < m_size && c < 8; ++c) {
        const int byte = m_size - 1 - c;
        if (byte < 8 && m_grid->isSelected(0, c)) mask |= uint8_t(1u << byte);
    }
    BytePack pack;
    pack.setMask(mask);
    // A pack holds 8 bytes at most; a wider grid only comes from a caller
    // that ignored the limit, and reading it must not throw from a slot.
    pack.setSize(uint8_t(m_size > 8 ? 8 : m_size));
    return pack;
}

void ByteSelector::setValue(const BytePack& pack) {
    setSize(pack.size());
    m_allBytes->SetValue(pack.count() == pack.size());
    applySelection(pack);
}

void ByteSelector::applySelection(const BytePack& pack) {
    ModelSelection selection;
    for (int c = 0; c < m_size; ++c) {
        const int byte = m_size - 1 - c;
        if (byte < 8 && (pack.mask() >> byte) & 1u) selection.add(m_model.index(0, c, vorn::rootIndex()));
    }
    m_grid->setSelection(selection);
}

void ByteSelector::selectAllIfTicked() {
    if (!m_allBytes->GetValue() || m_size <= 0) return;
    m_grid->setSelection(
        ModelSelection(m_model.index(0, 0, vorn::rootIndex()), m_model.index(0, m_size - 1, vorn::rootIndex())));
}

void ByteSelector::onSelectionChanged() {
    changed();
    if (value().count() != m_size) m_allBytes->SetValue(false);
}

}  // namespace vorn::gui::wx
