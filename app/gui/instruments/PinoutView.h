#pragma once
// A work-page view of the ECU's connector pin-out: a sortable grid with one
// row per pin beside a drawing of the connectors with their pins, both from
// the definition extension of the page's ECU. Rows selected in the grid
// light their pins in the drawing; a click on a pin selects its row. Grid
// and drawing name pins by id and meet in the pin-out model's rows, so a
// sorted grid highlights the right pins. Without a pin-out the view shows
// "No pinout information available". GUI thread only.
#include "app/gui/workspace/AppViewPanel.h"
#include "ecu/definition/PinoutModel.h"
#include "framework/core/Signal.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <wx/image.h>

namespace vorn::gui::wx {
class AbstractModelGrid;
class GenericModelEditor;
class IconLabel;
class PageContainerSizer;
class Panel;
class Splitter;
}  // namespace vorn::gui::wx

namespace vorn {

class ModelProxySort;

class PinoutView : public AppViewPanel {
public:
    // Where a pin was drawn, in the drawing's pixels.
    struct Hit {
        std::string name;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    explicit PinoutView(wxWindow* parent);
    ~PinoutView() override;

    vorncom::PinoutModel& model() { return m_model; }
    gui::wx::AbstractModelGrid* grid() const;
    // The grid's sorting (the view's rows in the order shown).
    ModelProxySort* sortProxy() const;
    wxWindow* drawing() const;
    gui::wx::IconLabel* noPinoutLabel() const { return m_label; }
    gui::wx::Splitter* splitter() const { return m_splitter; }
    // Whether the grid and the drawing are shown (else the label).
    bool showsPinout() const;

    const std::unordered_set<std::string>& selectedPins() const { return m_selected; }
    // Where the last paint put each pin on the screen: what a click finds.
    const std::vector<Hit>& hits() const { return m_hits; }
    // The drawing at that size, as a paint draws it, and where it put each
    // pin when asked. An image made for another size leaves the screen's
    // hit list alone, so clicks still find the pins where they are shown.
    wxImage renderDrawing(const wxSize& size, std::vector<Hit>* hits = nullptr);
    // A left click on the drawing at that point: the last pin drawn there
    // becomes the grid's only selected row.
    void clickDrawing(const wxPoint& at);

    // The sash in 96-DPI units.
    double splitDp() const;
    void setSplitDp(double dp);

    gui::wx::Icon icon() const override;
    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    void serialize(Archive& ar) override;

private:
    void refresh() override;
    void gridSelectionChanged();
    void onPaint();

    vorncom::PinoutModel m_model;
    std::unordered_set<std::string> m_selected;
    std::vector<Hit> m_hits;
    gui::wx::IconLabel* m_label = nullptr;
    gui::wx::Splitter* m_splitter = nullptr;
    std::unique_ptr<gui::wx::GenericModelEditor> m_editor;
    gui::wx::Panel* m_drawing = nullptr;
    gui::wx::PageContainerSizer* m_pages = nullptr;
    std::vector<SignalConnection> m_ecuConnections;
    std::vector<SignalConnection> m_connections;
};

}  // namespace vorn
