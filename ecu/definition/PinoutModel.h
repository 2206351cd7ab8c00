#pragma once
// The pin-out table: one row per connector pin of a calibration's
// definition extension (pin, wire, function, users, internal pins, pull-up
// or pull-down, comment), every cell read-only. Who uses a pin is worked out
// lazily against the calibration and kept in the row's PinUsage until the
// calibration changes. The model draws nothing: the wire column's swatches
// are drawn by the pin-out cell renderer of the definition's GUI library
// from the wire that wireAt gives.
//
// The pins come from the definition extension, a layer above this one. It
// describes each pin through PinoutPin and installs the two hooks below:
// the lister of an extension's pins and the resolver of a pin's usage.
// Without them the model has no rows, as for a calibration without an
// extension.

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/PinUsage.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Model.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorncom {

class EcuDefExtension;

// The colours of a pin's wire: stripes of weighted widths in a pattern.
struct PinWire {
    enum Pattern : int32_t { Solid = 0, Diagonal = 1, Transverse = 2, Longitudinal = 3, Line = 4 };
    std::vector<uint32_t> colours;  // framework colours (red low, alpha high)
    std::vector<int32_t> widths;
    int32_t pattern = Solid;
    std::string text;  // UTF-8
};

// One connector pin as the pin-out model reads it; texts are UTF-8.
class PinoutPin {
public:
    virtual ~PinoutPin() = default;
    virtual std::string id() const = 0;
    virtual std::string function() const = 0;
    virtual std::string comment() const = 0;
    virtual const PinWire& wire() const = 0;
    virtual vorn::String shortLabel() const = 0;
    virtual vorn::String longLabel() const = 0;
    virtual int32_t direction() const = 0;
};

// The connector drawing of a pin-out, in diagram units, y downwards: entries
// (connectors) with a bounding rectangle, each holding elements (sections)
// with their outline shapes and pins. Positions of shapes are relative to
// their element, those of pins to the element's pin offset.
struct PinoutDiagram {
    enum ShapeKind : int32_t { NoShape = 0, Rect = 1, RoundRect = 2, Circle = 3 };
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    struct Size {
        double width = 0.0;
        double height = 0.0;
    };
    struct Shape {
        int32_t kind = Rect;
        Point pos;
        Size size;
        double radius = 0.0;       // RoundRect only
        double strokeWidth = 1.0;  // pixels; no outline at 0 or less
        bool fill = false;
    };
    struct Pin {
        std::string name;  // UTF-8, the pin's "id"
        Point pos;
        int32_t kind = NoShape;  // NoShape: the diagram's default
        Size size;               // 0 by 0: the diagram's default
    };
    struct Element {
        Point pos;
        Point pinOffset;
        std::vector<Shape> shapes;
        std::vector<Pin> pins;
    };
    struct Entry {
        Point pos;
        Size size;
        std::vector<Element> elements;
    };
    Size defaultPinSize{1.0, 1.0};
    int32_t defaultPinKind = Circle;
    std::vector<Entry> entries;
};

// The pins of an extension in connector, section, pin order.
using PinoutPinLister =
    std::function<std::vector<std::shared_ptr<const PinoutPin>>(ICalibration& calibration, EcuDefExtension& extension)>;
// Fills a usage for a pin against the calibration (users, pull-up, colour)
// and marks it resolved.
using PinUsageResolver = std::function<void(PinUsage& usage, ICalibration& calibration, const PinoutPin& pin)>;
void setPinoutHooks(PinoutPinLister lister, PinUsageResolver resolver);
// The drawing of an extension's connectors; null when it has none.
using PinoutDiagramBuilder =
    std::function<std::shared_ptr<const PinoutDiagram>(ICalibration& calibration, EcuDefExtension& extension)>;
void setPinoutDiagramBuilder(PinoutDiagramBuilder builder);

// Where a wire colour changes within one stripe period (0 to 256): entry i
// starts at starts[i] and runs to the next start.
struct WireStripe {
    uint32_t colour = 0;
    int start = 0;
};
// Each colour weighs the next width (the last width again once they run
// out, 1 before any); starts are cumulative weights scaled to 256, equal
// shares when the total is not positive.
std::vector<WireStripe> wireStripeTable(const PinWire& wire);
// The colour at a position 0..256 of the period.
uint32_t wireStripeColour(const std::vector<WireStripe>& table, int position);

class PinoutModel : public vorn::Model, public vorn::gui::wx::ModelEditorFactory {
public:
    enum ColumnKind : int32_t { Pin = 0, Wire = 1, Function = 2, UsedBy = 3, InternalPins = 4, PullUpDown = 5, Comment = 6 };
    struct Column {
        int32_t kind;
        vorn::String title;
    };
    struct Row {
        std::weak_ptr<const PinoutPin> pin;
        PinUsage usage;
    };

    PinoutModel();
    ~PinoutModel() override;

    // Binds the model to a calibration and rebuilds the rows.
    void setCalibration(ICalibration* calibration);
    ICalibration* calibration() const { return m_calibration.get(); }
    Row* rowAt(int row);
    // The pin's "id" (UTF-8), empty when the pin is gone.
    std::string pinIdOf(const Row* row) const;
    // The wire of a Wire cell whose pin still exists; null otherwise.
    const PinWire* wireAt(const vorn::ModelIndex& index) const;
    // The connector drawing of the bound calibration's pin-out; null when
    // it has none (or there is no calibration).
    const std::shared_ptr<const PinoutDiagram>& diagram() const { return m_diagram; }
    // The first row whose pin has that id; -1 for none.
    int rowOfPin(const std::string& id) const;

    // vorn::Model
    int rowCount(const vorn::ModelIndex&) const override { return static_cast<int>(m_rows.size()); }
    int columnCount(const vorn::ModelIndex&) const override { return static_cast<int>(m_columns.size()); }
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::Variant headerData(const vorn::ModelIndex& index, int role) const override;
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    bool colour(const vorn::ModelIndex& index, int role, uint32_t& colour) const override;
    uint32_t flags(const vorn::ModelIndex& index) const override;

    // vorn::gui::wx::ModelEditorFactory: every cell is read-only.
    wxWindow* createEditor(wxWindow*, vorn::Model&, const vorn::ModelIndex&, const vorn::gui::wx::ModelEditorStyle&,
                           vorn::ModelEditorHost*) override {
        return nullptr;
    }

private:
    void onCalibrationChanged(const std::vector<ChangeDetail>& changes);
    void onDefinitionChanged();
    // One whole-model change notice for any number of changes before the
    // event loop runs again.
    void notifyLater();
    // Resolves the row's usage when it is not resolved and its pin exists.
    const Row* resolvedRow(int row) const;

    bool m_notifyPending = false;
    std::vector<Column> m_columns;
    vorn::GuardedPtr<ICalibration> m_calibration;
    // Keeps the pins alive while rows point at them, across a reload of the
    // extension, until the next rebuild.
    std::vector<std::shared_ptr<const PinoutPin>> m_pins;
    std::vector<Row> m_rows;
    std::shared_ptr<const PinoutDiagram> m_diagram;
};

}  // namespace vorncom
