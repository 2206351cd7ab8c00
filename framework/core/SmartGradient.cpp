/*
 * Implements a gradient that either holds its own value or follows a source, and the named groups
 * in which sources are looked up. A change runs from a source to its observers: a following
 * gradient copies the new value, then notifies its own observers. A null m_source means an own
 * value, while one shared invalid source stands for a reference that leads nowhere. When m_source
 * and m_defaultSource are equal they share one subscription, and the methods that move either
 * pointer keep to that. Archives store a reference as group/name text, which parseSmartGradient()
 * resolves through the registry.
 */
#include "framework/core/SmartGradient.h"

#include "framework/core/Archive.h"
#include "framework/core/Translator.h"

#include <initializer_list>

namespace vorn {

// ---- invalid source --------------------------------------------------------------

InvalidGradientSource::~InvalidGradientSource() { notifySourceReplaced(nullptr); }

const Gradient& InvalidGradientSource::gradient() const {
    static const Gradient empty;
    return empty;
}

// There is a single shared object, so comparing pointers is enough to recognise the invalid
// source. Being a function-local static, it is built on first use, whatever the order in which
// other static objects start.
IGradientSource* invalidGradientSource() {
    static InvalidGradientSource source;
    return &source;
}

// ---- SmartGradient ------------------------------------------------------------------

SmartGradient::SmartGradient() : SmartGradient(invalidGradientSource()) {}

// Null is replaced by the invalid source, so a gradient built here starts out following something.
// Both pointers are equal, hence the single subscribe().
SmartGradient::SmartGradient(IGradientSource* source) {
    if (!source) source = invalidGradientSource();
    m_source = m_defaultSource = source;
    subscribe(source);
    m_value = source->gradient();
    m_defaultValue = m_value;
}

SmartGradient::SmartGradient(const Gradient& gradient) : m_value(gradient), m_defaultValue(gradient) {}

SmartGradient::SmartGradient(const SmartGradient& other)
    : SmartGradientBase(other),
      IGradientObserver(),
      m_value(other.m_value),
      m_source(other.m_source),
      m_defaultValue(other.m_defaultValue),
      m_defaultSource(other.m_defaultSource) {
    // Subscriptions belong to the object and are not copied with the pointers, so the copy
    // registers itself, once if both sources are the same.
    subscribe(m_source);
    if (m_defaultSource != m_source) subscribe(m_defaultSource);
    if (m_source) m_value = m_source->gradient();
}

SmartGradient::~SmartGradient() {
    // Followers are handed this gradient's own source before it lets go. If A follows B and B
    // follows C, destroying B leaves A following C. Without a source they receive null and keep
    // the last value as their own.
    notifySourceReplaced(m_source);
    if (m_defaultSource != m_source) unsubscribe(m_defaultSource);
    unsubscribe(m_source);
}

SmartGradient& SmartGradient::operator=(const SmartGradient& other) {
    if (this != &other) assign(other);
    return *this;
}

// The default source and default value stay as they are, unlike in the copy constructor. With a
// null source setSource() leaves the value alone, so updateValue() has to bring it over. A
// circular source throws in the first step, before anything has changed.
void SmartGradient::assign(const SmartGradient& other) {
    setSource(other.m_source);
    updateValue(other.m_value);
}

void SmartGradient::subscribe(IGradientSource* source) {
    if (source && source != this) source->addObserver(this);
}

void SmartGradient::unsubscribe(IGradientSource* source) {
    if (source && source != this) source->removeObserver(this);
}

// Observers are told only if the value differs, which also stops a repeated notification from
// running on down a chain of followers.
void SmartGradient::updateValue(const Gradient& value) {
    if (value == m_value) {
        // Equal, but perhaps not the same data: keep what was given.
        m_value = value;
        return;
    }
    m_value = value;
    notifyGradientChanged();
}

void SmartGradient::setSource(IGradientSource* source) {
    if (source == m_source) return;
    // Tested before any change, so a throw leaves the gradient untouched. If A follows B, then
    // B.setSource(A) finds that A depends on B and is refused; otherwise each would keep updating
    // from the other.
    if (source && source->dependsOn(this))
        throw CircularReferenceError(tr("SmartGradient: Circular reference detected."));
    // The old subscription is given up only if the default source does not share it, and below a
    // new one is taken only if the default source does not already have it.
    if (m_source && m_source != m_defaultSource) unsubscribe(m_source);
    m_source = source;
    // The value last taken from the old source stays and becomes the gradient's own.
    if (!source) return;
    if (source != m_defaultSource) subscribe(source);
    updateValue(source->gradient());
}

void SmartGradient::setDefaultSource(IGradientSource* source) {
    // While both pointers are equal, the subscription must stay because m_source still needs it.
    // The current value is not touched here; a new default shows only once reset() is called.
    if (m_defaultSource && m_defaultSource != m_source) {
        if (m_defaultSource == source) return;
        unsubscribe(m_defaultSource);
    }
    m_defaultSource = source;
    // With null, m_defaultValue keeps the last default, and reset() can still return to it.
    if (!source) return;
    if (source != m_source) subscribe(source);
    m_defaultValue = source->gradient();
}

void SmartGradient::setGradient(const Gradient& gradient) {
    if (m_source) {
        // A source that is also the default stays subscribed, ready for reset().
        if (m_source != m_defaultSource) unsubscribe(m_source);
        m_source = nullptr;
    }
    updateValue(gradient);
}

const Gradient& SmartGradient::makeDefault() {
    // Afterwards both pointers are equal and share the subscription of m_source, so a separate one
    // for the old default has to go.
    if (m_defaultSource && m_defaultSource != m_source) unsubscribe(m_defaultSource);
    m_defaultSource = m_source;
    m_defaultValue = m_value;
    return m_defaultValue;
}

void SmartGradient::reset() {
    // The null test matters: with no sources at all the pointers are equal too, yet an own value
    // still has to go back to m_defaultValue.
    if (m_source && m_source == m_defaultSource) return;
    if (m_source) unsubscribe(m_source);
    // The default source is subscribed already, so none is added here. An invalid default source
    // is not followed; the value then comes from m_defaultValue.
    m_source = m_defaultSource == invalidGradientSource() ? nullptr : m_defaultSource;
    updateValue(m_source ? m_source->gradient() : m_defaultValue);
}

bool SmartGradient::isDefault() const {
    // Values are compared only when there is no source on either side. Otherwise the pointers
    // decide, so an own value is not default while a default source is set, even if both look the
    // same.
    if (!m_source && !m_defaultSource) return m_value == m_defaultValue;
    return m_source == m_defaultSource;
}

// Two gradients that follow different sources are unequal even if their values match, and a
// following gradient never equals one with its own value.
bool SmartGradient::operator==(const SmartGradient& other) const {
    if (m_source) return other.m_source == m_source;
    return !other.m_source && m_value == other.m_value;
}

// An own value has a null source and so counts as set.
bool SmartGradient::isSet() const { return m_source != invalidGradientSource(); }

String SmartGradient::text() const {
    String out;
    reference(out);
    return out;
}

void SmartGradient::name(String& out) const {
    if (m_source)
        m_source->name(out);
    else
        out = tr("{Gradient}");
}

void SmartGradient::reference(String& out) const {
    if (m_source)
        m_source->reference(out);
    else
        out.clear();
}

// Walks along the m_source links until it meets the other source or the chain ends. The default
// source is not part of the walk.
bool SmartGradient::dependsOn(const IGradientSource* other) const {
    return other == this || (m_source && m_source->dependsOn(other));
}

void SmartGradient::gradientChanged(IGradientSource* source) {
    // Changes of a default source that is not being followed are ignored, because reset() asks
    // that source for its gradient afresh.
    if (!m_source || source != m_source) return;
    updateValue(m_source->gradient());
}

void SmartGradient::sourceReplaced(IGradientSource* old, IGradientSource* replacement) {
    if (old == m_source) {
        // setSource() throws before changing anything, so on a circular replacement the gradient
        // can still fall back to null and keep its value.
        try {
            setSource(replacement);
        } catch (const CircularReferenceError&) {
            setSource(nullptr);
        }
    }
    // Runs after m_source has moved. If both pointers were the old source, setSource() left the
    // shared subscription in place, and this call gives it up.
    if (old == m_defaultSource) setDefaultSource(replacement);
}

void SmartGradient::serialize(Archive& archive) {
    if (!archive.isLoading()) {
        String text = this->text();
        if (!archive.isStructured()) {
            // A plain archive has no element names to test, so the text is written even when
            // empty. On loading, an empty text means that the gradient's own form follows.
            Archive::transferValue(archive, text);
            if (text.isEmpty()) m_value.serialize(archive);
            return;
        }
        if (!text.isEmpty()) {
            ArchiveElement element(archive, L"value");
            if (element) Archive::transferValue(archive, text);
            return;
        }
        m_value.serialize(archive);
        return;
    }
    String text;
    bool hasOwnForm = true;
    if (!archive.isStructured()) {
        Archive::transferValue(archive, text);
    } else {
        ArchiveElement element(archive, L"value");
        if (element) Archive::transferValue(archive, text);
        // Tells a stored own value from nothing stored at all; in the latter case the gradient is
        // left as it was.
        hasOwnForm = archive.hasChild(L"node") || archive.hasChild(L"invalid") || archive.hasAttribute(L"value");
    }
    if (!text.isEmpty()) {
        // An unknown reference is not reported: the gradient ends up following the invalid source.
        // A circular one throws through to the caller.
        parseSmartGradient(text, *this);
        return;
    }
    if (!hasOwnForm) return;
    // Read into a local first, so that a failed read keeps the present value and source.
    Gradient read;
    if (read.serialize(archive)) setGradient(read);
}

// ---- custom sources -------------------------------------------------------------------

GradientSourceCustomBase::GradientSourceCustomBase(const Gradient& gradient, const String& name)
    : m_gradient(gradient), m_name(name) {
    // The entry watches its inner gradient and passes each change on as its own through
    // gradientChanged().
    m_gradient.addObserver(this);
}

GradientSourceCustomBase::GradientSourceCustomBase(IGradientSource* source, const String& name)
    : m_gradient(source), m_name(name) {
    m_gradient.addObserver(this);
}

GradientSourceCustomBase::~GradientSourceCustomBase() {
    // The member m_gradient is destroyed after this body and announces a replacement as it goes,
    // so the entry must have left its observers by then.
    m_gradient.removeObserver(this);
    notifySourceReplaced(nullptr);
}

bool GradientSourceCustomBase::dependsOn(const IGradientSource* other) const {
    return other == this || m_gradient.dependsOn(other);
}

void GradientSourceCustomBase::gradientChanged(IGradientSource*) { notifyGradientChanged(); }

void GradientSourcePreference::reference(String& out) const { out = String(L"Preferences/") + entryName(); }

// Gives the form that parseSmartGradient() reads back, such as Predefined/Sunset. Without a group
// the text starts with the slash.
void GradientSourceCustom::reference(String& out) const {
    out = (m_group ? m_group->name() : String()) + String(L"/") + entryName();
}

// ---- groups ------------------------------------------------------------------------------

void GradientGroup::qualifiedName(IGradientSource* entry, String& out) const {
    String name;
    if (entry) entry->name(name);
    out = m_name + String(L"/") + name;
}

// Compares resolved values, and the first match wins, so entries that look alike share the lowest
// index.
int GradientGroup::indexOfGradient(const Gradient& gradient) const {
    for (int i = 0; i < count(); ++i)
        if (entry(i)->gradient() == gradient) return i;
    return -1;
}

// Case is ignored and the first match wins. As add() does not check names, a later entry with the
// same name can be reached by index but not by name.
int GradientGroup::indexOfName(const String& name) const {
    String entryName;
    for (int i = 0; i < count(); ++i) {
        entry(i)->name(entryName);
        if (entryName.CmpNoCase(name) == 0) return i;
    }
    return -1;
}

IGradientSource* GradientGroup::findEntry(const String& name) const {
    const int index = indexOfName(name);
    return index < 0 ? nullptr : entry(index);
}

// Entries go one at a time from the end, so an entry built on an earlier one is gone before its
// source.
GradientGroupCustomBase::~GradientGroupCustomBase() {
    while (!m_entries.empty()) m_entries.pop_back();
}

// The group owns the entry from here on.
void GradientGroupCustomBase::add(GradientSourceCustomBase* entry) {
    if (!entry) throw InternalException(String("Null pointer in 'push_back()'"));
    m_entries.emplace_back(entry);
}

// Erasing destroys the entry, whose followers then receive null and keep their last value. The
// pointer must not be used after a true result.
bool GradientGroupCustomBase::remove(GradientSourceCustomBase* entry) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->get() != entry) continue;
        m_entries.erase(it);
        return true;
    }
    return false;
}

namespace {

struct GradientRegistry {
    std::vector<std::unique_ptr<GradientGroupCustom>> groups;
    ~GradientRegistry() {
        while (!groups.empty()) groups.pop_back();
    }
};

GradientRegistry& registry() {
    static GradientRegistry instance;
    return instance;
}

}  // namespace

GradientGroupPreferences& preferencesGradientGroup() {
    static GradientGroupPreferences group;
    return group;
}

// The preferences group is not in the registry but counts as index 0, which shifts registered
// groups by one: groups[0] is gradientGroup(1).
int gradientGroupCount() { return 1 + int(registry().groups.size()); }

GradientGroup* gradientGroup(int index) {
    if (index == 0) return &preferencesGradientGroup();
    if (index < 0 || index >= gradientGroupCount()) return nullptr;
    return registry().groups[std::size_t(index - 1)].get();
}

int findGradientGroup(const String& name) {
    for (int i = 0; i < gradientGroupCount(); ++i)
        if (gradientGroup(i)->name().CmpNoCase(name) == 0) return i;
    return -1;
}

int addGradientGroup(const String& name) {
    // Names are unique regardless of case, and the preferences group's name is taken as well.
    if (findGradientGroup(name) >= 0) return -1;
    registry().groups.push_back(std::make_unique<GradientGroupCustom>(name));
    // This is the position among the registered groups, not an index for gradientGroup(): the
    // first group added returns 0 and is found at index 1.
    return int(registry().groups.size()) - 1;
}

// Only the first two pieces count. Predefined/Sunset looks up the group, then the entry within it.
// Text that leads nowhere replaces what the gradient had with the invalid source and returns
// false.
bool parseSmartGradient(const String& text, SmartGradient& gradient) {
    StringList pieces;
    String::split(pieces, text, L'/', false);
    IGradientSource* entry = nullptr;
    if (pieces.size() >= 2) {
        auto piece = pieces.begin();
        const int g = findGradientGroup(*piece);
        if (g >= 0) entry = gradientGroup(g)->findEntry(*++piece);
    }
    gradient.setSource(entry ? entry : invalidGradientSource());
    return entry != nullptr;
}

// ---- definitions -------------------------------------------------------------------------

void defineGradient(const GradientDefinition& definition, GradientGroupCustom* group) {
    const std::size_t n = definition.stops.size();
    Gradient gradient;
    if (n > 0) {
        const GradientDefinitionStop& first = definition.stops.front();
        const GradientDefinitionStop& last = definition.stops.back();
        // A single stop is both first and last, which gives the same colour at both ends.
        gradient.setTwoColours(first.bias, first.colour, last.colour);
        // Must come before addStop(): index 1 is the end stop only while there are just two.
        gradient.setStopBias(1, last.bias);
        for (std::size_t i = 1; i + 1 < n; ++i) {
            const GradientDefinitionStop& stop = definition.stops[i];
            // Inner stops are spaced evenly whatever their bias. With five stops, i runs from 1 to
            // 3 and gives 0.25, 0.5 and 0.75; with two, the loop does nothing.
            gradient.addStop(double(i) / double(n - 1), stop.colour, stop.bias);
        }
    }
    gradient.setInvalidColour(definition.invalidColour);
    // Tested before the entry is allocated, since nothing would own it if there were no group.
    if (!group) throw InternalException(String("Null pointer in 'push_back()'"));
    group->add(new GradientSourceCustom(gradient, definition.name, group));
}

void definePreferenceGradient(SmartGradient& gradient, const wchar_t* name) {
    // The entry is given the gradient's address, not its value. A null name becomes an empty one.
    preferencesGradientGroup().add(new GradientSourcePreference(&gradient, String(name ? name : L"")));
}

namespace {

struct PredefinedStop {
    const wchar_t* colour;  // a colour text, or "id n" for the System entry n
    double bias;
};

struct Predefined {
    const wchar_t* name;
    std::initializer_list<PredefinedStop> stops;
    const wchar_t* invalid;
};

SmartColour predefinedColour(const wchar_t* text) {
    const String s(text);
    if (s.StartsWith(L"id ")) {
        long id = 0;
        // Skips the three characters of the prefix, so "id 15" yields 15.
        s.Mid(3).ToLong(&id);
        return SmartColour(int(id));
    }
    return SmartColour(s);
}

}  // namespace

void definePredefinedGradients() {
    const int added = addGradientGroup(String(L"Predefined"));
    // The group exists already, so a repeated call adds nothing.
    if (added < 0) return;
    // The added position needs one more to become a group index. The cast holds because every
    // index above 0 refers to a GradientGroupCustom in the registry.
    auto* group = static_cast<GradientGroupCustom*>(gradientGroup(added + 1));
    // Row order becomes entry order in the group. A row with one stop gives a uniform gradient,
    // and a null last field keeps the invalid colour that GradientDefinition starts with.
    static const Predefined kTable[] = {
        {L"Black", {{L"Black", 0.5}}, nullptr},
        {L"White", {{L"White", 0.5}}, nullptr},
        {L"CharcoalDark", {{L"CharcoalDark", 0.5}}, nullptr},
        {L"CharcoalBlend", {{L"Charcoal", 0.6}, {L"CharcoalDark", 0.5}}, nullptr},
        {L"WhiteToCharcoal", {{L"White", 0.5}, {L"Charcoal", 0.5}}, nullptr},
        {L"YellowToRed", {{L"Yellow", 0.2}, {L"Red", 0.5}}, nullptr},
        {L"RedYellowGreen", {{L"Red", 0.5}, {L"Yellow", 0.5}, {L"Lime", 0.5}}, nullptr},
        {L"GreenOrangeRed", {{L"Green", 0.5}, {L"Orange", 0.5}, {L"Red", 0.5}}, nullptr},
        {L"BlackWhite", {{L"Black", 0.5}, {L"White", 0.5}}, nullptr},
        {L"FadedBlue", {{L"DarkBlue", 0.5}, {L"LightBlue", 0.5}}, nullptr},
        {L"WhiteToRed", {{L"White", 0.5}, {L"Red", 0.5}}, nullptr},
        {L"WhiteToDarkSeaGreen", {{L"White", 0.5}, {L"DarkSeaGreen", 0.5}}, nullptr},
        {L"HueShift", {{L"Blue", 0.5}, {L"Cyan", 0.5}, {L"Lime", 0.5}, {L"Yellow", 0.5}, {L"Red", 0.5}}, nullptr},
        {L"LightHueShift",
         {{L"DodgerBlue", 0.5}, {L"LightSkyBlue", 0.5}, {L"LightGreen", 0.5}, {L"Khaki", 0.5}, {L"Tomato", 0.5}},
         nullptr},
        {L"BlueWhiteRed", {{L"Blue", 0.5}, {L"White", 0.5}, {L"Red", 0.5}}, nullptr},
        {L"Temperature", {{L"Blue", 0.5}, {L"Cyan", 0.5}, {L"Red", 0.5}, {L"Orange", 0.5}, {L"Yellow", 0.5}}, nullptr},
        {L"TemperatureDark",
         {{L"Black", 0.5}, {L"Cyan", 0.5}, {L"Red", 0.5}, {L"Orange", 0.5}, {L"Yellow", 0.5}},
         nullptr},
        {L"TemperatureLight", {{L"Cyan", 0.5}, {L"Red", 0.5}, {L"Orange", 0.5}, {L"Yellow", 0.5}}, nullptr},
        {L"BlueGreenOrange", {{L"Blue", 0.5}, {L"Green", 0.5}, {L"Orange", 0.5}}, nullptr},
        {L"DefaultActiveCaption", {{L"GoldenYellow", 0.5}, {L"GoldenYellow", 0.5}}, nullptr},
        {L"DefaultInactiveCaption", {{L"id 15", 0.5}, {L"id 15", 0.5}}, nullptr},
        {L"OSActiveCaption", {{L"id 2", 0.8}, {L"id 27", 0.5}}, nullptr},
        {L"OSInactiveCaption", {{L"id 3", 0.8}, {L"id 28", 0.5}}, nullptr},
        {L"WindowActiveCaption", {{L"id 2", 0.8}, {L"id 5", 0.5}}, nullptr},
        {L"WindowInactiveCaption", {{L"id 3", 0.8}, {L"id 5", 0.5}}, nullptr},
        {L"ButtonFace", {{L"id 15", 0.5}}, nullptr},
        {L"AppWorkspace", {{L"id 12", 0.5}}, nullptr},
        {L"ControlLight", {{L"id 22", 0.5}}, nullptr},
        {L"Margin", {{L"id 15", 0.6}, {L"id 15", 0.5}}, nullptr},
        {L"Sunset",
         {{L"#364B9A", 0.5},
          {L"#4A7BB7", 0.5},
          {L"#6EA6CD", 0.5},
          {L"#98CAE1", 0.5},
          {L"#C2E4EF", 0.5},
          {L"#EAECCC", 0.5},
          {L"#FEDA8B", 0.5},
          {L"#FDB366", 0.5},
          {L"#F67E4B", 0.5},
          {L"#DD3D2D", 0.5},
          {L"#A50026", 0.5}},
         L"#FFFFFF"},
        {L"BuRd",
         {{L"#2166AC", 0.5},
          {L"#4393C3", 0.5},
          {L"#92C5DE", 0.5},
          {L"#D1E5F0", 0.5},
          {L"#F7F7F7", 0.5},
          {L"#FDDBC7", 0.5},
          {L"#F4A582", 0.5},
          {L"#D6604D", 0.5},
          {L"#B2182B", 0.5}},
         L"#FFEE99"},
        {L"PRGn",
         {{L"#762A83", 0.5},
          {L"#9970AB", 0.5},
          {L"#C2A5CF", 0.5},
          {L"#E7D4E8", 0.5},
          {L"#F7F7F7", 0.5},
          {L"#D9F0D3", 0.5},
          {L"#ACD39E", 0.5},
          {L"#5AAE61", 0.5},
          {L"#1B7837", 0.5}},
         L"#FFEE99"},
        {L"YlOrBr",
         {{L"#FFFFE5", 0.5},
          {L"#FFF7BC", 0.5},
          {L"#FEE391", 0.5},
          {L"#FEC44F", 0.5},
          {L"#FB9A29", 0.5},
          {L"#EC7014", 0.5},
          {L"#CC4C02", 0.5},
          {L"#993404", 0.5},
          {L"#662506", 0.5}},
         L"#888888"},
        {L"Iridescent",
         {{L"#FEFBE9", 0.5}, {L"#FCF7D5", 0.5}, {L"#F5F3C1", 0.5}, {L"#EAF0B5", 0.5}, {L"#DDECBF", 0.5},
          {L"#D0E7CA", 0.5}, {L"#CDE3D2", 0.5}, {L"#B5DDD8", 0.5}, {L"#A8D8DC", 0.5}, {L"#98D2E1", 0.5},
          {L"#8DCBE4", 0.5}, {L"#81C4E7", 0.5}, {L"#7BBCE7", 0.5}, {L"#7EB2E4", 0.5}, {L"#88A5DD", 0.5},
          {L"#9398D2", 0.5}, {L"#9B8AC4", 0.5}, {L"#9D7DB2", 0.5}, {L"#9A709E", 0.5}, {L"#903388", 0.5},
          {L"#805779", 0.5}, {L"#684957", 0.5}, {L"#46353A", 0.5}},
         L"#999999"},
        {L"Incandescent",
         {{L"#CEFFFF", 0.5},
          {L"#C6F7D6", 0.5},
          {L"#A2F49B", 0.5},
          {L"#BBE453", 0.5},
          {L"#D5CE04", 0.5},
          {L"#E7B503", 0.5},
          {L"#F19903", 0.5},
          {L"#F6790B", 0.5},
          {L"#F94902", 0.5},
          {L"#E40515", 0.5},
          {L"#A80003", 0.5}},
         L"#999999"},
    };
    for (const Predefined& p : kTable) {
        GradientDefinition definition;
        definition.name = String(p.name);
        for (const PredefinedStop& stop : p.stops) definition.stops.emplace_back(predefinedColour(stop.colour), stop.bias);
        if (p.invalid) definition.invalidColour = predefinedColour(p.invalid);
        defineGradient(definition, group);
    }
}

}  // namespace vorn
