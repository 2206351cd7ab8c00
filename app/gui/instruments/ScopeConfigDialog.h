#pragma once
// The oscilloscope's configuration: its options (axes, legend, sweep type,
// axis font size, time per division) and the table of its channels, each
// edit applied to the view at once; OK applies once more and closes. The
// table is a working copy of the scope's channels, pushed back whole on
// every apply, and never becomes empty: deleting the last row leaves one
// default row. New rows take the palette colour used least so far. The
// dialog reaches the view through IScopeView. GUI thread only.

#include "app/gui/instruments/IScopeView.h"
#include "app/gui/instruments/ScopeChannelInfo.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/gui/shell/Dialog.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class wxCheckBox;
class wxSpinCtrl;

namespace vorncom {
class MetaObject;
}

namespace vorn {

namespace gui::wx {
class Button;
class DoubleEdit;
class ModelGridAuto;
template <class T>
class DataBoundComboBox;
}  // namespace gui::wx

class ScopeConfigDialog;

struct ScopeChannelTraits : FieldTraits<ScopeChannelTraits, ScopeChannelInfo> {
    ScopeChannelTraits();
    // The text of a cell: the parameter's name, the limits, the colour's
    // text, "Auto" for an automatic axis column, the percentages.
    static String cellText(const ScopeChannelInfo& channel, int column);
};

class ScopeChannelModel : public DequeModel<ScopeChannelInfo, ScopeChannelTraits> {
public:
    // The dialog whose setters the cell editors call; it owns the model.
    ScopeConfigDialog* dialog = nullptr;
};

class ScopeConfigDialog : public gui::wx::Dialog {
public:
    enum Column { ChannelColumn, MinColumn, MaxColumn, ColourColumn, AxisColumn, AxisColColumn, HeightColumn,
                  OffsetColumn };
    // Picks objects for new rows; false when the user cancelled.
    using Picker = std::function<bool(wxWindow* parent, std::vector<vorncom::MetaObject*>& out)>;

    ScopeConfigDialog(wxWindow* parent, IScopeView* view);
    ~ScopeConfigDialog() override;

    // The table to the view's channels, then the options in order.
    void apply();
    void loadChannels();
    void loadOptions();
    // The options and the table again from the view's scope, unless the
    // dialog itself is applying them.
    void updateFromScope();

    // Rows for the picked objects, at the end, each with the object's
    // limits and the next palette colour.
    void addChannels();
    // The current row goes; an empty table gets one default row.
    void deleteChannels();
    void moveChannels(int rows);
    // Limits the user has not changed follow the new object; edited ones stay.
    void setParameter(int row, vorncom::MetaObject* object);
    // The first object to the row, every further one a new row after it.
    void setParameters(int row, const std::vector<vorncom::MetaObject*>& objects);
    void setMin(int row, double value);
    void setMax(int row, double value);
    void setColour(int row, const SmartColour& colour);
    void setAxisColumn(int row, int column);
    void setPercentMul(int row, double value);
    void setPercentOffset(int row, double value);
    void onCellClick(const ModelIndex& index);
    void onOk();

    // The first palette colour that the fewest rows have.
    SmartColour autoColour() const;
    static const std::array<ColourRgba, 26>& palette();

    // The object picker of the add button; the session's channel picker
    // unless replaced.
    void setPicker(Picker picker) { m_picker = std::move(picker); }
    // Runs the picker; false when nothing was picked.
    bool pickObjects(wxWindow* owner, std::vector<vorncom::MetaObject*>& out);

    ScopeChannelModel& model() { return *m_model; }
    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    wxCheckBox* drawAxesBox() const { return m_drawAxes; }
    wxCheckBox* drawLegendBox() const { return m_drawLegend; }
    gui::wx::DataBoundComboBox<int>* scopeTypeBox() const { return m_scopeType; }
    wxSpinCtrl* fontSizeSpin() const { return m_fontSize; }
    gui::wx::DoubleEdit* msPerDivEdit() const { return m_msPerDiv; }
    gui::wx::Button* addButton() const { return m_add; }
    gui::wx::Button* deleteButton() const { return m_delete; }
    gui::wx::Button* upButton() const { return m_up; }
    gui::wx::Button* downButton() const { return m_down; }

private:
    ScopeChannelInfo newRow(vorncom::MetaObject* object) const;
    void limitsOf(vorncom::MetaObject* object, vorncom::Var& minimum, vorncom::Var& maximum) const;
    void rowChanged(int row);
    bool validRow(int row) const { return row >= 0 && row < m_model->count(); }
    void setHelpIds();

    IScopeView* m_view;
    std::unique_ptr<ScopeChannelModel> m_model;
    gui::wx::ModelGridAuto* m_grid = nullptr;
    wxCheckBox* m_drawAxes = nullptr;
    wxCheckBox* m_drawLegend = nullptr;
    gui::wx::DataBoundComboBox<int>* m_scopeType = nullptr;
    wxSpinCtrl* m_fontSize = nullptr;
    gui::wx::DoubleEdit* m_msPerDiv = nullptr;
    gui::wx::Button* m_add = nullptr;
    gui::wx::Button* m_delete = nullptr;
    gui::wx::Button* m_up = nullptr;
    gui::wx::Button* m_down = nullptr;
    Picker m_picker;
    // Set while the controls are loaded, so that loading applies nothing.
    bool m_loading = false;
    // Set while apply() hands the dialog's state to the view.
    bool m_applying = false;
};

}  // namespace vorn
