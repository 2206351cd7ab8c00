#include "ecu/comms/ports/CanPort.h"

#include "ecu/comms/ports/CanPortUDP.h"
#include "ecu/comms/ports/VendorCanPorts.h"
#include "ecu/comms/ports/ZeravidCanPort.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/Exception.h"
#include "framework/core/FromString.h"

#include <algorithm>
#include <array>

namespace vorn {

namespace {

constexpr std::array<CanRateCode, 9> kKvaserRates{{
    {1000000, -1}, {500000, -2}, {250000, -3}, {125000, -4}, {100000, -5},
    {83000, -8}, {62000, -6}, {50000, -7}, {10000, -9},
}};

constexpr std::array<CanRateCode, 14> kPcanRates{{
    {1000000, 0x0014}, {800000, 0x0016}, {500000, 0x001C}, {250000, 0x011C}, {125000, 0x031C},
    {100000, 0x432F}, {95238, 0xC34E}, {83333, 0x4B14}, {50000, 0x472F}, {47619, 0x1414},
    {33333, 0x1D14}, {20000, 0x532F}, {10000, 0x672F}, {5000, 0x7F7F},
}};

constexpr std::array<CanRateCode, 4> kZeravidRates{{{1000000, 3}, {500000, 7}, {250000, 15}, {125000, 31}}};

const wchar_t* const kPortElement = L"port";

}  // namespace

String canMsgTypeText(CanMsgType type) {
    switch (type) {
        case CanMsgStandard: return String("Standard");
        case CanMsgRtr: return String("RTR");
        case CanMsgExtended: return String("Extended");
        case CanMsgStatus: return String("Status");
    }
    return String();
}

uint32_t canTraceIdWord(const CanMsg& msg) {
    uint32_t word = msg.id & 0x1FFFFFFFu;
    if (msg.type == CanMsgExtended) word |= 0x80000000u;
    if (msg.type == CanMsgRtr) word |= 0x40000000u;
    return word;
}

std::span<const CanRateCode> kvaserRateTable() { return kKvaserRates; }
std::span<const CanRateCode> pcanRateTable() { return kPcanRates; }
std::span<const CanRateCode> zeravidRateTable() { return kZeravidRates; }

const CanRateCode& nearestCanRate(std::span<const CanRateCode> table, uint64_t wanted) {
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].rate == wanted) return table[i];
        if (table[i].rate < wanted) {
            if (i == 0) return table[0];
            const uint64_t below = wanted - table[i].rate;
            const uint64_t above = table[i - 1].rate - wanted;
            return below <= above ? table[i] : table[i - 1];
        }
    }
    return table.back();
}

const CanRateCode* canRateOfCode(std::span<const CanRateCode> table, int32_t code) {
    for (const CanRateCode& row : table)
        if (row.code == code) return &row;
    return nullptr;
}

CanBitRates nearestTableRates(std::span<const CanRateCode> table, const CanBitRates& wanted) {
    const uint64_t rate = nearestCanRate(table, wanted.nominal).rate;
    return {rate, rate};
}

void CanPort::traceFrame(const CanMsg& msg, bool received, uint32_t errorFlags) {
    recordFrame(m_traceTag, canTraceIdWord(msg), received, msg.data, std::min<std::size_t>(msg.len, 64), errorFlags);
}

void CanPort::traceFrameError(bool received, uint32_t errorFlags) {
    recordFrame(m_traceTag, 0, received, nullptr, 0, errorFlags == 0 ? can_status::kUnknown : errorFlags);
}

// ---- CanPortID ----

CanPortID::CanPortID(const String& name_, int32_t type_, int32_t dev_) : name(name_), type(type_), dev(dev_) {
    text = toText();
}

RefCountedGuardedPtr<CanPort> CanPortID::createPort() const {
    switch (type) {
        case TypePcan: return RefCountedGuardedPtr<CanPort>(new PCanPort(narrow_cast<uint8_t>(dev)));
        case TypeZeravid: return RefCountedGuardedPtr<CanPort>(new ZeravidCanPort(dev));
        case TypeKvaser: return RefCountedGuardedPtr<CanPort>(new KvaserCanPort(narrow_cast<uint8_t>(dev)));
        case TypeUdp: return RefCountedGuardedPtr<CanPort>(new CanPortUDP("localhost", kCanUdpDefaultPort, 0));
        case TypeVectorXL: return RefCountedGuardedPtr<CanPort>(new CanPortVectorXL(dev));
        default: return RefCountedGuardedPtr<CanPort>();
    }
}

void CanPortID::archive(Archive& ar) {
    if (!ar.isLoading()) {
        ArchiveElement port(ar, kPortElement);
        {
            ArchiveElement e(ar, L"name");
            ar.writeValue(name);
        }
        {
            ArchiveElement e(ar, L"type");
            ar.writeValue(type);
        }
        {
            ArchiveElement e(ar, L"dev");
            ar.writeValue(dev);
        }
        return;
    }
    CanPortID loaded;
    bool found = false;
    {
        ArchiveElement port(ar, kPortElement);
        if (port) {
            found = true;
            if (ArchiveElement e(ar, L"name"); e) ar.readValue(loaded.name);
            if (ArchiveElement e(ar, L"type"); e) ar.readValue(loaded.type);
            if (ArchiveElement e(ar, L"dev"); e) ar.readValue(loaded.dev);
        }
    }
    if (!found) {
        ArchiveElement value(ar, L"value");
        if (value) {
            String wanted;
            ar.readValue(wanted);
            CanPortIDModel present;
            present.enumerate();
            for (const CanPortID& row : present.rows())
                if (row.name == wanted) {
                    loaded = row;
                    break;
                }
        }
    }
    *this = CanPortID(loaded.name, loaded.type, loaded.dev);
    if (isEmpty() && loaded.name.empty() && loaded.dev == -1) text.clear();
}

std::string CanPortID::toText() const {
    ArchiveXmlDoc doc(Archive::Save);
    doc.setPrettyPrint(false);
    CanPortID copy = *this;
    copy.archive(doc);
    std::string out;
    doc.toUtf8(out);
    return out;
}

CanPortID CanPortID::fromText(const std::string& xml) {
    CanPortID id;
    if (xml.empty()) return id;
    try {
        ArchiveXmlDoc doc(Archive::Load);
        doc.fromUtf8(xml);
        id.archive(doc);
    } catch (const Exception&) {
        return CanPortID();
    }
    return id;
}

// ---- CanPortIDModel ----

CanPortIDTraits::CanPortIDTraits() {
    auto& column = addColumn(String("CAN Port"));
    column.displayTextFunction = [](const CanPortID& id) { return id.name; };
    column.bindValue(&CanPortID::name);
}

void CanPortIDModel::enumerate(const std::vector<int>& types) {
    auto wanted = [&](int type) { return types.empty() || std::find(types.begin(), types.end(), type) != types.end(); };
    std::vector<CanPortID> rows;
    if (wanted(CanPortID::TypePcan)) {
        for (const PcanChannel& channel : listPcanChannels()) {
            const bool isa = (channel.handle >= 0x21 && channel.handle <= 0x28) || channel.handle == 0x31;
            if (isa && hidePcanIsa) continue;
            rows.emplace_back(channel.name, CanPortID::TypePcan, channel.handle);
        }
    }
    if (wanted(CanPortID::TypeKvaser)) {
        for (const KvaserChannel& channel : listKvaserChannels()) {
            if (channel.isVirtual && hideKvaserVirtual) continue;
            rows.emplace_back(channel.name, CanPortID::TypeKvaser, channel.channel);
        }
    }
    if (wanted(CanPortID::TypeVectorXL)) {
        for (const VectorChannel& channel : listVectorChannels()) {
            if (channel.isVirtual && hideVectorVirtual) continue;
            rows.emplace_back(channel.name, CanPortID::TypeVectorXL, channel.channelIndex);
        }
    }
    if (wanted(CanPortID::TypeZeravid)) {
        for (const ZeravidAdapter& adapter : listZeravidAdapters())
            rows.emplace_back(adapter.description, CanPortID::TypeZeravid, adapter.deviceIndex);
    }
    if (wanted(CanPortID::TypeUdp)) rows.emplace_back(String("CAN over UDP"), CanPortID::TypeUdp, 0);
    this->items = std::move(rows);
    this->notifyAllChanged();
}

}  // namespace vorn
