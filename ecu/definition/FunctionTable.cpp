#include "ecu/definition/FunctionTable.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Archive.h"
#include "framework/core/FromString.h"

#include <algorithm>
#include <cmath>

namespace vorncom {

namespace {

constexpr uint16_t kTidEntry = 108;
constexpr int kVidInterpolate = 6111;
constexpr int kVidSigned = 1009;
constexpr int kVidErrorText = 1027;
constexpr int kVidError = 1031;
constexpr int kVidKey16 = 1025;
constexpr int kVidValue = 1031;
constexpr int kVidKeyType = 6056;
constexpr int kVidKeyPayload = 13502;

}  // namespace

FunctionTable::FunctionTable(uint16_t count, const int32_t* numbers, const float* floats) {
    if (count == 0) return;
    lowreal = Var(numbers[0]);
    highreal = Var(numbers[1]);
    lowraw = Var(static_cast<double>(floats[0]));
    highraw = Var(static_cast<double>(floats[1]));
    entries.reserve(count);
    for (int k = 2; k < count + 2; ++k) entries.push_back(Entry{Var(numbers[k]), Var(floats[k])});
}

Var FunctionTable::lookup(const Var& x) const {
    if (!entries.empty() && x == entries.front().key) return entries.front().value;
    if (!entries.empty() && x > entries.front().key) {
        // The first entry after the first whose key is not below x: the keys
        // ascend, so halving finds it (a sensor description has thousands).
        const auto at = std::partition_point(entries.begin() + 1, entries.end(),
                                             [&x](const Entry& e) { return e.key < x; });
        if (at != entries.end()) {
            const Entry& before = *(at - 1);
            double t = Var::interpolationFraction(x, before.key, at->key);
            if (!interpolate) t = t > 0.5 ? 1.0 : 0.0;
            return Var::interpolate(before.value, at->value, t);
        }
    }
    if (!errorText.isEmpty()) return Var();
    if (error.isDefined()) return error;
    if (entries.empty()) return highraw;
    return x < entries.front().key ? entries.front().value : entries.back().value;
}

Var FunctionTable::lookupInverse(const Var& y) const {
    if (entries.empty()) return highreal;
    if (entries.size() == 1) return entries.front().key;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const Var& a = entries[i - 1].value;
        const Var& b = entries[i].value;
        const bool inside = (a <= y && y <= b) || (b <= y && y <= a);
        if (!inside) continue;
        double t = Var::interpolationFraction(y, a, b);
        if (!interpolate) t = t > 0.5 ? 1.0 : 0.0;
        return Var::interpolate(entries[i - 1].key, entries[i].key, t);
    }
    // Beyond the ends: the key of the end whose value is nearer.
    const double first = std::fabs(y.toDouble() - entries.front().value.toDouble());
    const double last = std::fabs(y.toDouble() - entries.back().value.toDouble());
    return first <= last ? entries.front().key : entries.back().key;
}

void FunctionTable::sort() {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

void FunctionTable::updateRanges() {
    if (entries.empty()) {
        lowreal = highreal = lowraw = highraw = Var();
        return;
    }
    lowreal = highreal = entries.front().key;
    lowraw = highraw = entries.front().value;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        if (e.key < lowreal) lowreal = e.key;
        if (e.key > highreal) highreal = e.key;
        if (e.value < lowraw) lowraw = e.value;
        if (e.value > highraw) highraw = e.value;
    }
}

void FunctionTable::simplify() {
    sort();
    std::vector<Entry> unique;
    unique.reserve(entries.size());
    for (const Entry& e : entries)
        if (unique.empty() || !(unique.back() == e)) unique.push_back(e);
    entries.swap(unique);
    std::size_t i = 1;
    while (entries.size() >= 3 && i + 1 < entries.size()) {
        const double a = entries[i - 1].key.toDouble(), b = entries[i].key.toDouble(),
                     d = entries[i + 1].key.toDouble();
        const double e = entries[i - 1].value.toDouble(), f = entries[i].value.toDouble(),
                     h = entries[i + 1].value.toDouble();
        const double l = std::fabs(h - e);
        if (l > 0 && std::fabs((b - a) / (d - a) * (h - e) + e - f) / l < 0.001)
            entries.erase(entries.begin() + std::ptrdiff_t(i));
        else
            ++i;
    }
}

Var FunctionTable::keyAt(uint16_t index) const { return index < entries.size() ? entries[index].key : highreal; }
Var FunctionTable::valueAt(uint16_t index) const { return index < entries.size() ? entries[index].value : highraw; }
Var FunctionTable::maxKey() const { return lowreal > highreal ? lowreal : highreal; }
Var FunctionTable::minKey() const { return lowreal < highreal ? lowreal : highreal; }
Var FunctionTable::maxValue() const { return lowraw > highraw ? lowraw : highraw; }
Var FunctionTable::minValue() const { return lowraw < highraw ? lowraw : highraw; }

void FunctionTable::serializeXml(vorn::Archive& archive) {
    Var::serializeTypedPair(archive, L"lowreal", lowreal, kTypeInt64);
    Var::serializeTypedPair(archive, L"highreal", highreal, kTypeInt64);
    Var::serializeTypedPair(archive, L"lowraw", lowraw, kTypeDouble);
    Var::serializeTypedPair(archive, L"highraw", highraw, kTypeDouble);
    Var::serializeTypedPair(archive, L"error", error, kTypeDouble);
    {
        vorn::ArchiveElement element(archive, L"interpolate");
        if (element.entered()) vorn::Archive::transferValue(archive, interpolate);
    }
    {
        vorn::ArchiveElement element(archive, L"signed");
        if (element.entered()) vorn::Archive::transferValue(archive, isSigned);
    }
    {
        vorn::ArchiveElement element(archive, L"error_text");
        if (element.entered()) vorn::Archive::transferValue(archive, errorText);
    }
    if (archive.isLoading()) {
        entries.clear();
        vorn::ArchiveElementIterator it(archive, vorn::String(L"map"));
        while (it.next()) {
            Entry entry{Var(int32_t(0)), Var(0.0)};
            Var::serializeTypedPair(archive, L"raw", entry.key, kTypeInt64);
            Var::serializeTypedPair(archive, L"real", entry.value, kTypeDouble);
            entries.push_back(entry);
        }
        return;
    }
    for (Entry& entry : entries) {
        vorn::ArchiveElement element(archive, L"map");
        Var::serializeTypedPair(archive, L"raw", entry.key, kTypeInt64);
        Var::serializeTypedPair(archive, L"real", entry.value, kTypeDouble);
    }
}

void FunctionTable::storeInto(Corvane5::Item& item) const {
    const uint16_t count = vorn::narrow_cast<uint16_t>(entries.size());
    item.setValue<uint8_t>(kVidInterpolate, interpolate ? 1 : 0);
    item.setValue<uint8_t>(kVidSigned, isSigned ? 1 : 0);
    item.setUtf16(kVidErrorText, errorText);
    if (error.isDefined())
        item.setValue<double>(kVidError, error.toDouble());
    else
        item.deleteValue(kVidError);
    item.deleteChildren(kTidEntry);
    for (uint16_t i = 0; i < count; ++i) {
        const Entry& e = entries[i];
        Corvane5::Item child = item.appendChild(kTidEntry);
        if (child.isNull()) continue;
        child.setValue<uint16_t>(kVidKey16, static_cast<uint16_t>(e.key.toInt()));
        child.setValue<double>(kVidValue, e.value.toDouble());
        child.setValue<uint8_t>(kVidKeyType, toStoreValueType(e.key.type(), false));
        child.setValue<uint64_t>(kVidKeyPayload, e.key.payload());
    }
}

void FunctionTable::readFrom(const Corvane5::Item& item) {
    interpolate = item.getValue<uint8_t>(kVidInterpolate, 1) != 0;
    isSigned = item.getValue<uint8_t>(kVidSigned, 0) != 0;
    errorText = item.getUtf16(kVidErrorText);
    bool hasError = false;
    const double errorValue = item.getValue<double>(kVidError, 0.0, &hasError);
    error = hasError ? Var(errorValue) : Var();
    entries.clear();
    for (const Corvane5::Item& child : item.children(kTidEntry)) {
        Entry e;
        bool typed = false, hasPayload = false;
        const uint8_t code = child.getValue<uint8_t>(kVidKeyType, 0, &typed);
        const uint64_t payload = child.getValue<uint64_t>(kVidKeyPayload, 0, &hasPayload);
        if (typed && hasPayload)
            e.key = Var::fromStore(code, payload);
        else
            e.key = Var(child.getValue<uint16_t>(kVidKey16, 0));
        e.value = Var(child.getValue<double>(kVidValue, 0.0));
        entries.push_back(e);
    }
    updateRanges();
}

}  // namespace vorncom
