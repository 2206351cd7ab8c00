#pragma once
// The slot grid of the CAN telemetry set-up: one row per byte of the
// selected message, the ECU value carried in it edited with the comm-code
// picker, how the value sits in the frame, and the byte-order check column
// when the message has byte-order options. Its context menu copies the
// whole message to the clipboard as text and pastes such text into another
// message. Enter starts editing, Page Up and Page Down move the current row
// by one. GUI thread only.

#include "app/base/intlog/StreamModel.h"
#include "app/gui/intlog/TelemetryWindowSeams.h"

#include "framework/core/GuardedPtr.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/weakref.h>

class ComcodeSelector;

namespace vorncom {
class ICalibration;
class Option;
}  // namespace vorncom

// A model grid whose Channel column is edited with the comm-code picker.
class ComCodeGrid : public vorn::gui::wx::AbstractModelGrid, public vorn::gui::wx::ModelEditorFactory {
public:
    explicit ComCodeGrid(wxWindow* parent);
    ~ComCodeGrid() override;

    // The picker of the open editor, or null.
    ComcodeSelector* picker() const { return m_picker.get(); }
    // Moves the current row by delta, clamped to the rows; with no current
    // cell Page Up (delta < 0) takes the last row and Page Down the first.
    void stepRow(int delta);
    // Row and column of the current cell; -1 without one.
    int currentCellRow() const;

protected:
    // The option a Channel cell edits; null: no editor.
    virtual vorncom::Option* optionAt(int row) const = 0;
    virtual bool offersFixedValue() const { return false; }
    // Where the edited values go; null: each option's definition's.
    virtual vorncom::ICalibration* calibration() const { return nullptr; }
    void onKeyDown(wxKeyEvent& event) override;

    wxWindow* createEditor(wxWindow* parent, vorn::Model& model, const vorn::ModelIndex& index,
                           const vorn::gui::wx::ModelEditorStyle& style, vorn::ModelEditorHost* host) override;

private:
    void onFocus(wxFocusEvent& event);
    void editFixedValue(vorncom::Option* option);

    vorn::GuardedPtr<ComcodeSelector> m_picker;
};

// The grid over a telemetry message (an IVynItemStream).
class CanStreamGrid : public ComCodeGrid {
public:
    explicit CanStreamGrid(wxWindow* parent);
    ~CanStreamGrid() override;

    // Ends an open edit, shows the stream (null: nothing) and sets the
    // column proportions.
    void setStream(vorncom::ICalibration* owner, IVynItemStream* stream);
    StreamModelCAN* streamModel() const { return m_model.get(); }

    // The context menu's commands.
    void copyMessage();
    // False when the clipboard holds no text or the text no message.
    bool pasteMessage();

    // A telemetry message read from a definition; any other shows nothing.
    void setMessage(CANTeleMsg* message);

protected:
    vorncom::Option* optionAt(int row) const override;
    bool offersFixedValue() const override;
    vorncom::ICalibration* calibration() const override { return m_model->owner(); }

private:
    void showMenu();

    vorn::RCPtr<StreamModelCAN> m_model;
};

// The set-up page's handle on the grid; the grid belongs to its parent
// window, so the handle only refers to it.
class CanStreamGridHandle : public StreamGridCAN {
public:
    explicit CanStreamGridHandle(wxWindow* parent);
    wxWindow* window() override { return m_grid; }
    void setMessage(vorncom::Ecu* ecu, CANTeleMsg* message) override;
    CanStreamGrid* grid() const { return m_grid; }

private:
    wxWeakRef<CanStreamGrid> m_grid;
};

// Writes the fixed byte into a slot option: a 2-byte literal comm code.
// False for an option that is not 2 bytes wide.
bool writeFixedByte(vorncom::Option& option, uint8_t byte, vorncom::ICalibration* cal = nullptr);
// The fixed byte the option holds, 0 when it holds none.
uint8_t currentFixedByte(const vorncom::Option& option, vorncom::ICalibration* cal = nullptr);
