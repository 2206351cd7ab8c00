/*
 * Builds the receive channels of a definition as objects the receive set-up can read and edit. A
 * channel gathers its identifier fields in a CanIdTable, then makes its messages, which keep raw
 * pointers to those fields and to the options and word channels they look up by name. Lookups
 * happen once, at construction, while values go through the calibration on every call.
 */
#include "app/base/intlog/CanRxChannelModel.h"

#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"

#include <string>

using vorncom::SiteIndex;
using vorncom::Var;

namespace {

vorn::String rxNumber(int n) { return vorn::String(std::to_wstring(n)); }
vorn::String rxTwoDigits(int n) { return vorn::String(n < 10 ? L"0" : L"") + rxNumber(n); }

}  // namespace

CanRxMessageModel::CanRxMessageModel(int channel, int index, const vorncom::Vyn& definition, const CanIdTable& ids,
                                     vorncom::ICalibration* cal)
    : m_definition(definition), m_calibration(cal), m_index(index) {
    // Indexes count from 0, names from 1: channel 1, index 1 looks up "CAN1 RXID Extended02",
    // padded, but "CAN1 RX2 W1", unpadded.
    const int n = index + 1;
    m_standardId = ids.plain(n);
    m_standardMask = ids.mask(n);
    m_extendedId = ids.extended(n);
    m_extendedMask = ids.extendedMask(n);
    const vorn::String can = "CAN" + rxNumber(channel);
    m_idExtended = definition.findOption(can + " RXID Extended" + rxTwoDigits(n));
    m_maskExtended = definition.findOption(can + " RXIDM Extended" + rxTwoDigits(n));
    static const wchar_t* const kWordNames[kWords] = {L"W1", L"W2", L"W3", L"W4"};
    for (int w = 0; w < kWords; ++w)
        m_words[std::size_t(w)] = definition.findChannelByName(can + " RX" + rxNumber(n) + " " + kWordNames[w]);
}

vorncom::ICalibration* CanRxMessageModel::calibration() const {
    return m_calibration ? m_calibration : m_definition.calibration();
}

bool CanRxMessageModel::isExtended() const { return extendedFlag() != 0; }

// A set flag without an extended field falls back to the standard one. With the flag clear, an
// extended field alone still gives null.
CanIdField* CanRxMessageModel::canIdField() const {
    if (isExtended() && m_extendedId) return m_extendedId;
    return m_standardId;
}

vorncom::MetaObject* CanRxMessageModel::wordChannel(int index) const {
    return index >= 0 && index < kWords ? m_words[std::size_t(index)] : nullptr;
}

// Each call destroys the object returned by the one before, so callers must not keep the pointer
// across calls.
CANRxIdObject* CanRxMessageModel::identifier() {
    const CanIdField* field = canIdField();
    if (!field) return nullptr;
    // The flag may have switched the field since the last call.
    m_identifier = std::make_unique<CanIdFieldObject>(field);
    return m_identifier.get();
}

uint64_t CanRxMessageModel::extendedFlag() const {
    if (!m_idExtended) return 0;
    return m_idExtended->getRaw(SiteIndex::empty(), nullptr, calibration()).payload();
}

void CanRxMessageModel::setExtendedFlag(uint32_t value) {
    if (m_idExtended) m_idExtended->setRaw(Var(value), SiteIndex::empty(), 2, calibration());
}

std::optional<CANRxWord> CanRxMessageModel::word(int i) const {
    const vorncom::MetaObject* channel = wordChannel(i);
    if (!channel) return std::nullopt;
    return CANRxWord{channel->dataRef()};
}

// An absent word reads as 0, like a received zero; word() tells the two apart.
uint64_t CanRxMessageModel::wordValue(int i) const {
    const vorncom::MetaObject* channel = wordChannel(i);
    if (!channel) return 0;
    return channel->getRaw(SiteIndex::empty(), nullptr, calibration()).payload();
}

CanRxChannelModel::CanRxChannelModel(int channel, const vorncom::Vyn& definition, vorncom::ICalibration* cal)
    : m_number(channel), m_ids(channel, definition, CanIdTable::Receive, cal) {
    // With 3 as the highest message number plainSize() is 4, so n runs from 1 to 3. A number
    // skipped in between still gets a message, with a null standard identifier, which keeps
    // position and index equal.
    for (int n = 1; n < m_ids.plainSize(); ++n)
        m_messages.push_back(std::make_shared<CanRxMessageModel>(channel, n - 1, definition, m_ids, cal));
}

CanRxMessageModel* CanRxChannelModel::message(int index) const {
    if (index < 0 || std::size_t(index) >= m_messages.size()) return nullptr;
    return static_cast<CanRxMessageModel*>(m_messages[std::size_t(index)].get());
}

std::vector<std::shared_ptr<CanRxChannelModel>> buildCanRxChannels(const vorncom::Vyn& definition,
                                                                   vorncom::ICalibration* cal) {
    std::vector<std::shared_ptr<CanRxChannelModel>> out;
    for (int n = 1; n <= CanIdTable::kMaxChannel; ++n) {
        auto channel = std::make_shared<CanRxChannelModel>(n, definition, cal);
        // With standard fields on channels 1, 2 and 4, only 1 and 2 are returned.
        if (channel->messages().empty()) break;
        out.push_back(std::move(channel));
    }
    return out;
}
