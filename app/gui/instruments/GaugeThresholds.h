#pragma once
// Editing a round gauge's bands. The property kind of a band list shows the
// fixed text "{values}" in the property grid, compares lists band by band,
// keeps the list in layouts as one "item" per band and edits it through a
// "..." button that opens the thresholds editor. The thresholds panel is a
// grid of the bands (Minimum, Maximum, Shading, Colour) with buttons to add,
// remove and move rows; it emits `changed` for every edit and load. The
// editor is the panel in a modal dialog with OK and Cancel. GUI thread only.

#include "app/base/instruments/GaugeHelpers.h"
#include "framework/core/ListModel.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

#include <functional>
#include <memory>

namespace vorn {

class Property;

namespace gui::wx {
class Button;
class ModelGridAuto;
}  // namespace gui::wx

struct GaugeThresholdsPropertyPolicy : PropertyPolicy {
    // The fixed text of the value.
    String text;

    GaugeThresholdsPropertyPolicy() = default;
    explicit GaugeThresholdsPropertyPolicy(const String& text) : PropertyPolicy(SaveIfChanged), text(text) {}

    String toText(const GaugeThresholdList&) const { return text; }
    bool parseText(const String&, GaugeThresholdList&) const { return false; }
    Variant toVariant(const GaugeThresholdList&) const { return Variant(text); }
    bool fromVariant(const Variant&, GaugeThresholdList&) const { return false; }
    static bool sameValue(const GaugeThresholdList& a, const GaugeThresholdList& b) { return a == b; }
    static bool isDefaultValue(const GaugeThresholdList& list) { return list.empty(); }
    void describeEditor(PropertyEditorRequest& request) const { request.kind = PropertyEditorKind::Text; }
    // A field showing the text with a "..." button opening the editor; OK
    // applies the edited list through the property.
    wxWindow* createEditor(const PropertyEditorRequest& request) const;
};

// A band-list property over a getter and a setter, archived as its list.
RCPtr<Property> makeThresholdsProperty(const char* key, const String& label, const String& help,
                                       std::function<GaugeThresholdList()> getter,
                                       std::function<void(const GaugeThresholdList&)> setter);

struct GaugeThresholdFieldTraits : FieldTraits<GaugeThresholdFieldTraits, GaugeThreshold> {
    GaugeThresholdFieldTraits();
    // The cell texts: 8 significant digits, the shading's name, the colour's
    // or gradient's text.
    static String cellText(const GaugeThreshold& threshold, int column);
};

using GaugeThresholdModel = DequeModel<GaugeThreshold, GaugeThresholdFieldTraits>;

class GaugeThresholdsPanel : public gui::wx::Panel {
public:
    explicit GaugeThresholdsPanel(wxWindow* parent);
    ~GaugeThresholdsPanel() override;

    // Replaces the rows with the list; one `changed`.
    void setThresholds(const GaugeThresholdList& list);
    // The rows, in order.
    void thresholds(GaugeThresholdList& out) const;

    void onAdd();
    void onRemove();
    void onUp();
    void onDown();

    GaugeThresholdModel& model() { return *m_model; }
    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    gui::wx::Button* addButton() const { return m_add; }
    gui::wx::Button* removeButton() const { return m_remove; }
    gui::wx::Button* upButton() const { return m_up; }
    gui::wx::Button* downButton() const { return m_down; }

    Signal<> changed;

private:
    void moveCursor(int rows);

    std::unique_ptr<GaugeThresholdModel> m_model;
    gui::wx::ModelGridAuto* m_grid = nullptr;
    gui::wx::Button* m_add = nullptr;
    gui::wx::Button* m_remove = nullptr;
    gui::wx::Button* m_up = nullptr;
    gui::wx::Button* m_down = nullptr;
};

class GaugeThresholdsEditor : public gui::wx::Dialog {
public:
    explicit GaugeThresholdsEditor(wxWindow* parent);
    GaugeThresholdsPanel* panel() const { return m_panel; }

private:
    GaugeThresholdsPanel* m_panel = nullptr;
};

}  // namespace vorn
