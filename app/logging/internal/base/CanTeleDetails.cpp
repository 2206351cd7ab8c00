// The read-only views of a CAN telemetry channel: the rows of its details
// page, its DBC content, and its set-up files.
#include "app/logging/internal/base/CanTeleChannelModel.h"

#include "app/logging/internal/base/CanTeleEcuValues.h"
#include "app/logging/internal/base/CanTeleSupport.h"
#include "app/logging/internal/base/TeleSlotLayout.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/definition/RationalFunction.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Translator.h"

#include <cmath>
#include <string>

using vorncom::RationalFunction;
using vorncom::Var;

namespace {

vorn::String numberText(double value) {
    wxString text;
    text.Printf("%g", value);
    return vorn::String(text);
}

TeleInfoRow rowFor(int width, int byteIndex) {
    TeleInfoRow row;
    row.kind = width == 2 ? TeleInfoRow::Word : TeleInfoRow::Byte;
    row.byteIndex = width == 2 ? byteIndex / 2 + 1 : byteIndex + 1;
    return row;
}

vorn::String gainText(int width, int byteIndex) {
    if (width == 2) return vorn::tr("16 Bit");
    return byteIndex % 2 != 0 ? vorn::tr("8 x 1 (lsb)") : vorn::tr("8 x 256 (msb)");
}

TeleInfoRow objectRow(const vorncom::MetaObject& object, int width, int byteIndex, vorncom::ICalibration* cal) {
    TeleInfoRow row = rowFor(width, byteIndex);
    const int elementSize = int(object.dataRef().size);
    RationalFunction scaling = object.scalingFunction(cal).compose(object.ownScalingFunction());
    row.mostSignificant = width < elementSize;
    if (row.mostSignificant)
        scaling = scaling.compose(RationalFunction(std::pow(256.0, elementSize - width), 0.0));
    const vorn::String equation = scaling.toText();
    Var lower, upper;
    object.limits(&lower, &upper, cal);
    vorn::String scalar = vorn::tr("{rational}"), offset = vorn::tr("{rational}");
    if (scaling.isLinear()) {
        scalar = numberText(scaling.A().toDouble() / scaling.D().toDouble());
        offset = numberText(scaling.B().toDouble() / scaling.D().toDouble());
    }
    const vorn::String mask = object.mask() == 0 ? vorn::String("-")
                                                 : "0x" + qvcore::hexText(object.mask(), 2 * elementSize);
    row.cells = {object.name(),       object.units(cal),  gainText(width, byteIndex), scalar, offset,
                 lower.toString(10),  upper.toString(10), object.isSigned(cal) ? vorn::tr("Yes") : vorn::tr("No"),
                 mask,                equation};
    return row;
}

}  // namespace

TeleInfoRow CanTeleChannelModel::channelRow(const vorncom::MetaObject& channel, int width, int byteIndex) const {
    vorncom::ICalibration* cal = m_definition.calibration();
    TeleInfoRow row = objectRow(channel, width, byteIndex, cal);
    std::vector<vorncom::MetaObject*> others;
    qvcore::channelsAtAddress(m_definition, channel.dataRef(), others);
    for (const vorncom::MetaObject* other : others)
        if (other != &channel) row.subRows.push_back(objectRow(*other, width, byteIndex, cal));
    return row;
}

TeleInfoRow CanTeleChannelModel::fixedValueRow(uint64_t raw, int width, int byteIndex) const {
    TeleInfoRow row = rowFor(width, byteIndex);
    row.cells = {vorn::fixedSlotName(raw & 0xFF)};
    row.cells.resize(10);
    return row;
}

TeleInfoRow CanTeleChannelModel::emptyRow(int byteIndex) const {
    TeleInfoRow row = rowFor(1, byteIndex);
    row.cells = {vorn::tr("EMPTY")};
    row.cells.resize(10);
    return row;
}

bool CanTeleChannelModel::exportDbc(const vorn::String&) { return false; }

void CanTeleChannelModel::importSetup(const vorn::String&, std::vector<vorn::String>&) {
    throw vorn::Exception(vorn::tr("CAN telemetry set-up files cannot be read yet."));
}

void CanTeleChannelModel::exportSetup(const vorn::String&) {
    throw vorn::Exception(vorn::tr("CAN telemetry set-up files cannot be written yet."));
}
