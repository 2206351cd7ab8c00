#pragma once
// The points of a sensor's Table characteristic: the function table editor
// with Add and Remove buttons below its grid, points read as real numbers
// on both sides, a signal for every change, and the table handed out
// sorted by input. A new panel holds (0, 0) and (100, 100).

#include "framework/core/Signal.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "logdata/maths/gui/FunctionTableEditor.h"

#include <memory>

namespace vorn {

class SensorTableEditorPanel : public yev::FunctionTableEditorPanel {
public:
    explicit SensorTableEditorPanel(wxWindow* parent);
    ~SensorTableEditorPanel() override;

    Signal<> changed;

    // The points in input order with their ranges; the panel's own table,
    // shared with whoever holds it.
    RCPtr<vorncom::FunctionTable> table();
    // Copies the points, flags and ranges; reported as an edit.
    void setTable(const RCPtr<vorncom::FunctionTable>& points);

    gui::wx::Button* addButton() const;
    gui::wx::Button* removeButton() const;

private:
    class Buttons;
    std::unique_ptr<Buttons> m_editor;
    bool m_tableStale = true;
    SignalConnection m_modelChanged;
};

}  // namespace vorn
