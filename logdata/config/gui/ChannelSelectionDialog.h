#pragma once
// Picks one or several channels of a log context from a sorted grid of all
// their names; typing in the grid finds a name. Optionally offers "none".

#include "framework/core/KeyboardFind.h"
#include "framework/core/ModelProxyColumns.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <vector>

namespace vorn::gui::wx {
class Button;
class ModelGrid;
}  // namespace vorn::gui::wx

namespace yev {

class LogContext;

class ChannelSelectionDialog : public vorn::gui::wx::Dialog {
public:
    enum Flags { AllowNone = 1, MultipleSelection = 2 };

    ChannelSelectionDialog(wxWindow* parent, LogContext* context, int flags);
    ~ChannelSelectionDialog() override;

    // Selects and shows the name's row; a name the model lacks clears the selection.
    void selectChannel(const vorn::String& name);
    std::vector<vorn::String> selectedChannels() const;
    void setMultipleSelection(bool on);
    bool multipleSelection() const { return (m_flags & MultipleSelection) != 0; }

    vorn::gui::wx::ModelGrid* grid() const { return m_grid; }
    vorn::gui::wx::Button* noneButton() const { return m_none; }
    vorn::gui::wx::Button* propertiesButton() const { return m_properties; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }
    vorn::gui::wx::Button* cancelButton() const { return m_cancel; }

    // The properties button, with the selected names.
    vorn::Signal<const std::vector<vorn::String>&> propertiesRequested;

private:
    void updateOk();

    LogContext* m_context;
    vorn::ModelProxyColumns m_columns;
    vorn::ModelProxySort m_sort;
    vorn::gui::wx::ModelGrid* m_grid = nullptr;
    vorn::GridKbdFindController m_find;
    vorn::gui::wx::Button* m_none = nullptr;
    vorn::gui::wx::Button* m_properties = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
    vorn::gui::wx::Button* m_cancel = nullptr;
    int m_flags;
};

}  // namespace yev
