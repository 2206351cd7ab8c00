#pragma once
// The in-place editors of one value of an ECU object (a cell of a grid, a
// row of a parameter list): the factory picks the editor that fits the
// object and wires it so that a committed value is written at the edited site
// (only when it differs from the stored one) and the caller hears when
// editing ends.
//
// GUI thread only.

#include "app/base/tables/ComTypeEditorRules.h"
#include "app/base/tables/GridDelegates.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Knob.h"

class wxWindow;

namespace vorncom {
class ComType;
}

// How a knob edit reads and changes the value at one site: every change is
// read, compared and written with write mode 2 only when it differs.
class KnobEditorTarget : public vorn::gui::wx::EditValue {
public:
    // Spans the object's own limits; where they are missing or equal (no
    // range known) the object's default limits at the site.
    KnobEditorTarget(vorncom::ComType* object, const vorncom::SiteIndex& site);
    KnobEditorTarget(vorncom::ComType* object, const vorncom::SiteIndex& site, const vorncom::Var& minimum,
                     const vorncom::Var& maximum);

    void setText(const vorn::String& text) override;
    void setNormalized(double fraction) override;
    void setValue(double value) override;
    vorn::String text() override;
    double normalized() override;
    double value() override;
    // n of the object's steps from the stored value (16 x n in the
    // application's coarse mode).
    void step(int n) override;
    // Minimum, maximum and the object's display resolution at the current
    // value (0.1 until it can be worked out).
    vorn::gui::wx::Buddyable::Range range() override;

private:
    vorn::GuardedPtr<vorncom::ComType> m_object;
    vorncom::SiteIndex m_site;
    double m_minimum;
    double m_maximum;
};

// The editor for the value of type at site under parent, or null (a
// read-only object without kEditorEvenReadOnly, an object without
// definition or calibration, or a comm code while the program has installed
// no object selector). Comm codes get the comm-code selector, pins the pin
// selector of their kind. notify hears editFinished when editing ends; a non-empty
// initialText replaces the shown text as if typed.
wxWindow* CreateComTypeEditor(vorncom::ComType* type, wxWindow* parent, const vorncom::SiteIndex& site,
                              IEditorChangeNotify* notify, uint32_t flags, const vorn::String& initialText,
                              long style);

// The knob value editor: a knob edit (kEditorKnob) or spin-knob edit over a
// KnobEditorTarget; Enter commits, Escape cancels, the step keys step.
wxWindow* CreateKnobValueEditor(vorncom::ComType* type, wxWindow* parent, const vorncom::SiteIndex& site,
                                IEditorChangeNotify* notify, uint32_t flags, const vorn::String& initialText,
                                long style);

// Makes the grid views' cells bound to an object with a communication type
// edit it with CreateComTypeEditor (at the object's only site).
void installGridViewComTypeEditor();
