/*
 * Sorts a definition's channels, by what their names encode, into a sparse table of channel,
 * message and byte slot, and works out which 16-bit words of an 8-byte frame a signal touches. The
 * two halves meet in the word map: it takes the channels at the even slots of one message, and the
 * word numbers cover() returns are the ones to ask it for. The table holds plain pointers, so it
 * keeps no channel alive.
 */
#include "app/base/intlog/CanDataChannels.h"

#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"

#include <cwctype>
#include <string>

namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Slot positions stay within a frame of 64 bytes, as telemetry slots do.
constexpr int kMaxSlotBytes = 64;

}  // namespace

std::vector<std::shared_ptr<CANDATAChannel>> buildCanDataChannels(const vorncom::Vyn& definition) {
    std::vector<std::shared_ptr<CANDATAChannel>> out;
    for (int i = 0; i < definition.channels().count(); ++i) {
        vorncom::MetaObject* channel = definition.channel(i);
        if (!channel) continue;
        const std::wstring name = channel->name().Lower().ToStdWstring();
        const std::wstring prefix = L"candata";
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::size_t at = prefix.size();
        int number = 0;
        const std::size_t start = at;
        // Stops as soon as the number passes the limit, so a long run of digits cannot overflow:
        // "candata1234" ends at 123 and is refused below. Leading zeros are accepted.
        while (at < name.size() && isDigit(name[at]) && number <= CANDATAChannel::kMaxChannel)
            number = number * 10 + (name[at++] - L'0');
        if (at == start || number < 1 || number > CANDATAChannel::kMaxChannel || (at < name.size() && isDigit(name[at])))
            continue;
        if (out.size() < std::size_t(number)) out.resize(std::size_t(number));
        auto& entry = out[std::size_t(number - 1)];
        // The entry is made before the rest of the name is checked, so a channel can be present
        // with no messages at all.
        if (!entry) {
            entry = std::make_shared<CANDATAChannel>();
            entry->number = number;
        }
        // "_m" MM ("w" or "b") P, anything after the digits of P.
        if (name.compare(at, 2, L"_m") != 0) continue;
        at += 2;
        if (at + 2 >= name.size() || !isDigit(name[at]) || !isDigit(name[at + 1])) continue;
        const int message = (name[at] - L'0') * 10 + (name[at + 1] - L'0');
        const wchar_t kind = name[at + 2];
        if (kind != L'w' && kind != L'b') continue;
        at += 3;
        if (at >= name.size() || !isDigit(name[at])) continue;
        long position = 0;
        while (at < name.size() && isDigit(name[at]) && position <= kMaxSlotBytes) position = position * 10 + (name[at++] - L'0');
        const int width = kind == L'w' ? 2 : 1;
        // The last test bounds the byte slot, not P: words run to P = 32 (slot 62), bytes to P =
        // 64 (slot 63).
        if (message < 1 || message > CANDATAChannel::kMaxMessage || position < 1 || (position - 1) * width >= kMaxSlotBytes)
            continue;
        if (entry->messages.size() < std::size_t(message)) entry->messages.resize(std::size_t(message));
        auto& m = entry->messages[std::size_t(message - 1)];
        if (!m) {
            m = std::make_shared<CANDATAMessage>();
            m->number = message;
        }
        // "candata2_m05w3" lands in out[1], messages[4], slot (3 - 1) * 2 = 4. "b5" of the same
        // message has slot 4 too, so words and bytes compete for one place.
        const std::size_t slot = std::size_t((position - 1) * width);
        if (m->slots.size() < slot + 1) m->slots.resize(slot + 1, nullptr);
        m->slots[slot] = channel;
    }
    return out;
}

bool hasCanDataChannels(const vorncom::Vyn& definition) {
    // Builds the whole table on each call; a caller that needs the table as well should build it
    // once and look for messages there.
    for (const auto& channel : buildCanDataChannels(definition))
        if (channel)
            for (const auto& message : channel->messages)
                if (message) return true;
    return false;
}

std::vector<RadioTelWordMap::Cover> RadioTelWordMap::cover(int startBit, int length, bool bigEndian) {
    uint16_t words[4] = {};
    int bit = startBit;
    for (int n = 0; n < length; ++n) {
        // A signal that leaves the frame gives no words at all, not the part that fits.
        if (bit < 0 || bit >= 64) return {};  // outside the frame
        const int byte = bit / 8, within = bit % 8;
        // An odd byte fills the upper half of its word. A Motorola signal at bit 3 with length 12
        // takes bits 3 to 0 of byte 0 (0x000F) and all of byte 1 (0xFF00), which makes word 0 with
        // 0xFF0F.
        words[byte / 2] |= uint16_t(1u << ((byte % 2) * 8 + within));
        if (!bigEndian) {
            ++bit;
        } else if (within == 0) {
            bit = (byte + 1) * 8 + 7;  // on to the next byte's top bit
        } else {
            --bit;
        }
    }
    std::vector<Cover> out;
    for (int w = 0; w < 4; ++w)
        if (words[w] != 0) out.push_back({w, words[w]});
    return out;
}

RadioTelWordMap::RadioTelWordMap(const CANDATAMessage* message) {
    if (!message) return;
    for (int w = 0; w < 4; ++w) {
        const std::size_t slot = std::size_t(2 * w);
        m_channels[w] = slot < message->slots.size() ? message->slots[slot] : nullptr;
    }
}

vorncom::MetaObject* RadioTelWordMap::channel(int word) const { return word >= 0 && word < 4 ? m_channels[word] : nullptr; }

vorncom::EcuDataRef RadioTelWordMap::reference(int word) const {
    const vorncom::MetaObject* c = channel(word);
    return c ? c->dataRef() : vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0};
}
