/*
 * Scales raw values to shown ones and back: a linear step or a function table, then the next user
 * scalar in the chain, then a conversion to the display units. resolveScaling works out the
 * figures, taking scalar and offset from options where these are set, and refreshScaling keeps
 * them in m_resolved for the methods that scale or describe the scaling. nextUserScalar picks the
 * next link, either from an option's current value or from a fixed index, and setNextUserScalar
 * refuses links that close a loop. Setters end with changed, which raises the definition's
 * revision.
 */
#include "ecu/definition/UserScalar.h"

#include "ecu/definition/Enumeration.h"
#include "ecu/definition/ICalibration.h"
#include "ecu/definition/NameIndex.h"
#include "ecu/definition/TypeDisplayName.h"
#include "ecu/definition/Visitor.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynObjectId.h"
#include "framework/services/units/Units.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace vorncom {

namespace {

const TypeDisplayNameRegistrar<UserScalar> userScalarDisplayName("User Scalar");

// A chain longer than this is taken as a loop.
constexpr int kMaxUserScalarChain = 256;

// Empty means that all three parts are empty; a quantity without a unit still counts as an id.
bool unitIdEmpty(const vorn::units::UnitID& id) {
    return id.unit.isEmpty() && id.quantity.isEmpty() && id.variant.isEmpty();
}

// The leading number of a text (0 when it has none), read the same way in
// every locale.
template <class T>
T leadingNumber(const vorn::String& text) {
    const std::string narrow = text.ToStdString();
    std::size_t i = narrow.find_first_not_of(" \t\r\n");
    if (i == std::string::npos) return T(0);
    // std::from_chars takes a minus sign but no plus sign, so the plus is stepped over.
    if (narrow[i] == '+') ++i;
    T value{};
    const auto result = std::from_chars(narrow.data() + i, narrow.data() + narrow.size(), value);
    // A number too large for T also gives 0. Text after the number is ignored: "+12 rpm" gives 12,
    // and "3.7" read as an integer gives 3.
    return result.ec == std::errc() ? value : T(0);
}

}  // namespace

RecursiveUserScalarException::RecursiveUserScalarException()
    : vorn::NonFatalException(vorn::String(L"Cannot set a circular user scalar reference")) {}

// Calls the base version of setEnabled, because this class's own also raises the definition's
// revision, which building an object should not do.
UserScalar::UserScalar(Vyn* definition) : VynItem(definition) {
    // A user scalar scales nothing until it is switched on.
    VynItem::setEnabled(false);
}

// Display units, units override, the resolved scaling and the dynamic target are not taken over,
// so the copy works out its own scaling on first use. The function table is shared with the other
// object, not duplicated.
UserScalar::UserScalar(const UserScalar& other)
    : VynItem(other),
      m_units(other.m_units),
      m_m(other.m_m),
      m_c(other.m_c),
      m_floatingPoint(other.m_floatingPoint),
      m_hasFunctionTable(other.m_hasFunctionTable),
      m_functionTable(other.m_functionTable),
      m_scalarOptionIndex(other.m_scalarOptionIndex),
      m_offsetOptionIndex(other.m_offsetOptionIndex),
      m_k1(other.m_k1),
      m_k2(other.m_k2),
      m_k3(other.m_k3),
      m_k4(other.m_k4),
      m_scalarMultiplies(other.m_scalarMultiplies),
      m_offsetMultiplies(other.m_offsetMultiplies),
      m_formatText(other.m_formatText),
      m_numberFormat(other.m_numberFormat),
      m_nextIndex(other.m_nextIndex),
      m_linear(other.m_linear),
      m_hidden(other.m_hidden),
      m_dynamicOptionIndex(other.m_dynamicOptionIndex) {}

UserScalar::~UserScalar() = default;

int UserScalar::accept(vorn::Visitor& visitor) {
    if (auto* target = dynamic_cast<vorn::VTarget<UserScalar>*>(&visitor)) return target->visit(*this);
    return VynItem::accept(visitor);
}

vorn::String UserScalar::text(int kind, ICalibration* cal) const {
    // Kind 0 is the name as shown under the calibration, kind 4 the stored name.
    if (kind == 0) return name(cal);
    if (kind == 4) return plainName();
    return VynItem::text(kind, cal);
}

namespace {
// At most n bytes of a narrow text, ending at its first NUL.
vorn::String narrowPrefix(const char* text, std::size_t n) {
    // Stopping at n as well as at NUL lets a full fixed-width field without a terminator be read;
    // null gives an empty text.
    if (!text) return vorn::String();
    std::size_t length = 0;
    while (length < n && text[length] != 0) ++length;
    return vorn::String(std::string(text, length).c_str());
}
}  // namespace

// Resets the object to a plain linear scaling: no options, no function table, no format, no next
// link. The name is cut to 19 bytes and the units to 5.
void UserScalar::initLinear(const char* name, const char* units, bool floatingPoint, bool hasFunctionTable, double m,
                            double c) {
    m_numberFormat.reset();
    setName(narrowPrefix(name, 19));
    m_units.unit = narrowPrefix(units, 5);
    VynItem::setEnabled(true);
    m_floatingPoint = floatingPoint;
    m_hasFunctionTable = hasFunctionTable;
    m_m = Var(m);
    m_c = Var(c);
    m_functionTable = nullptr;
    m_scalarOptionIndex = m_offsetOptionIndex = m_dynamicOptionIndex = -1;
    // Factor 1 and addend 0 leave an option's value unchanged if an option is attached later and
    // multiplies.
    m_k1 = Var(int32_t(1));
    m_k2 = Var(int32_t(0));
    m_k3 = Var(int32_t(1));
    m_k4 = Var(int32_t(0));
    m_scalarMultiplies = m_offsetMultiplies = false;
    m_linear = true;
    m_formatText.clear();
    invalidateCache();
    setNextUserScalar(-1);
    changed();
}

void UserScalar::assign(const UserScalar& other) {
    if (&other == this) return;
    // An object that already has a definition keeps it. This comes first because setNextUserScalar
    // below checks the chain only when there is a definition.
    if (!vyn() && other.vyn()) setVyn(other.vyn());
    setName(other.plainName());
    setAliases(other.aliases());
    setDescription(other.description());
    // Attributes and categories are added to those already here; this method does not remove the
    // earlier ones.
    for (const auto& [key, value] : other.attributes()) setAttribute(key, value);
    for (int category : other.categories()) addCategory(category);
    setNameSource(other.nameSourceIndex());
    identifier() = other.identifier();
    longIdentifier() = other.longIdentifier();
    displayIdentifier() = other.displayIdentifier();
    m_units = other.m_units;
    m_formatText = other.m_formatText;
    m_m = other.m_m;
    m_c = other.m_c;
    VynItem::setEnabled(other.isEnabled());
    m_floatingPoint = other.m_floatingPoint;
    m_hasFunctionTable = other.m_hasFunctionTable;
    m_functionTable = other.m_functionTable;
    m_scalarOptionIndex = other.m_scalarOptionIndex;
    m_offsetOptionIndex = other.m_offsetOptionIndex;
    m_dynamicOptionIndex = other.m_dynamicOptionIndex;
    m_k1 = other.m_k1;
    m_k2 = other.m_k2;
    m_k3 = other.m_k3;
    m_k4 = other.m_k4;
    m_scalarMultiplies = other.m_scalarMultiplies;
    m_offsetMultiplies = other.m_offsetMultiplies;
    m_linear = other.m_linear;
    m_hidden = other.m_hidden;
    m_numberFormat = other.m_numberFormat;
    invalidateCache();
    // The remembered key and target belong to the earlier dynamic option, so they must not answer
    // for the new one.
    m_dynamicKey = Var();
    m_dynamicTarget.reset();
    // Can throw when the other's next link leads back to this object. By then the other fields
    // have been copied, and the next index is put back to what it was.
    setNextUserScalar(other.m_nextIndex);
    changed();
}

void UserScalar::changed() {
    if (vyn()) vyn()->bumpRevision();
}

MetaObject* UserScalar::optionAt(int index) const {
    if (index < 0 || !vyn()) return nullptr;
    return vyn()->options().at(index);
}

Var UserScalar::optionValue(int index, double missing, int32_t noCalibration, ICalibration* cal) const {
    ICalibration* use = cal ? cal : calibration();
    // Without a calibration there is nothing to read the option from, so the caller's neutral
    // number stands in; an index without an option gives missing instead.
    if (!use) return Var(noCalibration);
    const MetaObject* option = optionAt(index);
    if (!option) return Var(missing);
    Var value;
    option->getReal(value, SiteIndex::empty(), nullptr, use);
    return value;
}

Var UserScalar::scalarOptionValue(ICalibration* cal) const { return optionValue(m_scalarOptionIndex, 1.0, 1, cal); }
Var UserScalar::offsetOptionValue(ICalibration* cal) const { return optionValue(m_offsetOptionIndex, 0.0, 0, cal); }

// A value passed in replaces the option's own, so a scaling can be worked out for a trial value
// without reading that option.
UserScalar::ResolvedScaling UserScalar::resolveScaling(ICalibration* cal, const Var* scalarValue,
                                                       const Var* offsetValue) const {
    ResolvedScaling r;
    auto combine = [](const Var& v, const Var& k, const Var& addend, bool multiplies) {
        // With value 4, factor 2 and addend 1, multiplying gives 4 * 2 + 1 = 9 and dividing gives
        // 2 / 4 + 1 = 1.5. A value of 0 in the dividing form acts as 1, giving 3.
        if (multiplies) return v * k + addend;
        if (v.payload() == 0) return k + addend;
        return k / v + addend;
    };
    if (m_scalarOptionIndex < 0) {
        r.scalar = m_m;
    } else {
        const Var vs = scalarValue ? *scalarValue : scalarOptionValue(cal);
        r.scalar = combine(vs, m_k1, m_k2, m_scalarMultiplies);
    }
    if (m_offsetOptionIndex < 0) {
        r.offset = m_c;
    } else {
        const Var vo = offsetValue ? *offsetValue : offsetOptionValue(cal);
        r.offset = combine(vo, m_k3, m_k4, m_offsetMultiplies);
    }
    // A scalar of 0 is replaced by 1, because applyInverse divides by it.
    if (r.scalar.payload() == 0) r.scalar = Var(int32_t(1));

    const vorn::units::UnitsModel* model = vyn() ? vyn()->unitsModel() : nullptr;
    if (!unitIdEmpty(m_displayUnits) && model) {
        vorn::units::UnitID source = m_unitsOverride;
        // The conversion starts from the units the value has at the end of the chain: the override
        // if set, else those of the next link, else this object's own.
        if (unitIdEmpty(source)) {
            const UserScalar* next = nextUserScalar(cal);
            source = next ? next->unit(cal) : m_units;
        }
        vorn::LinearTransform t;
        bool ok = model->convert(source, m_displayUnits, t);
        // A second try after the model has resolved the source id. If that fails too, the values
        // stay in their source units and unit does not report the display units.
        if (!ok && !unitIdEmpty(source)) {
            t = vorn::LinearTransform();
            if (model->resolveUnitId(source)) ok = model->convert(source, m_displayUnits, t);
        }
        if (ok) {
            r.hasUnitConversion = true;
            r.unitFactor = Var(t.factor);
            r.unitOffset = Var(t.offset);
        }
    }
    return r;
}

// Puts an empty scaling in the cache, so the next refreshScaling works it out again.
void UserScalar::invalidateCache() const { m_resolved = ResolvedScaling{false, Var(), Var()}; }

void UserScalar::refreshScaling(ICalibration* cal) const {
    // Comes before the test, so the test sees the cache as this call leaves it.
    syncCalibration(cal);
    if (!m_resolved.isValid()) m_resolved = resolveScaling(cal);
}

Var UserScalar::apply(const Var& x, const SiteIndex& site, ICalibration* cal) const {
    // A disabled user scalar passes the value through whole: the next link and the unit conversion
    // are skipped too.
    if (!isEnabled()) return x;
    refreshScaling(cal);
    // A copy, so a refresh during the calls below cannot change the figures halfway through.
    const ResolvedScaling r = m_resolved;
    // A function table takes the place of scalar and offset. With scalar 2 and offset 5, 10 gives
    // 25; a next link of 3 and 1 makes it 76; a unit factor 1.8 with offset 32 makes it 168.8.
    Var y = m_hasFunctionTable && m_functionTable ? m_functionTable->lookup(x) : x * r.scalar + r.offset;
    if (const UserScalar* next = nextUserScalar(cal)) y = next->apply(y, site, cal);
    if (!r.unitIsIdentity()) y = y * r.unitFactor + r.unitOffset;
    return y;
}

Var UserScalar::applyInverse(const Var& value, const SiteIndex& site, ICalibration* cal) const {
    if (!isEnabled()) return value;
    refreshScaling(cal);
    const ResolvedScaling r = m_resolved;
    Var y = value;
    // Undoes apply's steps in reverse order: 168.8 goes back to 76 through the units, to 25
    // through the next link, and to 10 here.
    if (!r.unitIsIdentity()) {
        // A factor of 0 cannot be divided by, so only the offset is taken off.
        if (r.unitFactor.payload() == 0)
            y = y - r.unitOffset;
        else
            y = y * (Var(1.0) / r.unitFactor) + (Var(0.0) - r.unitOffset) / r.unitFactor;
    }
    if (const UserScalar* next = nextUserScalar(cal)) y = next->applyInverse(y, site, cal);
    if (m_hasFunctionTable && m_functionTable) return m_functionTable->lookupInverse(y);
    return (y - r.offset) / r.scalar;
}

// A slope of exactly 0 counts as increasing.
bool UserScalar::isIncreasing(ICalibration* cal) const { return linearFunction(cal).first >= Var(int32_t(0)); }

// Folds the whole chain into one slope and intercept. It looks at neither the enabled switch nor
// the function table, so it describes the linear part alone.
std::pair<Var, Var> UserScalar::linearFunction(ICalibration* cal) const {
    refreshScaling(cal);
    const ResolvedScaling r = m_resolved;
    std::pair<Var, Var> f{r.scalar, r.offset};
    if (const UserScalar* next = nextUserScalar(cal)) {
        const auto [s2, o2] = next->linearFunction(cal);
        // The next link applies to this one's result: 2x + 5 followed by 3y + 1 becomes 6x + 16,
        // that is 3 * 2 and 3 * 5 + 1.
        f = {s2 * f.first, s2 * f.second + o2};
    }
    if (!r.unitIsIdentity()) f = {r.unitFactor * f.first, r.unitFactor * f.second + r.unitOffset};
    return f;
}

RationalFunction UserScalar::scalingFunction(ICalibration* cal) const {
    refreshScaling(cal);
    const ResolvedScaling r = m_resolved;
    RationalFunction f(r.scalar, r.offset);
    // The later step is the outer function and the earlier one its argument, in the same order as
    // apply; swapping them would give another scaling.
    if (const UserScalar* next = nextUserScalar(cal)) f = next->scalingFunction(cal).compose(f);
    if (!r.unitIsIdentity()) f = RationalFunction(r.unitFactor, r.unitOffset).compose(f);
    return f;
}

vorn::units::UnitID UserScalar::unit(ICalibration* cal) const {
    // Needed before m_resolved is read, since whether the display units are reported depends on a
    // conversion having been found.
    refreshScaling(cal);
    if (!unitIdEmpty(m_displayUnits) && m_resolved.hasUnitConversion) return m_displayUnits;
    if (!unitIdEmpty(m_unitsOverride)) return m_unitsOverride;
    if (const UserScalar* next = nextUserScalar(cal)) return next->unit(cal);
    return m_units;
}

bool UserScalar::isFloatingPoint(ICalibration* cal) const {
    // The last link of the chain decides, because its output is what is shown.
    if (const UserScalar* next = nextUserScalar(cal)) return next->isFloatingPoint(cal);
    return m_floatingPoint;
}

int UserScalar::decimalPlaces(ICalibration* cal) const {
    if (const UserScalar* next = nextUserScalar(cal)) {
        const int d = next->decimalPlaces(cal);
        // The link furthest along that has a format wins; this object's own is the fallback, and
        // -1 means none has one.
        if (d >= 0) return d;
    }
    return m_numberFormat ? m_numberFormat->decimals() : -1;
}

void UserScalar::formatValue(vorn::String& out, const Var& value) const {
    if (m_numberFormat)
        out = m_numberFormat->format(value);
    else
        out.clear();
}

// A text without a number counts as 0 and ok stays true.
Var UserScalar::textToRaw(const vorn::String& text, const SiteIndex& site, bool* ok, ICalibration* cal) const {
    if (ok) *ok = true;
    // With a next link the text is read as a double whatever this object's own flag says, since
    // the number typed is the end result of the chain.
    if (nextUserScalar(cal)) return applyInverse(Var(leadingNumber<double>(text)), site, cal);
    if (!isEnabled()) return Var(leadingNumber<double>(text));
    if (m_floatingPoint) return applyInverse(Var(leadingNumber<double>(text)), site, cal);
    // An integer user scalar reads whole digits only, so "12.7" is taken as 12.
    return applyInverse(Var(leadingNumber<int32_t>(text)), site, cal);
}

// Slots 1 to 4 are the next link and the scalar, offset and dynamic options, null when not set; 0
// and below go to the base, and anything above 4 throws.
MetaObject* UserScalar::dependency(int index, ICalibration* cal) const {
    switch (index) {
        case 1:
            return nextUserScalar(cal);
        case 2:
            return optionAt(m_scalarOptionIndex);
        case 3:
            return optionAt(m_offsetOptionIndex);
        case 4:
            return optionAt(m_dynamicOptionIndex);
        default:
            if (index <= 0) return VynItem::dependency(index, cal);
            throw std::out_of_range("UserScalar::getDependency");
    }
}

UserScalar* UserScalar::nextUserScalar(ICalibration* cal) const {
    Vyn* definition = vyn();
    if (!definition) return nullptr;
    ICalibration* use = cal ? cal : calibration();
    // The dynamic link needs a calibration, because the option's current value chooses the target.
    if (m_dynamicOptionIndex >= 0 && use) {
        const MetaObject* option = optionAt(m_dynamicOptionIndex);
        const Enumeration* e = option ? option->enumeration(use) : nullptr;
        if (option && e) {
            const Var key = option->getRaw(SiteIndex::empty(), nullptr, use);
            MetaObject* cached = m_dynamicTarget.get();
            // While the option's raw value is the same, the remembered target is returned without
            // another search by name.
            if (cached && key == m_dynamicKey && m_dynamicKey.isDefined()) return cached->asUserScalar();
            const int entry = e->indexOf(key);
            // The enumeration's text for the value is the name of the user scalar to use: if value
            // 2 reads "Boost", the user scalar "Boost" is the next link.
            VynItem* found = entry >= 0 ? definition->findObject(kObjUserScalar, e->textAt(entry), NameMatch{})
                                        : nullptr;
            m_dynamicKey = key;
            m_dynamicTarget = found;
            if (found && found->asUserScalar()) return found->asUserScalar();
        }
    }
    // The fixed link serves when there is no dynamic option or calibration, or when the option's
    // value leads to no user scalar.
    return definition->userScalar(m_nextIndex);
}

// Walks the chain from the new link before accepting it. If A leads to B and B is now given A, the
// walk goes from A to B, meets this object, restores the old index and throws. Without a
// definition the index is stored unchecked.
void UserScalar::setNextUserScalar(int index) {
    const int old = m_nextIndex;
    m_nextIndex = index;
    if (index >= 0 && vyn()) {
        const UserScalar* s = vyn()->userScalar(index);
        for (int steps = 0; s; ++steps) {
            // Reaching this object closes a loop; the step limit ends the walk in a loop that does
            // not contain it.
            if (s == this || steps >= kMaxUserScalarChain) {
                m_nextIndex = old;
                throw RecursiveUserScalarException();
            }
            s = s->nextUserScalar(nullptr);
        }
    }
    changed();
}

// Finds the option values that make the scaling pass through two points, (in1, out1) and (in2,
// out2). Only options that are set are solved for, and the inputs must differ because the slope
// divides by their distance.
UserScalar::OptionSolution UserScalar::solveOptionValues(double in1, double in2, double out1, double out2,
                                                         ICalibration* cal) {
    OptionSolution s;
    if (!isOptionUserScalar()) {
        s.errorText = vorn::String(L"Not an option user scalar");
        return s;
    }
    const Var one(1.0), zero(0.0);
    // The trial values 1 and 0 keep the scalar and offset options from being read; only the unit
    // part of the result is used.
    const ResolvedScaling base = resolveScaling(cal, &one, &zero);
    if (!base.unitIsIdentity()) {
        const double f = base.unitFactor.toDouble(), o = base.unitOffset.toDouble();
        if (f != 0.0) {
            out1 = (out1 - o) / f;
            out2 = (out2 - o) / f;
        }
    }
    // The outputs are taken back through the units and then the next link, as in applyInverse,
    // which leaves what this object's own linear step must produce.
    if (const UserScalar* next = nextUserScalar(cal)) {
        out1 = next->applyInverse(Var(out1), SiteIndex::empty(), cal).toDouble();
        out2 = next->applyInverse(Var(out2), SiteIndex::empty(), cal).toDouble();
    }
    // Inputs 0 and 10 with outputs 5 and 25 give slope 2 and intercept 5.
    const double a = (out2 - out1) / (in2 - in1);
    const double b = out1 - in1 * a;
    if (m_scalarOptionIndex >= 0) {
        // Turns resolveScaling's formula round to get the option's value. For slope 2 with factor
        // 1 and addend 0, a multiplying option must be 2 and a dividing one 1 / 2 = 0.5.
        const double k1 = m_k1.toDouble(), k2 = m_k2.toDouble();
        if (m_scalarMultiplies)
            s.scalarValue = (a - k2) / k1;
        else if (a - k2 == 0.0)
            s.errorText = vorn::String(L"Scalar divisor: divide by zero");
        else
            s.scalarValue = k1 / (a - k2);
    }
    if (m_offsetOptionIndex >= 0) {
        const double k3 = m_k3.toDouble(), k4 = m_k4.toDouble();
        if (m_offsetMultiplies)
            s.offsetValue = (b - k4) / k3;
        else if (b - k4 == 0.0) {
            // An error from the scalar is kept, so the text names the first problem found.
            if (s.errorText.isEmpty()) s.errorText = vorn::String(L"Offset divisor: divide by zero");
            s.offsetValue = 0.0;
        } else
            s.offsetValue = k3 / (b - k4);
    }
    s.ok = s.errorText.isEmpty();
    return s;
}

void UserScalar::setEnabled(bool enabled) {
    VynItem::setEnabled(enabled);
    changed();
}

void UserScalar::setUnits(const vorn::units::UnitID& units) {
    m_units = units;
    changed();
}
void UserScalar::setM(const Var& m) {
    m_m = m;
    changed();
}
void UserScalar::setC(const Var& c) {
    m_c = c;
    changed();
}
void UserScalar::setFloatingPoint(bool on) {
    m_floatingPoint = on;
    changed();
}
void UserScalar::setFunctionTable(FunctionTable* table) {
    m_functionTable = table;
    // The flag follows the pointer, and apply uses the table only when both are set; null goes
    // back to scalar and offset.
    m_hasFunctionTable = table != nullptr;
    changed();
}
void UserScalar::setDynamicOptionIndex(int index) {
    m_dynamicOptionIndex = index;
    // Another option may happen to hold the same raw value, and the old key would then return the
    // old option's target.
    m_dynamicKey = Var();
    m_dynamicTarget = nullptr;
    changed();
}
void UserScalar::setScalarOptionFactor(const Var& v) {
    m_k1 = v;
    changed();
}
void UserScalar::setScalarOptionAddend(const Var& v) {
    m_k2 = v;
    changed();
}
void UserScalar::setOffsetOptionFactor(const Var& v) {
    m_k3 = v;
    changed();
}
void UserScalar::setOffsetOptionAddend(const Var& v) {
    m_k4 = v;
    changed();
}
void UserScalar::setScalarOptionMultiplies(bool on) {
    m_scalarMultiplies = on;
    changed();
}
void UserScalar::setOffsetOptionMultiplies(bool on) {
    m_offsetMultiplies = on;
    changed();
}
void UserScalar::setFormatText(const vorn::String& text) {
    m_formatText = text;
    // An empty text removes the format; formatValue then gives an empty text.
    if (text.isEmpty())
        m_numberFormat.reset();
    else
        m_numberFormat.emplace(text);
    changed();
}

void UserScalar::setDisplayUnits(const vorn::units::UnitID& units) {
    // Unchanged units return early, which keeps the resolved scaling and leaves the revision
    // alone.
    if (units == m_displayUnits) return;
    m_displayUnits = units;
    invalidateCache();
    changed();
}

void UserScalar::setUnitsOverride(const vorn::units::UnitID& units) {
    if (units == m_unitsOverride) return;
    m_unitsOverride = units;
    // The override is the source of the unit conversion, so a resolved scaling made with the old
    // one no longer holds.
    invalidateCache();
    changed();
}

void UserScalar::renumberOption(int oldIndex, int newIndex) {
    replaceNameSource(oldIndex, newIndex);
    // One option may fill several of these roles, so each index is tested on its own.
    if (m_scalarOptionIndex == oldIndex) m_scalarOptionIndex = newIndex;
    if (m_offsetOptionIndex == oldIndex) m_offsetOptionIndex = newIndex;
    if (m_dynamicOptionIndex == oldIndex) m_dynamicOptionIndex = newIndex;
}

void UserScalar::renumberUserScalar(int oldIndex, int newIndex) {
    // Writes the index directly: setNextUserScalar would walk a chain in which other links may
    // still carry old numbers, and could throw.
    if (m_nextIndex == oldIndex) m_nextIndex = newIndex;
}

}  // namespace vorncom
