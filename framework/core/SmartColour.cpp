/*
 * Implements colours that are either fixed or follow a source, and keeps the followers' cached
 * values current. A change starts at a source, which calls colourChanged on its observers; a
 * SmartColour or tint recomputes its value and passes the call on when the value differs, so
 * changes travel along chains. A source being destroyed calls sourceReplaced, and followers move
 * to the replacement or keep their last value. Links are plain pointers, so subscriptions must be
 * balanced: a tint counts them and deletes itself at zero. The text functions write and read fixed
 * colours as numbers and look up other texts in the colour groups.
 */
#include "framework/core/SmartColour.h"

#include "framework/core/Archive.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <cwchar>

namespace vorn {

// ---- the fixed sources -----------------------------------------------------------

ColourSourceStatic::~ColourSourceStatic() { notifySourceReplaced(nullptr); }

void ColourSourceStatic::reference(String& out) const { namedGroup().qualifiedName(const_cast<ColourSourceStatic*>(this), out); }

// The notice has to come from the derived destructor, because the base one tells nobody. With a
// null replacement, a SmartColour that follows this entry becomes fixed at its last value.
ColourSourceSystem::~ColourSourceSystem() { notifySourceReplaced(nullptr); }

void ColourSourceSystem::colour(ColourRgba& out) const {
    // Alpha 0 means no override, which is the initial state, so a fully transparent override
    // cannot be expressed: setting one brings the platform's colour back.
    out = m_override.alpha != 0 ? m_override : platformSystemColour(m_index);
}

void ColourSourceSystem::reference(String& out) const {
    out = String(L"System/") + String(m_name);
}

InvalidColourSource::~InvalidColourSource() { notifySourceReplaced(nullptr); }

// Unset colours are recognised by comparing pointers with this one instance, so there must not be
// a second.
IColourSource* invalidColourSource() {
    static InvalidColourSource source;
    return &source;
}

// ---- SmartColour ------------------------------------------------------------------

namespace {

// Valid ids run from 0 to kCount - 1; others must not reach entry().
IColourSource* systemEntryOrInvalid(int id) {
    if (id < 0 || id >= ColourGroupSystem::kCount) return invalidColourSource();
    return systemGroup().entry(id);
}

}  // namespace

SmartColour::SmartColour() : SmartColour(invalidColourSource()) {}

SmartColour::SmartColour(int id) : SmartColour(systemEntryOrInvalid(id)) {}

// The check comes before subscribing, so a throw leaves no subscription behind. Source and default
// are the same here and share one subscription, a rule the other methods keep: one subscription
// for each distinct non-null source among the two.
SmartColour::SmartColour(IColourSource* source) {
    if (!source) source = invalidColourSource();
    if (source->dependsOn(this))
        throw CircularReferenceError(tr("SmartColour: Circular reference detected."));
    m_source = m_defaultSource = source;
    subscribe(source);
    readSource();
    m_defaultValue = m_value;
}

SmartColour::SmartColour(const ColourRgba& colour) : m_value(colour), m_defaultValue(colour) {}

// Starts unset, so a text that does not read needs no further work. For a number, setColour clears
// only the current source; makeDefault then drops the invalid source as default, leaving both
// pointers null.
SmartColour::SmartColour(const String& text) : SmartColour() {
    ColourRgba value;
    if (parseNumericColour(text, value)) {
        setColour(value);
        makeDefault();
        return;
    }
    // A colour made from a reference returns to it on reset, as one made
    // from its source does.
    if (parseSmartColour(text, *this)) makeDefault();
}

SmartColour::SmartColour(const char* text) : SmartColour(String(text ? text : "")) {}

// The copy subscribes for itself, once if source and default coincide. The current value is read
// afresh from the source, while the default value stays the other's snapshot.
SmartColour::SmartColour(const SmartColour& other)
    : SmartColourBase(other),
      IColourObserver(),
      m_value(other.m_value),
      m_source(other.m_source),
      m_defaultValue(other.m_defaultValue),
      m_defaultSource(other.m_defaultSource) {
    subscribe(m_source);
    if (m_defaultSource != m_source) subscribe(m_defaultSource);
    if (m_source) readSource();
}

// Followers must be moved before this colour unsubscribes. If the source is a tint with this
// colour as its only subscriber, a follower first raises its count from 1 to 2 and the removal
// below brings it back to 1; in the other order the tint would delete itself before the follower
// reached it.
SmartColour::~SmartColour() {
    // Whatever followed this colour follows its source directly from now on.
    notifySourceReplaced(m_source);
    if (m_defaultSource != m_source) unsubscribe(m_defaultSource);
    unsubscribe(m_source);
}

SmartColour& SmartColour::operator=(const SmartColour& other) {
    if (this != &other) assign(other);
    return *this;
}

// For a fixed other, setSource(nullptr) only detaches and the value arrives through updateValue.
// Throws when other's source depends on this colour, for instance when other follows it directly.
void SmartColour::assign(const SmartColour& other) {
    setSource(other.m_source);
    updateValue(other.m_value);
}

// Skips the colour itself, which can occur as its own default because setDefaultSource makes no
// circularity check.
void SmartColour::subscribe(IColourSource* source) {
    if (source && source != this) source->addObserver(this);
}

void SmartColour::unsubscribe(IColourSource* source) {
    if (source && source != this) source->removeObserver(this);
}

// Staying silent on an equal value keeps a change from running further along a chain than it has
// effect.
void SmartColour::updateValue(const ColourRgba& value) {
    if (value == m_value) return;
    m_value = value;
    notifyColourChanged();
}

// Needs a non-null source and tells nobody; callers that must notify go through updateValue or
// call notifyColourChanged themselves.
void SmartColour::readSource() {
    ColourRgba value = kOpaqueBlack;
    m_source->colour(value);
    m_value = value;
}

void SmartColour::setSource(IColourSource* source) {
    if (source == m_source) return;
    if (source && source->dependsOn(this))
        throw CircularReferenceError(tr("SmartColour: Circular reference detected."));
    // A source that is also the default keeps its subscription, since the default still needs it.
    // For the same reason a new source equal to the default is not subscribed again below.
    if (m_source && m_source != m_defaultSource) unsubscribe(m_source);
    m_source = source;
    // With null the colour becomes fixed at the value it last had, so nobody needs to be told.
    if (!source) return;
    if (source != m_defaultSource) subscribe(source);
    ColourRgba value = kOpaqueBlack;
    source->colour(value);
    updateValue(value);
}

void SmartColour::setDefaultSource(IColourSource* source) {
    // When the default is also the current source, its subscription belongs to the current source
    // too and must stay.
    if (m_defaultSource && m_defaultSource != m_source) {
        if (m_defaultSource == source) return;
        unsubscribe(m_defaultSource);
    }
    m_defaultSource = source;
    if (!source) return;
    if (source != m_source) subscribe(source);
    ColourRgba value = kOpaqueBlack;
    source->colour(value);
    m_defaultValue = value;
}

// The default source keeps its subscription even when it was the current source, so that reset can
// return to it.
void SmartColour::setColour(const ColourRgba& value) {
    if (m_source) {
        if (m_source != m_defaultSource) unsubscribe(m_source);
        m_source = nullptr;
    }
    updateValue(value);
}

// Needs no new subscription: the current source already has one, which from now on serves both
// roles.
ColourRgba SmartColour::makeDefault() {
    if (m_defaultSource && m_defaultSource != m_source) unsubscribe(m_defaultSource);
    m_defaultSource = m_source;
    m_defaultValue = m_value;
    return m_defaultValue;
}

void SmartColour::reset() {
    // A colour already following its default returns here without telling its observers.
    if (m_source && m_source == m_defaultSource) return;
    // The two sources differ at this point, so dropping the current one cannot end the default's
    // subscription.
    if (m_source) unsubscribe(m_source);
    // The invalid source is not followed again: the colour becomes fixed at the default value
    // instead.
    m_source = m_defaultSource == invalidColourSource() ? nullptr : m_defaultSource;
    if (m_source)
        readSource();
    else
        m_value = m_defaultValue;
    // Told even when nothing changed: editors show the reset.
    notifyColourChanged();
}

bool SmartColour::isDefault() const {
    if (!m_source && !m_defaultSource) return m_value == m_defaultValue;
    return m_source == m_defaultSource;
}

// If setSource throws, makeDefault is not reached and the old default stays.
void SmartColour::setSourceAsDefault(IColourSource* source) {
    setSource(source);
    makeDefault();
}

// Going through the preference entry means that a later change of that entry reaches this colour
// as well. Null fixes the colour at its current value and makes that the default.
void SmartColour::adoptSource(IColourSource* source) {
    ColourSourcePreference* preference = source ? preferencesGroup().findFollowing(source) : nullptr;
    setSource(preference ? static_cast<IColourSource*>(preference) : source);
    makeDefault();
}

// Following colours are compared by source pointer and not by value, so a fixed red differs from a
// colour that follows a red entry.
bool SmartColour::operator==(const SmartColour& other) const {
    if (m_source) return other.m_source == m_source;
    return !other.m_source && m_value == other.m_value;
}

// True for a fixed colour too, whose source is null.
bool SmartColour::isSet() const { return m_source != invalidColourSource(); }

String SmartColour::text() const {
    String out;
    reference(out);
    return out;
}

void SmartColour::name(String& out) const {
    if (m_source)
        m_source->name(out);
    else
        out = colourHexText(m_value);
}

void SmartColour::reference(String& out) const {
    if (m_source)
        m_source->reference(out);
    else
        out = colourHexText(m_value);
}

// The recursion ends only because chains have no loop, which setSource ensures by asking this
// before it links.
bool SmartColour::dependsOn(const IColourSource* other) const {
    return other == this || (m_source && m_source->dependsOn(other));
}

void SmartColour::colourChanged(IColourSource* source) {
    // The default value is a snapshot: changes of a default that is not
    // current are not followed.
    if (source != m_source || !m_source) return;
    // Reads into a local and not through readSource, which would overwrite m_value and leave
    // updateValue no difference to report.
    ColourRgba value = kOpaqueBlack;
    m_source->colour(value);
    updateValue(value);
}

// The order handles a source that is also the default. setSource first moves m_source and leaves
// the old subscription in place; setDefaultSource then sees that the two differ, removes the old
// subscription, and adds none for the replacement because m_source already has it.
void SmartColour::sourceReplaced(IColourSource* old, IColourSource* replacement) {
    if (old == m_source) {
        try {
            setSource(replacement);
        } catch (const CircularReferenceError&) {
            // Cannot happen for a consistent chain; keep the value.
            setSource(nullptr);
        }
    }
    if (old == m_defaultSource) setDefaultSource(replacement);
}

bool SmartColour::serialize(Archive& archive) {
    if (!archive.isStructured()) {
        String text = this->text();
        Archive::transferValue(archive, text);
        // When saving, the text is not read back. When loading, the result tells whether it could
        // be read.
        return !archive.isLoading() || readText(text);
    }
    if (!archive.isLoading()) {
        String text = this->text();
        ArchiveElement element(archive, L"value");
        if (element) Archive::transferValue(archive, text);
        return true;
    }
    String text;
    bool found = false;
    {
        ArchiveElement element(archive, L"value");
        if (element) {
            Archive::transferValue(archive, text);
            found = true;
        }
    }
    // The element's block has ended by now, so the attribute is looked up on the enclosing
    // element. If neither is found, readText is not called and the colour stays as it was.
    if (!found) found = archiveStringAttribute(archive, L"value", text);
    return found && readText(text);
}

bool SmartColour::readText(const String& text) {
    // An unset colour writes the empty text.
    if (text.isEmpty()) {
        setSource(invalidColourSource());
        return true;
    }
    return parseSmartColour(text, *this);
}

// ---- tint ------------------------------------------------------------------------------

ColourSourceTint::ColourSourceTint(double fraction, IColourSource* a, IColourSource* b)
    : m_a(a), m_b(b), m_fraction(float(fraction)) {
    // Equal inputs share one subscription, as removeObserver drops all of an observer's
    // subscriptions but lowers a tint's count by only one.
    if (m_a) m_a->addObserver(this);
    if (m_b && m_b != m_a) m_b->addObserver(this);
    m_value = compute();
}

ColourSourceTint::~ColourSourceTint() {
    notifySourceReplaced(nullptr);
    if (m_a) m_a->removeObserver(this);
    if (m_b && m_b != m_a) m_b->removeObserver(this);
}

void ColourSourceTint::addObserver(IColourObserver* observer) {
    SmartColourBase::addObserver(observer);
    ++m_references;
}

// Each addObserver must be matched by one removeObserver. The last one deletes the object, so a
// caller must not touch the tint afterwards.
void ColourSourceTint::removeObserver(IColourObserver* observer) {
    SmartColourBase::removeObserver(observer);
    if (--m_references <= 0) delete this;
}

// A missing input counts as opaque black.
ColourRgba ColourSourceTint::compute() const {
    ColourRgba a = kOpaqueBlack, b = kOpaqueBlack;
    if (m_a) m_a->colour(a);
    if (m_b) m_b->colour(b);
    return blendColour(a, b, m_fraction);
}

void ColourSourceTint::reference(String& out) const {
    String a, b;
    if (m_a) m_a->reference(a);
    if (m_b) m_b->reference(b);
    out = String(L"tint(%0, %1, %2)").arg(a).arg(b).arg(double(m_fraction), 'f', 2);
}

bool ColourSourceTint::dependsOn(const IColourSource* other) const {
    return other == this || (m_a && m_a->dependsOn(other)) || (m_b && m_b->dependsOn(other));
}

void ColourSourceTint::colourChanged(IColourSource* source) {
    if (source != m_a && source != m_b) return;
    const ColourRgba value = compute();
    if (value == m_value) return;
    m_value = value;
    notifyColourChanged();
}

// If both inputs are old, the first block keeps the subscription and subscribes to the
// replacement; the second removes the old one and, finding the replacement already in m_a, adds no
// second.
void ColourSourceTint::sourceReplaced(IColourSource* old, IColourSource* replacement) {
    if (old == m_a) {
        if (old != m_b) old->removeObserver(this);
        m_a = replacement;
        if (m_a && m_a != m_b) m_a->addObserver(this);
    }
    if (old == m_b) {
        if (old != m_a) old->removeObserver(this);
        m_b = replacement;
        if (m_b && m_b != m_a) m_b->addObserver(this);
    }
}

// ---- custom sources -------------------------------------------------------------------

ColourSourceCustomBase::ColourSourceCustomBase(IColourSource* source, const String& name)
    : m_colour(source), m_name(name) {
    // Observes the embedded colour and not the source itself, so the entry hears of a change only
    // after the embedded colour has taken the new value.
    m_colour.addObserver(this);
}

ColourSourceCustomBase::~ColourSourceCustomBase() {
    // Leaving first keeps the embedded colour, destroyed after this body, from calling back into
    // an entry that is already partly gone.
    m_colour.removeObserver(this);
    notifySourceReplaced(nullptr);
}

bool ColourSourceCustomBase::dependsOn(const IColourSource* other) const {
    return other == this || m_colour.dependsOn(other);
}

void ColourSourceCustomBase::colourChanged(IColourSource*) { notifyColourChanged(); }

void ColourSourcePreference::reference(String& out) const { out = String(L"Preferences/") + entryName(); }

// ---- subscriptions ----------------------------------------------------------------------

void ColourSubscriptions::add(IColourSource* source) {
    if (!source) return;
    source->addObserver(m_observer);
    m_sources.push_back(source);
}

void ColourSubscriptions::clear() {
    // The list is emptied before the first removal, so a nested call to clear finds nothing to
    // remove twice. A tint recorded twice has count 2 and needs both removals to reach 0.
    std::vector<IColourSource*> sources;
    sources.swap(m_sources);
    for (IColourSource* source : sources) source->removeObserver(m_observer);
}

// ---- text forms ---------------------------------------------------------------------------

String colourHexText(const ColourRgba& value) {
    // The longest text is nine characters and the terminator. Alpha 128 with red 255, green 128,
    // blue 0 gives "#80FF8000".
    wchar_t buffer[16];
    if (value.alpha == 255)
        std::swprintf(buffer, 16, L"#%02X%02X%02X", value.red, value.green, value.blue);
    else
        std::swprintf(buffer, 16, L"#%02X%02X%02X%02X", value.alpha, value.red, value.green, value.blue);
    return String(buffer);
}

namespace {

int hexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// Optional sign and decimal digits, nothing else.
bool readDecimal(const String& text, long long& out) {
    const std::wstring s = toStdWString(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == L'-' || s[i] == L'+')) negative = s[i++] == L'-';
    // Rejects the empty text and a lone sign.
    if (i == s.size()) return false;
    long long value = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < L'0' || s[i] > L'9') return false;
        // Checked before multiplying, so the largest result is 10,000,000,000,009, far below the
        // limit of long long.
        if (value > 1'000'000'000'000LL) return false;
        value = value * 10 + (s[i] - L'0');
    }
    out = negative ? -value : value;
    return true;
}

}  // namespace

bool parseHexColour(const String& text, ColourRgba& out) {
    const std::wstring s = toStdWString(text);
    if (s.empty() || s[0] != L'#') return false;
    unsigned char bytes[4] = {0, 0, 0, 0};
    int pairs = 0;
    // Ends at the first incomplete or non-hexadecimal pair; the number of pairs read then decides.
    // "#FF80" yields two and fails, leaving out untouched.
    for (std::size_t i = 1; pairs < 4 && i + 1 < s.size(); i += 2) {
        const int high = hexDigit(s[i]);
        const int low = hexDigit(s[i + 1]);
        if (high < 0 || low < 0) break;
        bytes[pairs++] = static_cast<unsigned char>(high * 16 + low);
    }
    if (pairs == 3) {
        out = ColourRgba{bytes[0], bytes[1], bytes[2], 255};
        return true;
    }
    // "#80FF8000" reads alpha first: alpha 80, red FF, green 80, blue 00. "#FF800040" starts with
    // FF and does not end with it, so it reads alpha last: red FF, green 80, blue 00, alpha 40.
    if (pairs == 4) {
        // Eight digits are written only for a colour that is not opaque, so
        // FF first and not last cannot be alpha first: it is the older
        // alpha-last text. Every other text reads alpha first.
        if (bytes[0] == 0xFF && bytes[3] != 0xFF)
            out = ColourRgba{bytes[0], bytes[1], bytes[2], bytes[3]};
        else
            out = ColourRgba{bytes[1], bytes[2], bytes[3], bytes[0]};
        return true;
    }
    return false;
}

bool parseNumericColour(const String& text, ColourRgba& out) {
    if (text.StartsWith(L"#")) return parseHexColour(text, out);
    if (text.Find(L',') == wxNOT_FOUND) return false;
    StringList pieces;
    String::split(pieces, text, L',', false);
    if (pieces.size() < 3) return false;
    // Three numbers leave alpha at 255; pieces after the fourth are not looked at.
    unsigned char channels[4] = {0, 0, 0, 255};
    std::size_t i = 0;
    for (auto piece = pieces.begin(); piece != pieces.end() && i < 4; ++piece, ++i) {
        long long value = 0;
        if (!readDecimal(piece->trimmed(), value)) return false;
        // Out-of-range numbers wrap instead of failing: 300 becomes 44 and -1 becomes 255. The
        // cast to unsigned makes this well defined for negative values.
        channels[i] = static_cast<unsigned char>(static_cast<unsigned long long>(value) & 0xFF);
    }
    out = ColourRgba{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

namespace {

IColourSource* findReference(const String& text) {
    StringList pieces;
    String::split(pieces, text, L'/', false);
    if (pieces.empty()) return nullptr;
    // With exactly one group and one entry name, only that group is searched; an unknown group
    // fails at once. Any other text is tried whole in every group, and the first group that has it
    // wins.
    if (pieces.size() == 2) {
        const int g = findGroup(pieces.front());
        if (g < 0) return nullptr;
        return group(g)->findEntry(pieces.back());
    }
    for (int g = 0; g < groupCount(); ++g)
        if (IColourSource* entry = group(g)->findEntry(text)) return entry;
    return nullptr;
}

}  // namespace

bool parseSmartColour(const String& text, SmartColour& colour) {
    // A text with a leading "#" or a comma is tried only as a number; if that fails it is not
    // looked up as a reference.
    if (text.StartsWith(L"#") || text.Find(L',') != wxNOT_FOUND) {
        ColourRgba value;
        if (parseNumericColour(text, value)) {
            colour.setColour(value);
            return true;
        }
    } else if (IColourSource* source = findReference(text)) {
        colour.setSource(source);
        return true;
    }
    colour.setSource(invalidColourSource());
    return false;
}

SmartColour smartColourFromText(const String& text) {
    SmartColour colour;
    parseSmartColour(text, colour);
    return colour;
}

// ---- helpers ---------------------------------------------------------------------------------

ColourRgba blendColour(const ColourRgba& a, const ColourRgba& b, double t) {
    // Channels are subtracted as doubles, so a falling channel works too: from 200 to 100 at 0.25
    // gives 175. From 0 to 255 at 0.5 gives 127.
    auto mix = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(int((double(y) - double(x)) * t + double(x))); };
    return ColourRgba{mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue), mix(a.alpha, b.alpha)};
}

// An id outside the System table mixes in opaque black, the colour of the invalid source.
SmartColour tintColour(int idA, double t, int idB) {
    return tintColour(systemEntryOrInvalid(idA), t, systemEntryOrInvalid(idB));
}

// The new tint has count 0 until the returned colour subscribes; from then on its followers alone
// keep it alive, and nobody else may delete it.
SmartColour tintColour(IColourSource* a, double t, IColourSource* b) {
    return SmartColour(new ColourSourceTint(t, a, b));
}

IColourSource* namedSourceForColour(const ColourRgba& value) {
    const int index = namedGroup().indexOfColour(value);
    return index >= 0 ? namedGroup().entry(index) : invalidColourSource();
}

SmartColour preferenceColour(const String& name) {
    IColourSource* entry = preferencesGroup().findEntry(name);
    return entry ? SmartColour(entry) : SmartColour();
}

}  // namespace vorn
