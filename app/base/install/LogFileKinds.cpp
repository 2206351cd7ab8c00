#include "app/base/install/LogFileKinds.h"
#include "framework/core/HookSlots.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/TextConversion.h"
#include "logdata/formats/LogFileTypes.h"

#include <algorithm>
#include <mutex>

using vorn::String;

namespace qvcore {

namespace {

constexpr uint16_t kSetupChildItem = 135;
constexpr uint16_t kKindIdentifierItem = 227;
constexpr int kNumberValue = 10057;
constexpr int kBrandValue = 2020;

std::mutex& sourcesLock() {
    static std::mutex lock;
    return lock;
}

LogTypeSources& installed() {
    static LogTypeSources sources;
    return sources;
}

}  // namespace

void setLogTypeSources(LogTypeSources sources) {
    std::lock_guard lock(sourcesLock());
    installed() = std::move(sources);
}

namespace {
const vorn::HookSlot kHookSlotLogTypeSources("LogTypeSources", [] {
    std::lock_guard lock(sourcesLock());
    const LogTypeSources& s = installed();
    return bool(s.detectContent) || !s.tables[0].empty() || !s.tables[1].empty() || !s.tables[2].empty();
});
}  // namespace

int32_t logTypeByName(const String& name) {
    std::function<int32_t(const String&)> detect;
    {
        std::lock_guard lock(sourcesLock());
        const String lowered = vorn::toLower(name);
        for (const LogTypeSources::Table& table : installed().tables)
            for (const auto& [entry, id] : table)
                if (entry == lowered) return id;
        detect = installed().detectContent;
    }
    return detect ? detect(name) : 0;
}

bool looksLikeCsv(std::istream& stream) { return yev::looksLikeCommaSeparated(stream); }

uint16_t storeTypeCode(const Corvane5::Item& root) {
    if (!root) return 0;
    uint16_t last = 0;
    for (uint16_t tid : root.childTypes()) {
        if (tid == 9) continue;
        if (tid == 33) return 33;
        if (tid >= 1 && tid <= 32) last = tid;
    }
    return last;
}

int32_t LoggerVariant::detect(const Corvane5::Session& session) {
    const Corvane5::Item root = session.root();
    typeCode = storeTypeCode(root);
    if (typeCode == 0 || typeCode == 33) {
        variant = typeCode;
        return variant;
    }
    std::function<Corvane5::Item(const Corvane5::Item&, uint16_t)> lookup;
    {
        std::lock_guard lock(sourcesLock());
        lookup = installed().setupItem;
    }
    const Corvane5::Item setup = lookup ? lookup(root, typeCode) : root.firstChild(typeCode);

    uint8_t bytes[4] = {};
    uint32_t size = 0;
    number = 0;
    if (root.hasValue(kNumberValue) && root.valueSize(kNumberValue) == 4 && root.getValue(kNumberValue, bytes, 4, &size) &&
        size == 4)
        number = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    numberMissingOrZero = number == 0;

    hasSetupItems = setup && setup.childCount(kSetupChildItem) > 0;

    bool partner = false;
    const Corvane5::Item kind = root.firstChild(kKindIdentifierItem);
    if (kind && !kind.isDetached()) {
        // The identifier is the item's own data, a narrow text.
        std::vector<uint8_t> data;
        kind.getData(data);
        std::string text(data.begin(), data.end());
        while (!text.empty() && text.back() == '\0') text.pop_back();
        partner = text == kPartnerKindIdentifier;
    }
    brand = setup ? vorn::toUtf8(setup.getUtf16(kBrandValue)) : std::string();
    if (brand.empty() && setup) brand = setup.getUtf8(kBrandValue);
    std::string lowered = brand;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lowered == kPartnerBrand) partner = true;

    variant = 2 + (partner ? 1 : 0) + (hasSetupItems ? 0 : 13);
    return variant;
}

}  // namespace qvcore
