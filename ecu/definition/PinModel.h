#pragma once
// Pin models: the values an option that selects a hardware resource by
// number can take (a switch input, an analogue input, a PWM output, an
// output pin), one row per resource with its name, the connector pin that
// carries it, its users and its pull-up, and the conversions between an
// option's value and its text, the inverted form (a negative value)
// included.
//
// The rows come from the definition. What the definition extension adds
// (the connector pin of a row and its usage) is filled by a resolver that
// the extension layer installs; without an extension, or without a
// resolver, rows stay unresolved and show empty pin and usage columns.

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/PinUsage.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace vorncom {

class EcuDefExtension;
class MetaObject;

class PinModel : public vorn::Model {
public:
    struct Row {
        // The option value that selects the row.
        int32_t value = 0;
        vorn::String name;
        vorn::String display;
        // Switch rows made from a bit object: that object's bit.
        uint64_t bitMask = 0;
        // The analogue channel of an analogue row, the group channel of a
        // switch row.
        MetaObject* object = nullptr;
        // Switch rows: the bit of the group channel.
        uint64_t groupBitMask = 0;
        // "OFF" or "ON" for the two fixed switch rows.
        vorn::String stateText;
        // PWM rows: the option holding the channel's output pin.
        MetaObject* routeObject = nullptr;
        PinUsage usage;
        vorn::String pinText;
        vorn::String pinShortLabel;
        vorn::String pinLongLabel;
    };

    explicit PinModel(ICalibration* calibration);
    ~PinModel() override;

    // Whether the negated value selects the same resource inverted.
    virtual bool canInvert(int v) const { return v != 0; }
    bool isInverted(int v) const { return v < 0 && canInvert(v); }
    virtual void rebuild() = 0;
    // Empties the row's pin texts and usage, then lets the installed
    // resolver fill them when the calibration has a definition extension.
    virtual void resolveRow(Row& row);

    // vorn::Model
    int rowCount(const vorn::ModelIndex&) const override { return static_cast<int>(m_rows.size()); }
    int columnCount(const vorn::ModelIndex&) const override { return 4; }
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    bool colour(const vorn::ModelIndex& index, int role, uint32_t& colour) const override;

    // First row of value v; for a negative v without a row of its own, the
    // row of -v; -1 for none.
    int rowIndexOf(int v) const;
    // Resolves the row when needed; null outside the rows.
    Row* rowAt(int row);
    const Row* rowAt(int row) const { return const_cast<PinModel*>(this)->rowAt(row); }
    int valueAt(int row) const;
    // The text of a value: the row's display, "!<display> (Inverted)" for an
    // inverted value, the decimal text for a value without a row.
    vorn::String valueText(int v) const;
    // The value of a text (case ignored, the inverted form included); 0 for
    // an unknown text.
    int valueOf(const vorn::String& text) const;

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    const std::vector<Row>& rows() const { return m_rows; }
    ICalibration* calibration() const { return m_calibration.get(); }
    bool isDirty() const { return m_dirty; }

    // Marks every row's usage stale (once per burst of changes).
    void onCalibrationChanged(const std::vector<ChangeDetail>& changes);

protected:
    // The title of column 0.
    virtual vorn::String itemTitle() const { return vorn::String(L"Item"); }
    Vyn* definition() const;
    void clearRows();
    // Indexes every row's value; with negated, each negated value that is
    // not a row of its own maps to the same row.
    void indexRows(bool negated);

    std::vector<Row> m_rows;
    int32_t m_minimum = -128;
    int32_t m_maximum = 127;

private:
    void onExtensionChanged();

    vorn::GuardedPtr<ICalibration> m_calibration;
    bool m_dirty = false;
    std::unordered_map<int32_t, std::size_t> m_index;
};

class A2DPinModel : public PinModel {
public:
    explicit A2DPinModel(ICalibration* calibration);
    bool canInvert(int) const override { return false; }
    void rebuild() override;

protected:
    vorn::String itemTitle() const override { return vorn::String(L"Analog Channel"); }
};

class OutPinModel : public PinModel {
public:
    explicit OutPinModel(ICalibration* calibration);
    void rebuild() override;

protected:
    vorn::String itemTitle() const override { return vorn::String(L"Output Pin"); }
};

class PwmPinModel : public PinModel {
public:
    explicit PwmPinModel(ICalibration* calibration);
    void rebuild() override;

protected:
    vorn::String itemTitle() const override { return vorn::String(L"PWM Channel"); }
};

class SwitchModel : public PinModel {
public:
    explicit SwitchModel(ICalibration* calibration);
    // -128 is "Always ON", never an inverted switch.
    bool canInvert(int v) const override { return v != 0 && v != -128; }
    void rebuild() override;

protected:
    vorn::String itemTitle() const override { return vorn::String(L"Switch"); }

private:
    void addGroups(const wchar_t* pattern);
};

// Finds the row's connector pin in the extension by the model's kind and
// fills the row's pin texts, labels and usage. Installed by the definition
// extension layer; unset, rows stay unresolved.
using PinRowResolver =
    std::function<void(const PinModel& model, PinModel::Row& row, ICalibration& calibration, EcuDefExtension& extension)>;
void setPinRowResolver(PinRowResolver resolver);

}  // namespace vorncom
