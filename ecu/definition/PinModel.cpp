/*
 * Builds rows of selectable resources for a calibration and converts between option values, row
 * positions and display texts. Each derived constructor calls its own rebuild, which clears the
 * rows, adds them in order and ends with indexRows, because the index maps values to positions in
 * m_rows. Pin texts and usage come from one resolver shared by all models. A calibration change
 * empties them and rowAt fills a row again when it is next asked for, while an extension change
 * rebuilds everything.
 */
#include "ecu/definition/PinModel.h"

#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace vorncom {

namespace {

std::mutex g_pinRowResolverMutex;
PinRowResolver g_pinRowResolver;

// Answers a copy, so the lock is released before the resolver runs and a resolver may itself
// install another without blocking on the mutex.
PinRowResolver currentPinRowResolver() {
    std::lock_guard<std::mutex> lock(g_pinRowResolverMutex);
    return g_pinRowResolver;
}

vorn::String numberedName(const wchar_t* pattern, int n) { return vorn::String(pattern).arg(n); }

bool pinTextsMatch(const vorn::String& a, const vorn::String& b) { return a.CmpNoCase(b) == 0; }

// How well a name describes a switch bit: a bit object's own name beats a
// generic "Switch..." name, which beats none.
int switchNameRank(const vorn::String& name) {
    if (name.isEmpty()) return 0;
    if (name.StartsWith(L"Switches")) return 2;
    if (name.StartsWith(L"Switch")) return 1;
    return 3;
}

}  // namespace

void setPinRowResolver(PinRowResolver resolver) {
    std::lock_guard<std::mutex> lock(g_pinRowResolverMutex);
    g_pinRowResolver = std::move(resolver);
}

// ---- PinModel ---------------------------------------------------------------

PinModel::PinModel(ICalibration* calibration) : m_calibration(calibration) {
    if (calibration) {
        calibration->calibrationDataChanged.connect(this, &PinModel::onCalibrationChanged);
        calibration->extensionChanged.connect(this, &PinModel::onExtensionChanged);
    }
}

PinModel::~PinModel() {
    if (ICalibration* cal = m_calibration.get()) {
        cal->calibrationDataChanged.disconnect(this);
        cal->extensionChanged.disconnect(this);
    }
}

Vyn* PinModel::definition() const {
    ICalibration* cal = m_calibration.get();
    return cal ? cal->vyn() : nullptr;
}

void PinModel::clearRows() {
    m_rows.clear();
    m_index.clear();
}

void PinModel::indexRows(bool negated) {
    m_index.clear();
    // emplace keeps the first entry of a value, so with duplicates the earlier row wins. Negated
    // values are added in a second pass for the same reason: in the switch model -128 stays with
    // its own row even if a row 128 exists.
    for (std::size_t i = 0; i < m_rows.size(); ++i) m_index.emplace(m_rows[i].value, i);
    if (!negated) return;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const int64_t minus = -int64_t(m_rows[i].value);
        if (minus >= INT32_MIN && minus <= INT32_MAX) m_index.emplace(int32_t(minus), i);
    }
}

void PinModel::resolveRow(Row& row) {
    // Emptied before the early returns, so a row without calibration, extension or resolver shows
    // no leftover pin.
    row.pinText = vorn::String();
    row.pinShortLabel = vorn::String();
    row.pinLongLabel = vorn::String();
    row.usage.reset();
    ICalibration* cal = m_calibration.get();
    if (!cal) return;
    EcuDefExtension* extension = cal->extension();
    if (!extension) return;
    if (const PinRowResolver resolver = currentPinRowResolver()) resolver(*this, row, *cal, *extension);
}

void PinModel::onExtensionChanged() {
    rebuild();
    notifyAllChanged();
}

void PinModel::onCalibrationChanged(const std::vector<ChangeDetail>&) {
    // The first change empties every row; further ones return at once until rowAt clears the flag,
    // so a burst costs one pass. The labels may stay, since text shows them only beside a
    // non-empty pinText.
    if (m_dirty) return;
    m_dirty = true;
    for (Row& row : m_rows) {
        row.usage.reset();
        row.pinText = vorn::String();
    }
}

int PinModel::rowIndexOf(int v) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].value == v) return static_cast<int>(i);
    // Negating INT32_MIN would overflow, so it is left out. In the switch model -5 finds the row
    // of 5, while -128 was already found above as a row of its own.
    if (v < 0 && v != INT32_MIN) {
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].value == -v) return static_cast<int>(i);
    }
    return -1;
}

PinModel::Row* PinModel::rowAt(int row) {
    m_dirty = false;
    if (row < 0 || std::size_t(row) >= m_rows.size()) return nullptr;
    Row& r = m_rows[std::size_t(row)];
    if (!r.usage.resolved) resolveRow(r);
    return &r;
}

int PinModel::valueAt(int row) const {
    return row >= 0 && std::size_t(row) < m_rows.size() ? m_rows[std::size_t(row)].value : 0;
}

vorn::String PinModel::valueText(int v) const {
    const auto it = m_index.find(v);
    if (it == m_index.end()) return numberedName(L"%0", v);
    const Row& row = m_rows[it->second];
    // A negative value reaches the row of its positive twin through the index: -5 among the output
    // pins gives "!O5 (Inverted)", while 130 has no row and gives "130". canInvert keeps -128
    // among the switches as "Always ON".
    if (isInverted(v)) return vorn::tr(vorn::String(L"!%0 (Inverted)")).arg(row.display);
    return row.display;
}

int PinModel::valueOf(const vorn::String& text) const {
    for (const Row& row : m_rows)
        if (pinTextsMatch(row.display, text)) return row.value;
    if (text.StartsWith(L"!")) {
        vorn::String rest = text.Mid(1);
        // Only the length of the translated suffix is used; its wording is not compared.
        // Untranslated, "!O5 (Inverted)" loses the "!" and 11 characters, matches O5 and gives -5.
        // A shorter rest is kept whole, so "!O5" gives -5 too.
        const int suffix = int(vorn::tr(vorn::String(L" (Inverted)")).length());
        if (int(rest.length()) >= suffix) rest = rest.Left(rest.length() - std::size_t(suffix));
        for (const Row& row : m_rows)
            if (pinTextsMatch(row.display, rest)) return -row.value;
    }
    return 0;
}

vorn::String PinModel::columnHeaderText(int column, const vorn::ModelIndex&) const {
    switch (column) {
    case 0: return vorn::tr(itemTitle());
    case 1: return vorn::tr("Routing");
    case 2: return vorn::tr("PU / PD");
    case 3: return vorn::tr("Connector Pin");
    default: return vorn::String();
    }
}

vorn::String PinModel::text(const vorn::ModelIndex& index, int role) const {
    if (role != vorn::DisplayRole && role != vorn::ToolTipRole) return vorn::String();
    if (!isValid(index)) return vorn::String();
    const Row* row = rowAt(index.row());
    if (!row) return vorn::String();
    const PinUsage& usage = row->usage;
    if (index.column() == 3) {
        if (row->pinText.isEmpty()) return vorn::String();
        vorn::String out = vorn::tr("Pin ") + row->pinText;
        const vorn::String& label = role == vorn::DisplayRole ? row->pinShortLabel : row->pinLongLabel;
        if (!label.isEmpty()) out = out + L" [" + label + L"]";
        return out;
    }
    if (role == vorn::ToolTipRole) return usage.errorText.isEmpty() ? usage.usedBy : usage.errorText;
    switch (index.column()) {
    case 0: return row->display;
    case 1: return usage.usedBy;
    case 2: return usage.pullUpText;
    default: return vorn::String();
    }
}

bool PinModel::colour(const vorn::ModelIndex& index, int role, uint32_t& out) const {
    if (role != vorn::TextColourRole && role != vorn::BackgroundColourRole) return false;
    if (!isValid(index)) return false;
    // Reads the usage as it stands and resolves nothing, unlike text. isValid has to come first
    // because the row number is used unchecked here.
    const PinUsage& usage = m_rows[std::size_t(index.row())].usage;
    if (!usage.shared) return false;
    out = role == vorn::BackgroundColourRole ? usage.colour : contrastingTextColour(usage.colour);
    return true;
}

// ---- A2DPinModel ------------------------------------------------------------

A2DPinModel::A2DPinModel(ICalibration* calibration) : PinModel(calibration) { rebuild(); }

void A2DPinModel::rebuild() {
    clearRows();
    Vyn* vyn = definition();
    // Keys are padded to two digits, as in "Analog 07". The first missing number ends the list, so
    // a row's position equals its value.
    for (int i = 0; vyn && i < 128; ++i) {
        const vorn::String key = vorn::String(L"Analog %0").arg(i, 2, 10, L'0');
        VynItem* channel = vyn->findObject(kObjChannel, key);
        if (!channel) break;
        const vorn::String& inputName = channel->getAttribute(vorn::String(L"input_name"));
        const vorn::String name = inputName.isEmpty() ? key : inputName;
        Row row;
        row.value = i;
        row.name = key;
        row.display = vorn::String(L"A%0: %1").arg(i).arg(name);
        row.object = channel;
        m_rows.push_back(std::move(row));
        resolveRow(m_rows.back());
    }
    m_minimum = 0;
    m_maximum = 127;
    indexRows(false);
}

// ---- OutPinModel ------------------------------------------------------------

OutPinModel::OutPinModel(ICalibration* calibration) : PinModel(calibration) { rebuild(); }

void OutPinModel::rebuild() {
    clearRows();
    Row unassigned;
    unassigned.name = unassigned.display = vorn::tr("Unassigned");
    m_rows.push_back(std::move(unassigned));
    for (int b = 1; b <= 126; ++b) {
        Row row;
        row.value = b;
        row.name = row.display = numberedName(L"O%0", b);
        m_rows.push_back(std::move(row));
        resolveRow(m_rows.back());
    }
    // Wider than the rows: 127 is in range but has no row, so valueText gives it as a number.
    m_minimum = -128;
    m_maximum = 127;
    indexRows(true);
}

// ---- PwmPinModel ------------------------------------------------------------

PwmPinModel::PwmPinModel(ICalibration* calibration) : PinModel(calibration) { rebuild(); }

void PwmPinModel::rebuild() {
    clearRows();
    Row unassigned;
    unassigned.name = unassigned.display = vorn::tr("Unassigned");
    m_rows.push_back(std::move(unassigned));
    int channels = 0;
    Vyn* vyn = definition();
    for (int n = 1; vyn; ++n) {
        VynItem* select = vyn->findObject(kObjOption, numberedName(L"PWM%0", n));
        VynItem* route = vyn->findObject(kObjOption, numberedName(L"Out PWM%0", n));
        // Either option is enough for a row, so routeObject may be null; the first number with
        // neither ends the list. With three channels the range becomes -3 to 3, without a
        // definition 0 to 0.
        if (!select && !route) break;
        Row row;
        row.value = n;
        row.name = row.display = numberedName(L"PWM %0", n);
        row.routeObject = route;
        m_rows.push_back(std::move(row));
        resolveRow(m_rows.back());
        channels = n;
    }
    m_maximum = channels;
    m_minimum = -channels;
    indexRows(true);
}

// ---- SwitchModel ------------------------------------------------------------

SwitchModel::SwitchModel(ICalibration* calibration) : PinModel(calibration) { rebuild(); }

void SwitchModel::rebuild() {
    clearRows();
    Row off;
    off.name = off.display = vorn::tr("Always OFF");
    off.stateText = vorn::tr("OFF");
    m_rows.push_back(std::move(off));
    Row on;
    on.value = -128;
    on.name = on.display = vorn::tr("Always ON");
    on.stateText = vorn::tr("ON");
    m_rows.push_back(std::move(on));
    for (int s = 1; s <= 127; ++s) {
        Row row;
        row.value = s;
        row.name = row.display = numberedName(L"S%0", s);
        m_rows.push_back(std::move(row));
    }
    addGroups(L"Switches#%0");
    addGroups(L"Switches group %0");
    // Runs after both addGroups calls, because they replace whole rows and would discard what was
    // resolved.
    for (Row& row : m_rows) resolveRow(row);
    indexRows(true);
}

void SwitchModel::addGroups(const wchar_t* pattern) {
    Vyn* vyn = definition();
    if (!vyn) return;
    // Each call counts from S1 again, so where both patterns exist the second call replaces rows
    // of the first.
    int s = 1;
    for (int g = 1; g <= 17; ++g) {
        VynItem* channel = vyn->findObject(kObjChannel, numberedName(pattern, g));
        // A missing group uses up no switch numbers: with only one-byte groups 1 and 3, group 3
        // starts at S9.
        if (!channel) continue;
        EcuObject* ecuChannel = channel->asEcuObject();
        const std::vector<EcuObject*> overlapping = vyn->objectsOverlapping(channel->fullDataRef());
        // Capped at 64 because the bit below is a 64-bit mask and a shift by 64 is undefined.
        const int bits = ecuChannel ? std::min(8 * ecuChannel->elementSize(), 64) : 0;
        for (int v = 0; v < bits; ++v) {
            const uint64_t bit = uint64_t(1) << v;
            const vorn::String label = numberedName(L"S%0", s);
            Row best;
            best.value = s;
            best.display = label;
            for (EcuObject* object : overlapping) {
                if (object == ecuChannel) continue;
                const uint64_t mask = object->mask();
                Row candidate;
                candidate.value = s;
                // An object masked to exactly this bit lends its name; one without a mask gives
                // its name with the bit number, as in "Name, Bit 3". A mask of other or several
                // bits leaves the candidate nameless, so it cannot win.
                if (mask != 0 && mask == bit) {
                    candidate.name = object->name();
                    candidate.display = label + L": " + candidate.name;
                    candidate.bitMask = mask;
                } else if (mask == 0) {
                    candidate.name = object->name() + vorn::tr(vorn::String(L", Bit %0")).arg(v);
                    candidate.display = label + L": " + candidate.name;
                }
                if (switchNameRank(candidate.name) > switchNameRank(best.name)) best = std::move(candidate);
            }
            // Set after the loop, since a winning candidate replaces best as a whole.
            best.object = channel;
            best.groupBitMask = bit;
            // Two fixed rows come first, so S1 lands at 2 and S127 at 128, the last placeholder.
            // S128 is the first to be appended, and as s rises by one no position is skipped.
            const std::size_t position = std::size_t(s) + 1;
            if (position < m_rows.size())
                m_rows[position] = std::move(best);
            else
                m_rows.push_back(std::move(best));
            ++s;
        }
    }
}

}  // namespace vorncom
