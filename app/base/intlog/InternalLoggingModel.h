#pragma once
// The log list as a list model: one row per channel slot of the set-up,
// column 0 the slot's rate (or its label when it has no rate slot), column
// 1 the channel it records. The window that shows it hands in the theme's
// window-text and grey-text colours, which tint column 0 and grey empty
// slots.

#include "app/base/intlog/IInternalLoggingChannel.h"
#include "app/base/intlog/InternalLoggingList.h"

#include "framework/core/Model.h"

class InternalLoggingModel : public vorn::Model {
public:
    InternalLoggingModel() = default;
    ~InternalLoggingModel() override;

    // Null for none; announces a reset.
    void setSetup(IInternalLoggingChannel* setup);
    IInternalLoggingChannel* setup() const { return m_setup; }
    void setColours(const intlog::Rgba& windowText, const intlog::Rgba& greyText);

    int rowCount(const vorn::ModelIndex& parent) const override;
    int columnCount(const vorn::ModelIndex& parent) const override;
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    bool colour(const vorn::ModelIndex& index, int role, uint32_t& colour) const override;

private:
    IInternalLoggingChannel* m_setup = nullptr;
    intlog::Rgba m_windowText{0, 0, 0, 255};
    intlog::Rgba m_greyText{128, 128, 128, 255};
};
