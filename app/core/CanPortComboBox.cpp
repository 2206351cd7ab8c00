#include "app/core/CanPortComboBox.h"

#include "framework/core/GuardedPtr.h"

namespace vorn::gui::wx {

CanPortComboBox::CanPortComboBox(wxWindow* parent, long style) : ModelComboBox(parent, style) {
    m_ports.enumerate();
    setModel(&m_ports);
}

// The model goes before the base: the popup's grid must let go of it first.
CanPortComboBox::~CanPortComboBox() { setModel(nullptr); }

CanPortID CanPortComboBox::selectedPort() const {
    const ModelIndex index = currentIndex();
    const int row = index.isInvalid() ? -1 : index.row();
    if (row < 0 || row >= static_cast<int>(m_ports.rows().size())) return CanPortID();
    return m_ports.rows()[static_cast<size_t>(row)];
}

void CanPortComboBox::setSelectedPort(const CanPortID& port) {
    const std::vector<CanPortID>& rows = m_ports.rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!port.isEmpty() && rows[i].type == port.type && rows[i].dev == port.dev) {
            setCurrentIndex(m_ports.index(static_cast<int>(i), column(), ModelIndex()));
            return;
        }
    }
    setCurrentIndex(ModelIndex());
}

void CanPortComboBox::onCurrentChanged(const ModelIndex& index) {
    GuardedPtr<ModelComboBoxBase> self(this);
    ModelComboBox::onCurrentChanged(index);
    if (self) portChanged(selectedPort());
}

}  // namespace vorn::gui::wx
