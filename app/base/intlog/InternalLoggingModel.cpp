/*
 * Answers each query from the set-up at the moment it is asked, so no row data is cached; only the
 * two theme colours are held here. The set-up is not owned and must stay alive until setSetup
 * replaces it.
 */
#include "app/base/intlog/InternalLoggingModel.h"

#include "framework/core/SmartColour.h"
#include "framework/core/Translator.h"

namespace {

uint32_t packed(const intlog::Rgba& c) { return vorn::packRgba(vorn::ColourRgba{c.r, c.g, c.b, c.a}); }

}  // namespace

InternalLoggingModel::~InternalLoggingModel() = default;

void InternalLoggingModel::setSetup(IInternalLoggingChannel* setup) {
    m_setup = setup;
    // Sent after the pointer is swapped, so a view that asks again at once gets the new rows.
    notifyReset();
}

void InternalLoggingModel::setColours(const intlog::Rgba& windowText, const intlog::Rgba& greyText) {
    // No notification goes out; the new colours show when colour() is next asked.
    m_windowText = windowText;
    m_greyText = greyText;
}

int InternalLoggingModel::rowCount(const vorn::ModelIndex& parent) const {
    // Rows have no children, so a valid parent has none.
    return m_setup && parent.isInvalid() ? m_setup->slotCount() : 0;
}

int InternalLoggingModel::columnCount(const vorn::ModelIndex&) const { return 2; }

vorn::String InternalLoggingModel::columnHeaderText(int column, const vorn::ModelIndex&) const {
    return column == 0 ? vorn::tr("Rate") : vorn::tr("Channel");
}

vorn::String InternalLoggingModel::text(const vorn::ModelIndex& index, int role) const {
    const int row = index.row();
    // Guards against an index that outlived a reset.
    if (!m_setup || row < 0 || row >= m_setup->slotCount()) return vorn::String();
    if (role == vorn::ToolTipRole) return index.column() == 1 ? m_setup->slotToolTip(row) : vorn::String();
    if (role != vorn::DisplayRole) return vorn::String();
    if (index.column() == 0) return m_setup->hasRateSlot(row) ? m_setup->rateText(row) : intlog::rowLabel(*m_setup, row);
    return m_setup->slotText(row);
}

bool InternalLoggingModel::colour(const vorn::ModelIndex& index, int role, uint32_t& colour) const {
    const int row = index.row();
    if (role != vorn::TextColourRole || !m_setup || row < 0 || row >= m_setup->slotCount()) return false;
    if (index.column() == 0) {
        const intlog::RateColumnTint tint = intlog::rateColumnTint(*m_setup, row);
        // DefaultRate is split off first because tintedColour has no colour for it.
        colour = tint == intlog::RateColumnTint::DefaultRate ? packed(m_greyText)
                                                              : packed(intlog::tintedColour(m_windowText, tint));
        return true;
    }
    // False leaves colour unset for a filled slot.
    if (m_setup->slot(row)->sizeCode() != 0) return false;
    colour = packed(m_greyText);
    return true;
}
