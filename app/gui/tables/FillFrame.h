#pragma once
// The "Sparse Fill" tool window of a map or table view: the known sites
// (the selection, or the sites whose state is "calibrated") fill every
// other site by the chosen method (Nearest, Inverse Distance Weighting with
// its power, Delaunay Triangulation for maps, Linear for tables), previewed
// in the view and written on Apply. At most one per view; Preview, Power and
// the method chosen for objects of one and of two axes are remembered for
// the life of the process.
//
// GUI thread only.

#include "app/base/tables/FillMethods.h"
#include "app/gui/tables/PreviewToolFrame.h"

#include <vector>

class wxComboBox;

namespace vorn::gui::wx {
class SpinKnobEdit;
}

class FillFrame : public PreviewToolFrame {
public:
    explicit FillFrame(wxWindow* parent);
    ~FillFrame() override;

    static FillFrame* frameOf(const MetaModelView* view);
    // Back to the values of a first run.
    static void resetRemembered();

    // The method of the chosen entry; null for none.
    IFillMethod* chosenMethod();
    // The display names of the offered methods, in list order.
    std::vector<vorn::String> offeredMethods() const;
    // Chooses the entry of that name; false when it is not offered.
    bool chooseMethod(const vorn::String& name);
    // false when the method failed (its message was shown); results empty
    // without a view or model.
    bool computeFill(std::vector<vorncom::Var>& results);
    // Applies and closes when the apply succeeded (or no view is bound).
    void accept() override;
    // Remembers the control values for the next frame.
    bool Destroy() override;

    wxComboBox* algorithmCombo() const { return m_algorithm; }
    vorn::gui::wx::SpinKnobEdit* powerEdit() const { return m_power; }
    wxCheckBox* selectionCheck() const { return m_selection; }
    wxCheckBox* calibratedCheck() const { return m_calibrated; }

protected:
    vorn::String titlePrefix() const override;
    bool compute(std::vector<vorncom::Var>& results) override;
    void viewBound() override;
    void forgetView() override;

private:
    void remember();
    void refillMethods();
    void methodChosen();

    wxComboBox* m_algorithm = nullptr;
    vorn::gui::wx::SpinKnobEdit* m_power = nullptr;
    wxCheckBox* m_selection = nullptr;
    wxCheckBox* m_calibrated = nullptr;
    NearestFill m_nearest;
    IdwFill m_idw;
    DelaunayFill m_delaunay;
    Linear1dFill m_linear;
    std::vector<IFillMethod*> m_offered;
    int m_axisCount = 0;
};

FillFrame* openFillFrame(MetaModelView* view);
