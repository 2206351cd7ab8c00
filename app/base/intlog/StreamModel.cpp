/*
 * Shows the byte slots of a CAN telemetry message as rows and derives their texts, tint and check
 * mark from the slot options on each request. No slot value is cached: a change signal from the
 * owner leads to a model reset, and views then ask again. A slot's comm code that names ECU memory
 * is resolved to the channel shown, and the slot's width decides which later rows count as taken.
 * Until setStream supplies a stream, the model has no rows.
 */
#include "app/base/intlog/StreamModel.h"

#include "app/base/intlog/CanTeleEcuValues.h"
#include "app/base/intlog/CanTeleSupport.h"

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"

using vorncom::EcuComCode;
using vorncom::SiteIndex;

namespace {

// The comm code of a slot and whether it names ECU memory.
struct SlotCode {
    EcuComCode code;
    bool hasAddress = false;
};

// hasAddress stays false for a row out of range, a missing option, a raw value of 0, a code
// without a size and a literal, so callers need to test just that flag.
SlotCode slotCode(const IVynItemStream& stream, int row, vorncom::ICalibration* cal) {
    SlotCode out;
    const vorncom::Option* option = row >= 0 && row < stream.size() ? stream.item(row) : nullptr;
    if (!option) return out;
    const uint64_t raw = option->getRaw(SiteIndex::empty(), nullptr, cal).payload();
    if (raw == 0) return out;
    // The option's width tells which form of comm code the raw value is in.
    out.code = EcuComCode::fromForm(uint32_t(raw), int(option->dataRef().size));
    out.hasAddress = out.code.sizeCode() != 0 && !out.code.isLiteral();
    return out;
}

uint64_t rawAt(const IVynItemStream& stream, int row, vorncom::ICalibration* cal) {
    const vorncom::Option* option = row >= 0 && row < stream.size() ? stream.item(row) : nullptr;
    return option ? option->getRaw(SiteIndex::empty(), nullptr, cal).payload() : 0;
}

}  // namespace

// The owner can outlive the model, and its signal would then reach a destroyed object.
StreamModelBase::~StreamModelBase() { m_connection.disconnect(); }

void StreamModelBase::setStream(vorncom::ICalibration* owner, IVynItemStream* stream) {
    // Dropped first, or changes of the previous owner would keep resetting the model.
    m_connection.disconnect();
    m_owner = owner;
    // A plain pointer that is not owned: set another stream or null before this one goes away.
    m_stream = stream;
    if (owner) m_connection = owner->dataChanged.connect([this](const vorncom::ICalibration::Changes&) { refresh(); }, this);
    refresh();
}

int StreamModelBase::rowCount(const vorn::ModelIndex& parent) const {
    return m_stream && parent.isInvalid() ? m_stream->size() : 0;
}

void StreamModelCAN::setStream(vorncom::ICalibration* owner, IVynItemStream* stream) {
    // Set before the base class announces the reset, since views may ask for the column count in
    // response.
    m_columns = stream && stream->hasByteOrder() ? 4 : 3;
    StreamModelBase::setStream(owner, stream);
}

bool StreamModelCAN::isFree(int row) const {
    const IVynItemStream* s = stream();
    if (!s || row >= s->size()) return true;
    if (slotCode(*s, row, owner()).hasAddress) return false;
    // The nearest earlier slot with a value decides. One of width 2 at row 2 covers row 3, since 2
    // + 2 <= 3 fails, and leaves row 4 free.
    for (int i = row - 1; i >= 0; --i) {
        if (rawAt(*s, i, owner()) == 0) continue;
        return i + s->itemWidth(i) <= row;
    }
    return true;
}

vorn::String StreamModelCAN::detailsText(int row) const {
    const IVynItemStream* s = stream();
    if (!s) return vorn::String();
    const int count = s->byteCount();
    // The byte count goes before whatever the slot itself holds.
    if (row >= count) return vorn::tr("Byte count exceeded");
    uint8_t fixed = 0;
    if (row < s->size() && s->fixedByte(row, fixed))
        return qvcore::formatHexByte(vorn::tr("Fixed Byte, 0x%0 (%1)"), fixed).arg(int(fixed));
    const SlotCode code = slotCode(*s, row, owner());
    if (!code.hasAddress) return isFree(row) ? vorn::tr("Empty") : vorn::tr("Used by previous item");
    int t = code.code.size();
    const bool lsb = s->isLsb(row);
    vorn::String note;
    if (t > 1) {
        const int w = s->itemWidth(row);
        const bool fits = w >= t && count >= row + t;
        if (!fits) {
            // A 2-byte value of width 1 is described as one byte, LSB or MSB by the slot's byte
            // order. A 4-byte value of width 2 keeps its size of 4 in the text and gets the
            // truncation note.
            if (w == 1) {
                note = lsb ? vorn::tr("LSB only") : vorn::tr("MSB only");
                t = 1;
            } else {
                note = vorn::tr("Truncated to %1 byte(s)").arg(w);
            }
        }
    }
    if (!note.empty()) return vorn::tr("%1 Byte (%2)").arg(t).arg(note);
    // A single byte has no byte order to name.
    if (t <= 1) return vorn::tr("%1 Byte").arg(t);
    return lsb ? vorn::tr("%1 Bytes Little Endian").arg(t) : vorn::tr("%1 Byte Big Endian").arg(t);
}

vorn::String StreamModelCAN::columnHeaderText(int column, const vorn::ModelIndex&) const {
    switch (column) {
    case Number: return vorn::tr("N");
    case Channel: return vorn::tr("Channel");
    case Details: return vorn::tr("Details");
    case Lsb: return vorn::tr("LSB");
    default: return vorn::String();
    }
}

vorn::String StreamModelCAN::text(const vorn::ModelIndex& index, int role) const {
    const IVynItemStream* s = stream();
    const int row = index.row();
    if (!s || row < 0 || row >= s->size()) return vorn::String();
    const vorncom::Option* option = s->item(row);
    vorncom::ICalibration* cal = owner();
    auto optionText = [&] {
        vorn::String out;
        if (option) option->rawToText(out, option->getRaw(SiteIndex::empty(), nullptr, cal), SiteIndex::empty(), -1, cal);
        return out;
    };
    if (role == vorn::ToolTipRole) {
        if (index.column() != Channel || !option) return vorn::String();
        const SlotCode code = slotCode(*s, row, cal);
        vorn::String description;
        if (code.hasAddress) {
            std::vector<vorncom::MetaObject*> objects;
            qvcore::channelsAtAddress(*option->vyn(), code.code.toDataRef(), objects);
            if (!objects.empty()) description = objects.front()->text(1, cal);
        }
        return description + "\n\n" + optionText();
    }
    if (role != vorn::DisplayRole) return vorn::String();
    switch (index.column()) {
    case Number: return vorn::String(std::to_wstring(row + 1));
    case Channel: {
        // The object the code points at, as the picker shows it.
        const SlotCode code = slotCode(*s, row, cal);
        if (option && code.hasAddress) {
            std::vector<vorncom::MetaObject*> objects;
            qvcore::channelsAtAddress(*option->vyn(), code.code.toDataRef(), objects);
            // Several objects may share the address; the first gives the name here and the
            // description in the tool tip.
            if (!objects.empty()) return objects.front()->name();
        }
        // Literals, empty slots and addresses without a known channel show the option's own text.
        return optionText();
    }
    case Details: return detailsText(row);
    default: return vorn::String();
    }
}

vorn::Variant StreamModelCAN::data(const vorn::ModelIndex& index, int role) const {
    const IVynItemStream* s = stream();
    if (role == vorn::CheckStateRole && index.column() == Lsb && s && index.row() >= 0 && index.row() < s->size())
        return vorn::Variant(s->isLsb(index.row()));
    return StreamModelBase::data(index, role);
}

bool StreamModelCAN::setData(const vorn::ModelIndex& index, int role, const vorn::Variant& value) {
    IVynItemStream* s = stream();
    if (role != vorn::CheckStateRole || index.column() != Lsb || !s || index.row() < 0 || index.row() >= s->size())
        return StreamModelBase::setData(index, role, value);
    // The check state may arrive as a bool or as a number, where non-zero means checked. Nothing
    // is announced here; the refresh hangs on the owner's change signal.
    s->setLsb(index.row(), value.type() == vorn::Variant::Bool ? value.toBool() : value.toInt64() != 0);
    return true;
}

uint32_t StreamModelCAN::flags(const vorn::ModelIndex& index) const {
    const uint32_t base = vorn::ItemSelectable | vorn::ItemEnabled;
    if (index.column() == Channel) return base | vorn::ItemEditable;
    if (index.column() == Lsb) return base | vorn::ItemCheckable;
    return base;
}

bool StreamModelCAN::colour(const vorn::ModelIndex& index, int role, uint32_t& colour) const {
    const IVynItemStream* s = stream();
    if (role != vorn::BackgroundColourRole || !s || index.row() < 0) return false;
    const int row = index.row();
    const bool free = isFree(row);
    // With a byte count of 6, a free row 5 stays untinted and a free row 6 turns red, while a used
    // row is green on either side of the limit.
    if (free && row < s->byteCount()) return false;
    colour = qvcore::mixColours(free ? kUnusedTint : kUsedTint, m_background, 0.95);
    return true;
}
