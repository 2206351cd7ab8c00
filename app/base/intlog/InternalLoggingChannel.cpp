/*
 * Sorts a definition's specially named options into slot vectors, settings and object lists once,
 * in the constructor, and from then on reads and writes their values through a calibration. No
 * value is cached for reading: each getter goes back to the calibration, so outside edits and undo
 * show at the next call. Which channel a slot logs is worked out from its comm code, unless
 * m_bound holds an entry for the slot, which then wins. The option and channel pointers are
 * borrowed, so the definition must outlive this object, and options added or renamed after
 * construction are not picked up.
 */
#include "app/base/intlog/InternalLoggingChannel.h"

#include "app/base/intlog/InternalLoggingSetupStore.h"

#include "ecu/definition/ComType.h"
#include "ecu/definition/Enumeration.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Translator.h"

#include <wx/string.h>

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <limits>

using vorncom::ComType;
using vorncom::EcuComCode;
using vorncom::Option;
using vorncom::Parameter;
using vorncom::SiteIndex;
using vorncom::Var;

// Each suffix is appended to "log" to form an option name, as in "log switch input". The position
// in this table is also the position in m_settings, so reordering it means changing kRatePosition,
// kWrapPosition and the literal 4 in hasLogRateObject.
const std::array<const char*, InternalLoggingChannel::kSettingCount> InternalLoggingChannel::kSettingSuffixes = {
    " always", " running", " load", " pbw", " rate", " speed", " switch", " switch input", " throttle", " vss", " wrap"};

namespace {

// Positions of " rate" and " wrap" in kSettingSuffixes.
constexpr int kRatePosition = 4, kWrapPosition = 10;

vorn::String lowered(const vorn::String& text) {
    vorn::String out = text;
    out.toLower();
    return out;
}

// The number after prefix when the whole lower-cased name is prefix and
// decimal digits; none otherwise. Digits past what fits count as too large.
std::optional<unsigned long long> slotNumber(const vorn::String& lowerName, const wchar_t* prefix) {
    // With the prefix "log code ", "log code 12" gives 12, while "log code " alone and "log code
    // 1a" give none.
    const std::wstring name = lowerName.ToStdWstring();
    const std::wstring p(prefix);
    if (name.size() <= p.size() || name.compare(0, p.size(), p) != 0) return std::nullopt;
    unsigned long long n = 0;
    for (std::size_t i = p.size(); i < name.size(); ++i) {
        if (name[i] < L'0' || name[i] > L'9') return std::nullopt;
        // Clamping at every digit keeps n at or below 4294967295, so n * 10 + 9 cannot overflow 64
        // bits however long the digit string is.
        n = std::min<unsigned long long>(n * 10 + unsigned(name[i] - L'0'), std::numeric_limits<uint32_t>::max());
    }
    return n;
}

// Finds a constant by its first element, ignoring case. The first match wins and entries without
// elements are skipped.
const vorncom::Vyn::Constant* constantNamed(const vorncom::Vyn& vyn, const wchar_t* key) {
    const vorn::String wanted = lowered(vorn::String(key));
    for (const vorncom::Vyn::Constant& c : vyn.systemConstants())
        if (!c.empty() && lowered(c.front()) == wanted) return &c;
    return nullptr;
}

// The mere presence of linear_log selects type 1, but a LOG_TYPE constant that carries a value
// overrides it. With both linear_log and LOG_TYPE "normal" the result is 0. A LOG_TYPE without a
// second element changes nothing.
int readLogType(const vorncom::Vyn& vyn) {
    int type = constantNamed(vyn, L"linear_log") ? 1 : 0;
    const vorncom::Vyn::Constant* logType = constantNamed(vyn, L"LOG_TYPE");
    if (logType && logType->size() > 1) {
        const vorn::String value = lowered((*logType)[1]);
        if (value == "linear") type = 1;
        else if (value == "normal") type = 0;
        else if (value == "v0.06") type = 2;
        else if (value == "rx36_00v01") type = 3;
        else type = -1;
    }
    return type;
}

// A null object counts as zero bytes wide.
uint32_t byteSize(const ComType* object) { return object ? object->dataRef().size : 0; }

}  // namespace

InternalLoggingChannel::InternalLoggingChannel(int index, vorncom::Vyn* definition, vorncom::ICalibration* cal)
    : m_definition(definition), m_calibration(cal), m_index(index) {
    // Without a definition the vectors stay empty and slotCount is 0, so the other methods find no
    // slot or setting to work on.
    if (!m_definition) return;
    vorncom::Vyn& vyn = *m_definition;
    m_logType = readLogType(vyn);

    // An option named "log reset" is preferred over a channel of that name.
    m_reset = vyn.findOption(vorn::String(L"log reset"));
    if (!m_reset) m_reset = vyn.findChannelByName(vorn::String(L"log reset"));
    for (int i = 0; i < kSettingCount; ++i) {
        // An absent setting leaves null here to keep the table positions fixed, while the two
        // lists below take only options that exist and can therefore be dereferenced without a
        // check.
        m_settings[std::size_t(i)] = vyn.findOption(vorn::String("log") + kSettingSuffixes[std::size_t(i)]);
        if (Option* o = m_settings[std::size_t(i)]) {
            m_settingsList.push_back(o);
            m_allOptions.push_back(o);
        }
    }
    // Rate and wrap go in before the slot loop below because erasingObjects promises them first.
    for (int position : {kRatePosition, kWrapPosition})
        if (Option* o = m_settings[std::size_t(position)]) m_rateAndSlotList.push_back(o);

    // Code slots need a space before the number and rate slots have none: "log code 3" goes to
    // m_logCodes[2] and "lograte3" to m_logRates[2]. The setting "log rate" matches neither
    // prefix. A number of 0 is ignored, since slot names count from 1.
    for (int i = 0; i < vyn.options().count(); ++i) {
        Option* option = vyn.option(i);
        if (!option) continue;
        const vorn::String name = lowered(option->name());
        bool isCode = true;
        const wchar_t* prefix = L"log code ";
        std::optional<unsigned long long> n = slotNumber(name, prefix);
        if (!n || *n == 0) {
            isCode = false;
            prefix = L"lograte";
            n = slotNumber(name, prefix);
            if (!n || *n == 0) continue;
        }
        // The slot as the name gives it: the number is clamped once past 32 bits.
        if (*n > kMaxSlotNumber)
            throw InvalidInternalLoggingSetup(vorn::tr("Internal logging option '%1' names slot %2; slots go up to %3.")
                                                  .arg(option->name())
                                                  .arg(vorn::String(option->name().Mid(std::wcslen(prefix))))
                                                  .arg(kMaxSlotNumber));
        std::vector<Option*>& slots = isCode ? m_logCodes : m_logRates;
        const std::size_t offset = std::size_t(*n - 1);
        // Options may come in any order, so the vector grows to the highest number seen and the
        // skipped places stay null. If only "log code 5" exists, slotCount is 5 and slots 0 to 3
        // have no option.
        if (slots.size() <= offset) slots.resize(offset + 1, nullptr);
        // Two different names can give the same number, such as "log code 1" and "log code 01".
        if (Option* taken = slots[offset]) {
            const char* pattern = isCode ? "Internal logging channel %1, offset %2 already occupied by '%3' when adding '%4'."
                                         : "Internal logging rate %1, offset %2 already occupied by '%3' when adding '%4'.";
            throw InvalidInternalLoggingSetup(
                vorn::tr(pattern).arg(m_index).arg(static_cast<unsigned long>(offset)).arg(taken->name()).arg(option->name()));
        }
        // Both lists take the slots in the order of the definition's options, not by slot number.
        m_rateAndSlotList.push_back(option);
        m_allOptions.push_back(option);
        slots[offset] = option;
    }
}

InternalLoggingChannel::~InternalLoggingChannel() = default;

// Null means either an index out of range or a gap in the numbering, so callers have to check even
// for an index below slotCount.
Option* InternalLoggingChannel::logCode(int index) const {
    return index >= 0 && std::size_t(index) < m_logCodes.size() ? m_logCodes[std::size_t(index)] : nullptr;
}

Option* InternalLoggingChannel::logRate(int index) const {
    return index >= 0 && std::size_t(index) < m_logRates.size() ? m_logRates[std::size_t(index)] : nullptr;
}

Option* InternalLoggingChannel::setting(int position) const {
    return position >= 0 && position < kSettingCount ? m_settings[std::size_t(position)] : nullptr;
}

// Only type 1 follows the number of slots found. The other counts are fixed by type, and an
// unrecognised type (-1) is treated like type 0.
int InternalLoggingChannel::fastSlotCount() const {
    switch (m_logType) {
    case 1: return slotCount();
    case 2: return 6;
    case 3: return 24;
    default: return 7;
    }
}

int InternalLoggingChannel::mediumSlotCount() const { return m_logType == 2 ? 8 : 0; }

// A calibration given to the constructor takes precedence over the definition's own.
vorncom::ICalibration* InternalLoggingChannel::calibration() const {
    if (m_calibration) return m_calibration;
    return m_definition ? m_definition->calibration() : nullptr;
}

// The value passes through a double, which is exact for integers up to 2^53 and so for any 32-bit
// comm code. A missing object, a missing calibration and a negative value all give 0, the same as
// a stored 0.
uint64_t InternalLoggingChannel::rawOf(const ComType* object, vorncom::ICalibration* cal) {
    if (!object || !cal) return 0;
    const Var raw = object->getRaw(SiteIndex::empty(), nullptr, cal);
    const double value = raw.toDouble();
    return value > 0 ? uint64_t(value) : 0;
}

// Returns false without writing when the object or the calibration is missing.
bool InternalLoggingChannel::writeRaw(const ComType* object, uint64_t raw) const {
    vorncom::ICalibration* cal = calibration();
    return object && cal && object->setRaw(Var(raw), SiteIndex::empty(), 2, cal);
}

EcuComCode InternalLoggingChannel::code(int index) const {
    const Option* option = logCode(index);
    if (!option) return EcuComCode();
    // The option's byte width tells fromForm which packed form the raw value has, matching the
    // choice setSlotCode makes when writing.
    const uint32_t width = byteSize(option);
    return EcuComCode::fromForm(uint32_t(rawOf(option, calibration())), int(width));
}

const EcuComCode* InternalLoggingChannel::slot(int index) const {
    if (index < 0 || index >= slotCount()) return nullptr;
    // m_logCodes does not change size after construction, so only the first call allocates and
    // pointers handed out earlier stay valid. What they point to is rewritten by the next call for
    // the same index. A gap in the numbering yields an empty code, not null.
    m_codes.resize(m_logCodes.size());
    m_codes[std::size_t(index)] = code(index);
    return &m_codes[std::size_t(index)];
}

Parameter* InternalLoggingChannel::channelNamed(const vorn::String& name) const {
    // An empty name means no channel and is never looked up.
    if (!m_definition || name.empty()) return nullptr;
    return m_definition->findChannelByName(name);
}

vorncom::MetaObject* InternalLoggingChannel::loggedObject(int index) const {
    if (!logCode(index)) return nullptr;
    // A binding decides even when it is null: setSlotReference stores null to make a slot refer to
    // nothing although its code still matches a channel.
    if (const auto it = m_bound.find(index); it != m_bound.end()) return it->second;
    const EcuComCode c = code(index);
    if (c.sizeCode() == 0 || c.isLiteral() || !m_definition) return nullptr;
    for (int i = 0; i < m_definition->channels().count(); ++i) {
        Parameter* channel = m_definition->channel(i);
        if (!channel) continue;
        const vorncom::EcuDataRef ref = channel->dataRef();
        // Address and size must both match, so a code for 2 bytes does not resolve to a 1-byte
        // channel at the same address. If several channels match, the first in definition order is
        // taken.
        if (ref.address == c.address() && int(ref.size) == c.size()) return channel;
    }
    return nullptr;
}

// The size comes from the comm code, not from a bound object, so it can be non-zero for a slot
// whose loggedObject is null.
uint32_t InternalLoggingChannel::loggedSize(int index) const {
    const EcuComCode c = code(index);
    return c.sizeCode() == 0 ? 0 : uint32_t(c.size());
}

int InternalLoggingChannel::loggedCount() const {
    int used = 0;
    for (int i = 0; i < slotCount(); ++i) used += loggedObject(i) ? 1 : 0;
    return used;
}

uint32_t InternalLoggingChannel::itemSize(int index) const { return loggedSize(index); }

vorn::String InternalLoggingChannel::referencedName(int index) const {
    const vorncom::MetaObject* object = loggedObject(index);
    return object ? object->name() : vorn::String();
}

vorn::String InternalLoggingChannel::slotText(int index) const {
    const EcuComCode c = code(index);
    // An empty code shows as blank even if the slot has a binding.
    if (!logCode(index) || c.sizeCode() == 0) return vorn::String();
    const vorn::String name = referencedName(index);
    if (!name.empty()) return name;
    // A code that resolves to no channel is shown as address and size: address 0xFF1234 with 2
    // bytes reads "0x00FF1234:2".
    return vorn::String(wxString::Format("0x%08X:%d", unsigned(c.address()), c.size()));
}

vorn::String InternalLoggingChannel::slotToolTip(int index) const {
    const vorn::String name = referencedName(index);
    return name.empty() ? vorn::String() : vorn::String("Channel " + name);
}

bool InternalLoggingChannel::setSlotCode(int index, const EcuComCode& c) {
    const Option* option = logCode(index);
    if (!option) return false;
    bool ok = true;
    uint32_t form = 0;
    // The code has to be packed in the form that fits the option's width. If the conversion
    // reports failure through ok, nothing is written and the slot keeps its old code.
    switch (byteSize(option)) {
    case 2: form = c.toCc16(&ok); break;
    case 3: form = c.toCc24(&ok); break;
    default: form = c.toCc32(&ok); break;
    }
    return ok && writeRaw(option, form);
}

bool InternalLoggingChannel::setSlotReference(int index, const vorn::String& channel) {
    if (!logCode(index)) return false;
    if (channel.empty()) {
        // The entry is set to null rather than erased, because without an entry loggedObject would
        // resolve the comm code again.
        m_bound[index] = nullptr;
        return true;
    }
    Parameter* target = channelNamed(channel);
    // An unknown name leaves an earlier binding in place.
    if (!target) return false;
    target->invalidateCache();
    // Bindings live in this object and not in the calibration, so undoing a calibration edit does
    // not remove them.
    m_bound[index] = target;
    return true;
}

std::optional<LogChannelInfo> InternalLoggingChannel::findChannel(const vorn::String& name) const {
    const Parameter* channel = channelNamed(name);
    if (!channel) return std::nullopt;
    // The flag is always true because the lookup yields only Parameter objects.
    return LogChannelInfo{channel->name(), channel->dataRef(), true};
}

ComType* InternalLoggingChannel::slotObject(int index) const { return logCode(index); }
ComType* InternalLoggingChannel::rateObject(int index) const { return logRate(index); }

bool InternalLoggingChannel::hasRateSlots() const {
    return std::any_of(m_logRates.begin(), m_logRates.end(), [](const Option* o) { return o != nullptr; });
}

vorn::String InternalLoggingChannel::rateText(int index) const {
    const Option* rate = logRate(index);
    if (!rate) return vorn::String();
    vorn::String out;
    rate->rawToText(out, rate->getRaw(SiteIndex::empty(), nullptr, calibration()), SiteIndex::empty(), 0, calibration());
    return out;
}

bool InternalLoggingChannel::setRateText(int index, const vorn::String& text) {
    const Option* rate = logRate(index);
    vorncom::ICalibration* cal = calibration();
    if (!rate || !cal) return false;
    bool ok = false;
    const Var raw = rate->textToRaw(text, SiteIndex::empty(), &ok, cal);
    // The text is parsed completely before anything is written, so unreadable text leaves the
    // calibration unchanged.
    return ok && rate->setRaw(raw, SiteIndex::empty(), 2, cal);
}

// Returns the real value, so that sorting puts 9 before 10, which comparing the texts would not.
double InternalLoggingChannel::rateValue(int index) const {
    const Option* rate = logRate(index);
    if (!rate) return 0;
    Var real;
    rate->getReal(real, SiteIndex::empty(), nullptr, calibration());
    return real.toDouble();
}

uint64_t InternalLoggingChannel::rateRaw(int index) const { return rawOf(logRate(index), calibration()); }

bool InternalLoggingChannel::setRateRaw(int index, uint64_t raw) { return writeRaw(logRate(index), raw); }

bool InternalLoggingChannel::rateIsDefault(int index) const {
    const Option* rate = logRate(index);
    vorncom::ICalibration* cal = calibration();
    // A rate without default data is never reported as default, not even right after resetRate has
    // written 255 to it.
    if (!rate || !cal || rate->defaults().empty()) return false;
    const std::vector<uint8_t> wanted = rate->defaultOfElement(0);
    std::vector<uint8_t> held(wanted.size());
    const vorncom::EcuDataRef ref = rate->dataRef();
    // The size comparison has to come before peek: held is only as long as the default data, and
    // peek receives a bare pointer together with ref.
    if (wanted.empty() || wanted.size() != ref.size || !cal->peek(ref, held.data(), nullptr)) return false;
    return held == wanted;
}

void InternalLoggingChannel::resetRate(int index) {
    const Option* rate = logRate(index);
    vorncom::ICalibration* cal = calibration();
    if (!rate || !cal) return;
    if (rate->defaults().empty())
        writeRaw(rate, 255);
    else
        rate->writeDefaults(cal, 1, 2);
}

namespace {
// Texts of the object's enumeration. A negative index means it has none, and the empty result
// tells the caller that the value is typed freely.
std::vector<vorn::String> enumerationTexts(const vorncom::Vyn* vyn, const ComType* object) {
    std::vector<vorn::String> out;
    if (!vyn || !object || object->enumerationIndex() < 0) return out;
    if (const vorncom::Enumeration* e = vyn->enumeration(object->enumerationIndex())) e->texts(out);
    return out;
}
}  // namespace

std::vector<vorn::String> InternalLoggingChannel::rateChoices() const {
    // Slot 0 stands for all rate slots, so the list is empty when the definition has no
    // "lograte1", even if higher slots exist.
    return enumerationTexts(m_definition, logRate(0));
}

double InternalLoggingChannel::logRateValue() const {
    const Option* rate = setting(kRatePosition);
    if (!rate) return 0;
    Var real;
    rate->getReal(real, SiteIndex::empty(), nullptr, calibration());
    return real.toDouble();
}

bool InternalLoggingChannel::stepLogRate(int steps) {
    const Option* rate = setting(kRatePosition);
    vorncom::ICalibration* cal = calibration();
    if (!rate || !cal) return false;
    // The step starts from the raw value held now, so repeated calls add up.
    const Var next = rate->stepValue(rate->getRaw(SiteIndex::empty(), nullptr, cal), steps, cal);
    return rate->setRaw(next, SiteIndex::empty(), 2, cal);
}

uint64_t InternalLoggingChannel::loggingSize() const {
    // A negative buffer size becomes 0, the default, instead of wrapping to a huge unsigned
    // number.
    return m_definition ? uint64_t(std::max(0, m_definition->logBufferSize())) : 0;
}

namespace {
LogSetupObject setupObject(const ComType& object) {
    return {object.name(), object.dataRef(), object.mask()};
}
}  // namespace

// The order is that of kSettingSuffixes, with absent settings left out.
std::vector<LogSetupObject> InternalLoggingChannel::conditionObjects() const {
    std::vector<LogSetupObject> out;
    for (const Option* o : m_settingsList) out.push_back(setupObject(*o));
    return out;
}

std::vector<LogSetupObject> InternalLoggingChannel::erasingObjects() const {
    std::vector<LogSetupObject> out;
    for (const Option* o : m_rateAndSlotList) out.push_back(setupObject(*o));
    return out;
}

std::vector<LogSetupObject> InternalLoggingChannel::allObjects() const {
    std::vector<LogSetupObject> out;
    for (const Option* o : m_allOptions) out.push_back(setupObject(*o));
    return out;
}

std::optional<LogSetupObject> InternalLoggingChannel::resetObject() const {
    if (!m_reset) return std::nullopt;
    return setupObject(*m_reset);
}

vorncom::EcuRaw InternalLoggingChannel::resetValue() const {
    if (!m_reset) return vorncom::EcuRaw();
    const int size = int(m_reset->dataRef().size);
    // For a bit field with mask 0x04 in one byte the value is 0x04, which sets just that bit. An
    // object without a mask gets 1 in its full size.
    return m_reset->mask() ? vorncom::EcuRaw(m_reset->mask(), size) : vorncom::EcuRaw(1, size);
}

// Searches only the settings options, so the name of a code or rate slot gives null and objectText
// or setObjectText cannot reach it.
Option* InternalLoggingChannel::settingNamed(const vorn::String& name) const {
    const vorn::String wanted = lowered(name);
    for (Option* o : m_settingsList)
        if (lowered(o->name()) == wanted) return o;
    return nullptr;
}

vorn::String InternalLoggingChannel::objectText(const vorn::String& name) const {
    const Option* o = settingNamed(name);
    if (!o) return vorn::String();
    vorn::String out;
    o->rawToText(out, o->getRaw(SiteIndex::empty(), nullptr, calibration()), SiteIndex::empty(), 0, calibration());
    return out;
}

std::vector<vorn::String> InternalLoggingChannel::objectChoices(const vorn::String& name) const {
    return enumerationTexts(m_definition, settingNamed(name));
}

bool InternalLoggingChannel::setObjectText(const vorn::String& name, const vorn::String& text) {
    const Option* o = settingNamed(name);
    vorncom::ICalibration* cal = calibration();
    if (!o || !cal) return false;
    bool ok = false;
    const Var raw = o->textToRaw(text, SiteIndex::empty(), &ok, cal);
    // As with the rates, nothing is written unless the whole text was understood.
    return ok && o->setRaw(raw, SiteIndex::empty(), 2, cal);
}

bool InternalLoggingChannel::validate(bool fill) { return validate(m_definition, fill); }

// With four slots of which 1 and 3 are unresolved, fill gives them channels 0 and 1. The result is
// still false then, because it describes the state found; a second call reports whether the set-up
// is now valid.
bool InternalLoggingChannel::validate(vorncom::Vyn* definition, bool fill) {
    if (m_logType == 3 || slotCount() == 0) return true;
    bool valid = true;
    int next = 0;
    for (int i = 0; i < slotCount(); ++i) {
        if (loggedObject(i)) continue;
        valid = false;
        if (!fill) continue;
        // next advances for each unresolved slot, including a gap in the numbering, which has no
        // option to write to. Such a gap stays unresolved, so validation keeps returning false for
        // it.
        Parameter* channel = definition ? definition->channel(next++) : nullptr;
        if (!channel || !logCode(i)) continue;
        setSlotCode(i, EcuComCode::fromDataRef(channel->dataRef()));
        // Binding the channel also replaces a null entry, which would otherwise keep hiding the
        // code just written.
        m_bound[i] = channel;
    }
    return valid;
}

void InternalLoggingChannel::importSetup(const vorn::String& path, LogSetupChannelErrorList& errors) {
    loadInternalLoggingSetup(*this, path, errors);
}

void InternalLoggingChannel::exportSetup(const vorn::String& path) { saveInternalLoggingSetup(*this, path); }

std::vector<vorn::RCPtr<InternalLoggingChannel>> buildInternalLoggingChannels(vorncom::Vyn* definition) {
    std::vector<vorn::RCPtr<InternalLoggingChannel>> out;
    if (!definition) return out;
    // No calibration is passed, so values go to the definition's own. A slot conflict or too high
    // a slot number throws from here to the caller.
    vorn::RCPtr<InternalLoggingChannel> channel(new InternalLoggingChannel(0, definition));
    if (channel->slotCount() > 0) out.push_back(channel);
    return out;
}
