/*
 * Builds, repairs, reads and writes the XML tree that holds a log's notes. The tables below give
 * the fixed structure; build() lays it over whatever tree m_dom holds, creating what is missing
 * and keeping stored values. Reading puts a new tree in m_dom, moves a stored notes element into
 * it, runs build() and then tidies stray text. The setters go through setValue(), which finds an
 * element by path and fills its value attribute, so they depend on build() having made that
 * element.
 */
#include "app/base/intlog/LogNotesDocument.h"

#include "framework/core/Dom.h"
#include "framework/core/String.h"
#include "framework/core/XmlReader.h"
#include "framework/core/XmlWriter.h"
#include "framework/services/system/DateTime.h"

#include <vector>

namespace qvcore {

namespace {

// The element name is the key under which stored notes are found again, while the display name is
// rewritten on each build(). A label can therefore change freely, but a changed element name
// leaves the old element and its value beside a new empty one.
struct Item {
    const wchar_t* element;
    const wchar_t* name;
};

struct Quantity {
    const wchar_t* element;
    const wchar_t* quantity;
    const wchar_t* unit;
};

// build() picks the groups out by position, 0 for dates up to 6 for user, so a change of order
// here has to be made there too.
const Item kGroups[] = {
    {L"dates", L"Dates"},     {L"details", L"Details"},         {L"weather", L"Weather"}, {L"logger", L"Logger"},
    {L"log", L"Log"},         {L"application", L"Application"}, {L"user", L"User"},
};

const Item kLoggerItems[] = {
    {L"type", L"Type"},     {L"name", L"Name"},       {L"serial", L"Serial"},
    {L"version", L"Version"}, {L"life_timer", L"Life Timer"}, {L"odometer_km", L"Odometer [km]"},
    {L"boot_version", L"Boot Version"},
};
const Item kLogItems[] = {{L"run_time", L"Run Time"}, {L"total_samples", L"Total Samples"}};
const Item kDateItems[] = {{L"logged", L"Logged"}, {L"created", L"Downloaded"}, {L"modified", L"Modified"}};
const Item kApplicationItems[] = {{L"name", L"Name"}, {L"version", L"Version"}};
const Item kDetailItems[] = {
    {L"team", L"Team"},     {L"driver", L"Driver"},       {L"car", L"Car"},       {L"track", L"Track"},
    {L"country", L"Country"}, {L"season", L"Season"},     {L"session", L"Session"}, {L"outing", L"Outing"},
    {L"tyre_type", L"Tire Type"}, {L"engine", L"Engine"}, {L"lap", L"Lap"},       {L"type", L"Type"},
    {L"other", L"Other"},
};
const Item kWeatherItems[] = {
    {L"conditions", L"Conditions"},
    {L"air_temp", L"Air Temperature"},
    {L"track_temp", L"Track Temperature"},
    {L"baro", L"Barometric Pressure"},
    {L"humidity", L"Relative Humidity"},
    {L"wind_speed", L"Wind Speed"},
    {L"wind_direction", L"Wind Direction"},
    {L"altitude", L"Altitude"},
    {L"other", L"Other"},
};
// Each element named here must also stand in kWeatherItems, because build() looks it up and uses
// the result without a null check.
const Quantity kQuantities[] = {
    {L"air_temp", L"temperature", L"C"}, {L"track_temp", L"temperature", L"C"}, {L"baro", L"pressure", L"kPa"},
    {L"humidity", L"fraction", L"%"},    {L"wind_speed", L"speed", L"km/h"},    {L"wind_direction", L"angle", L"deg"},
    {L"altitude", L"distance", L"m"},
};

const vorn::String kName(L"name");
const vorn::String kValue(L"value");

vorn::DomElement* addNamedElement(vorn::DomNode* parent, const wchar_t* path, const wchar_t* displayName) {
    vorn::DomElement* element = vorn::findOrCreateElement(parent, vorn::String(path));
    // Set even on an element that was already there, so older notes take on the current label.
    if (element) element->setAttribute(kName, vorn::String(displayName));
    return element;
}

void addItems(vorn::DomElement* group, const Item* begin, const Item* end) {
    for (const Item* item = begin; item != end; ++item) addNamedElement(group, item->element, item->name);
}

template <std::size_t N>
void addItems(vorn::DomElement* group, const Item (&items)[N]) {
    addItems(group, items, items + N);
}

void setIfAbsent(vorn::DomElement* element, const wchar_t* name, const wchar_t* value) {
    vorn::String key(name);
    // An attribute that is present but empty counts as present and is kept.
    if (!element->hasAttribute(key)) element->setAttribute(key, vorn::String(value));
}

// Notes keep their values in attributes; text between elements is no part
// of them, and the indented writing would grow it on every save. Such text
// is trimmed, joined and kept; comments, which are never written, go, so
// that what they separated reads back the same.
void tidyMixedText(vorn::DomComposite* top) {
    // An explicit stack takes the place of recursion, so deeply nested notes do not use up the
    // call stack.
    std::vector<vorn::DomComposite*> pending{top};
    while (!pending.empty()) {
        vorn::DomComposite* composite = pending.back();
        pending.pop_back();
        bool hasElements = false;
        // This pass runs to the end before any text is touched: text ahead of the first child
        // element has to be trimmed as well, and that is known only once the element has been
        // seen.
        for (vorn::DomNode* child = composite->firstChild(); child; child = child->nextSibling()) {
            if (child->asElement()) {
                hasElements = true;
                pending.push_back(child->asComposite());
            }
        }
        vorn::DomNode* child = composite->firstChild();
        vorn::DomText* previousText = nullptr;
        while (child) {
            // Fetched first, because child may be deleted below.
            vorn::DomNode* next = child->nextSibling();
            if (child->asComment()) {
                // previousText is left as it is here, so that the texts on both sides of a comment
                // are joined.
                delete composite->take(child);
            } else if (vorn::DomText* text = child->asText()) {
                if (hasElements) text->text() = text->text().trimmed();
                if (hasElements && text->text().empty()) {
                    delete composite->take(child);
                } else if (previousText) {
                    // Beside elements the trimmed pieces are joined with one space, so "a", a
                    // comment and "b" become "a b". In an element with text alone the spacing is
                    // the user's own and the same pieces become "ab".
                    previousText->text() += hasElements ? vorn::String(L" ") + text->text() : text->text();
                    delete composite->take(child);
                } else {
                    previousText = text;
                }
            } else if (!child->asText()) {
                // An element ends the run, so text before it is not joined with text after it.
                previousText = nullptr;
            }
            child = next;
        }
    }
}

}  // namespace

// Reading stops at the first character that is neither a digit nor a dot: "12.3 beta.7" gives 12,
// 3, 0, 0. An empty part counts as 0 but keeps its place, so "1..5" gives 1, 0, 5, 0.
std::array<uint32_t, 4> versionParts(const vorn::String& text) {
    std::array<uint32_t, 4> parts{};
    std::size_t index = 0;
    uint64_t number = 0;
    bool digits = false;
    auto store = [&] {
        // index goes on counting past the fourth part, and this test drops whatever follows, as
        // the 5 in "1.2.3.4.5".
        if (index < parts.size() && digits) parts[index] = static_cast<uint32_t>(number);
        number = 0;
        digits = false;
        ++index;
    };
    for (wchar_t c : text.ToStdWstring()) {
        if (c == L'.') {
            store();
        } else if (c >= L'0' && c <= L'9') {
            // Once the number has reached the 32-bit maximum further digits are skipped, so a long
            // run of digits ends at 4294967295 and cannot overflow the 64-bit number either.
            if (number < 0xFFFFFFFFull) number = number * 10 + static_cast<uint64_t>(c - L'0');
            if (number > 0xFFFFFFFFull) number = 0xFFFFFFFFull;
            digits = true;
        } else {
            break;
        }
    }
    // The last part has no dot after it and would otherwise be lost.
    store();
    return parts;
}

LogNotesDocument::LogNotesDocument() : m_dom(new vorn::Dom) { build(); }

// May run again on a tree that is already complete. The m_ element pointers lead into the tree of
// m_dom, so whoever replaces m_dom must call this before they are used again.
void LogNotesDocument::build() {
    vorn::DomNode* root = &m_dom->documentNode();
    m_notes = vorn::findOrCreateElement(root, vorn::String(L"notes"));
    m_main = vorn::findOrCreateElement(m_notes, vorn::String(L"main"));
    vorn::DomElement* groups[std::size(kGroups)] = {};
    for (std::size_t i = 0; i < std::size(kGroups); ++i)
        groups[i] = addNamedElement(m_main, kGroups[i].element, kGroups[i].name);
    vorn::DomElement* dates = groups[0];
    m_details = groups[1];
    vorn::DomElement* weather = groups[2];
    vorn::DomElement* logger = groups[3];
    vorn::DomElement* log = groups[4];
    vorn::DomElement* application = groups[5];
    m_user = groups[6];

    addItems(logger, kLoggerItems);
    addItems(log, kLogItems);
    addItems(dates, kDateItems);
    addItems(application, kApplicationItems);
    addItems(m_details, kDetailItems);
    addItems(weather, kWeatherItems);
    // The lookup relies on addItems() having created the element just before.
    setIfAbsent(vorn::findElement(weather, vorn::String(L"conditions")), L"enum", L"WeatherConditions");
    for (const Quantity& q : kQuantities) {
        vorn::DomElement* item = vorn::findElement(weather, vorn::String(q.element));
        // The unit belongs with the quantity: a stored item keeps both.
        if (!item->hasAttribute(vorn::String(L"quantity"))) {
            item->setAttribute(vorn::String(L"quantity"), vorn::String(q.quantity));
            item->setAttribute(vorn::String(L"unit"), vorn::String(q.unit));
        }
    }
}

// Blank text counts as notes not yet written: the document starts afresh and the result is true.
// In all cases the old tree is replaced, so element pointers fetched earlier must not be used
// afterwards.
bool LogNotesDocument::readXml(const vorn::String& xml, vorn::String* error) {
    if (error) error->clear();
    if (xml.trimmed().empty()) {
        m_dom = new vorn::Dom;
        build();
        return true;
    }
    vorn::RCPtr<vorn::Dom> parsed(new vorn::Dom);
    vorn::XmlFormat format;
    // Damage is then reported in result instead of thrown, and what was parsed up to that point
    // can still be searched for a notes element.
    format.throwOnError = false;
    vorn::XmlParseResult result = format.parse(*parsed, xml);
    bool sound = result.ok;
    vorn::String reason;
    if (!result.ok)
        reason = vorn::String(L"The notes are damaged at line %1, column %2.")
                     .arg(result.line)
                     .arg(result.column + 1);

    // Whatever was read of a "notes" element is kept; anything else at the
    // top is not notes and goes.
    vorn::DomElement* top = parsed->documentElement();
    m_dom = new vorn::Dom;
    if (top && top->name() == vorn::String(L"notes")) {
        vorn::DomRoot& documentNode = m_dom->documentNode();
        // take() detaches the element from the parsed tree first, so that it does not belong to
        // two trees.
        documentNode.append(parsed->documentNode().take(top));
    } else {
        // A parse error keeps its own message, since its line and column tell the user more than
        // this one.
        if (sound) reason = vorn::String(L"The text holds no log notes.");
        sound = false;
    }
    build();
    // After building: a group that held only text now holds items as well.
    tidyMixedText(m_notes);
    // Empty when the notes were sound.
    if (error) *error = reason;
    return sound;
}

bool LogNotesDocument::setValue(const vorn::String& path, const vorn::String& text) {
    vorn::DomElement* element = vorn::findElement(&m_dom->documentNode(), path);
    // No element is created for an unknown path, so a misspelt one shows up only in the return
    // value.
    if (!element) return false;
    element->setAttribute(kValue, text);
    return true;
}

vorn::String LogNotesDocument::value(const vorn::String& path) const {
    vorn::DomElement* element =
        vorn::findElement(const_cast<vorn::DomRoot*>(&m_dom->documentNode()), path);
    return element ? element->attribute(kValue) : vorn::String();
}

// The time is taken once so that both entries agree. The "logged" date is left alone.
void LogNotesDocument::setDates() {
    vorn::String now = vorn::localNowText();
    setValue(vorn::String(L"notes/main/dates/created"), now);
    setValue(vorn::String(L"notes/main/dates/modified"), now);
}

void LogNotesDocument::setApplication(const vorn::String& productName, const std::array<uint32_t, 4>& version) {
    setValue(vorn::String(L"notes/main/application/name"), productName);
    // Version parts 1, 2, 3 and 45 give "1.2.3 build 45".
    setValue(vorn::String(L"notes/main/application/version"),
             vorn::String(L"%1.%2.%3 build %4").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]));
}

void LogNotesDocument::setLoggerType(const vorn::String& type) {
    setValue(vorn::String(L"notes/main/logger/type"), type);
}

void LogNotesDocument::setDefaultLoggerType() { setLoggerType(vorn::String(L"EMS")); }

void LogNotesDocument::setLoggerSerial(const vorn::String& serial) {
    setValue(vorn::String(L"notes/main/logger/serial"), serial);
}

void LogNotesDocument::toXml(vorn::String& out) const {
    vorn::XmlFormat format;
    // Indenting puts white space between the elements; tidyMixedText() removes it again on the
    // next read, so it does not pile up.
    format.setPrettyPrint(true);
    format.setUseTabs(false);
    format.setIndentWidth(2);
    format.toString(*m_dom, out);
}

}  // namespace qvcore
