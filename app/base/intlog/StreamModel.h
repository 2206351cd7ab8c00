#pragma once
// The slots of a CAN telemetry message as a list model: one row per byte
// slot with its number, the ECU value carried (the slot option's text), a
// description of how the value sits in the frame and, when the message has
// byte-order options, a check column for the byte order. The owner's
// change signal (the calibration's) refreshes it. GUI thread only.

#include "app/base/intlog/CanTeleChannelModel.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"

namespace vorncom {
class ICalibration;
}

class StreamModelBase : public vorn::Model {
public:
    StreamModelBase() = default;
    ~StreamModelBase() override;

    // Both may be null. Follows the owner's changes and refreshes.
    virtual void setStream(vorncom::ICalibration* owner, IVynItemStream* stream);
    IVynItemStream* stream() const { return m_stream; }
    vorncom::ICalibration* owner() const { return m_owner.get(); }

    int rowCount(const vorn::ModelIndex& parent) const override;

protected:
    void refresh() { notifyReset(); }

private:
    vorn::GuardedPtr<vorncom::ICalibration> m_owner;
    IVynItemStream* m_stream = nullptr;
    vorn::SignalConnection m_connection;
};

class StreamModelCAN : public StreamModelBase {
public:
    enum Column { Number, Channel, Details, Lsb };
    static constexpr uint32_t kUnusedTint = 0xFF0000FFu;  // red
    static constexpr uint32_t kUsedTint = 0xFF00FF00u;    // green

    // Recomputes the column count first: 4 with byte-order options, else 3.
    void setStream(vorncom::ICalibration* owner, IVynItemStream* stream) override;
    // The grid's background, which the row tints are mixed into.
    void setBackground(uint32_t packedRgba) { m_background = packedRgba; }

    // How the value of the row sits in the frame.
    vorn::String detailsText(int row) const;
    // Past the slots, or no value of its own and not covered by an earlier
    // slot's value.
    bool isFree(int row) const;

    int columnCount(const vorn::ModelIndex& parent) const override { return m_columns; }
    vorn::String columnHeaderText(int column, const vorn::ModelIndex& parent) const override;
    vorn::String text(const vorn::ModelIndex& index, int role) const override;
    vorn::Variant data(const vorn::ModelIndex& index, int role) const override;
    bool setData(const vorn::ModelIndex& index, int role, const vorn::Variant& value) override;
    uint32_t flags(const vorn::ModelIndex& index) const override;
    bool colour(const vorn::ModelIndex& index, int role, uint32_t& colour) const override;

private:
    int m_columns = 3;
    uint32_t m_background = 0xFFFFFFFFu;
};
