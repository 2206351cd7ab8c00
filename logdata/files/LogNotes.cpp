/*
 * Builds, reads and changes the notes as a DOM tree laid out by a static template. Both create and
 * a successful load end in applyTemplate, which adds the missing elements and renews the raw
 * pointers into the document. Those pointers are valid only while that document is held, so they
 * are set to null or renewed whenever it is replaced. The named setters and getters go through
 * setValue and value with fixed paths, which must match the template's keys.
 */
#include "logdata/files/LogNotes.h"

#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"
#include "framework/core/XmlWriter.h"

#include <array>
#include <utility>
#include <vector>
#include <string>

namespace yev {

using vorn::String;

namespace {

// One item of a section. The unit is read only when a quantity is given, and must then not be
// null, because applyTemplate writes the two together.
struct ItemTemplate {
    const char* key;
    const char* label;
    const char* quantity = nullptr;
    const char* unit = nullptr;
    const char* enumName = nullptr;
};

// A section and its items; a section without items still gets its element.
struct SectionTemplate {
    const char* key;
    const char* label;
    std::vector<ItemTemplate> items;
};

// The keys are element names in saved notes and parts of the paths used below, so renaming one
// orphans stored values. A key need be unique only within its section: "type" occurs under both
// details and logger. Labels stay untranslated here and are translated when the template is
// applied.
const std::vector<SectionTemplate>& noteTemplate() {
    static const std::vector<SectionTemplate> sections = {
        {"dates", "Dates", {{"logged", "Logged"}, {"created", "Downloaded"}, {"modified", "Modified"}}},
        {"details",
         "Details",
         {{"team", "Team"},
          {"driver", "Driver"},
          {"car", "Car"},
          {"track", "Track"},
          {"country", "Country"},
          {"season", "Season"},
          {"session", "Session"},
          {"outing", "Outing"},
          {"tyre_type", "Tyre Type"},
          {"engine", "Engine"},
          {"lap", "Lap"},
          {"type", "Type"},
          {"other", "Other"}}},
        {"weather",
         "Weather",
         {{"conditions", "Conditions", nullptr, nullptr, "WeatherConditions"},
          {"air_temp", "Air Temperature", "temperature", "C"},
          {"track_temp", "Track Temperature", "temperature", "C"},
          {"baro", "Barometric Pressure", "pressure", "kPa"},
          {"humidity", "Relative Humidity", "fraction", "%"},
          {"wind_speed", "Wind Speed", "speed", "km/h"},
          {"wind_direction", "Wind Direction", "angle", "deg"},
          {"altitude", "Altitude", "distance", "m"},
          {"other", "Other"}}},
        {"logger",
         "Logger",
         {{"type", "Type"},
          {"name", "Name"},
          {"serial", "Serial"},
          {"version", "Version"},
          {"life_timer", "Life Timer"},
          {"odometer_km", "Odometer [km]"},
          {"boot_version", "Boot Version"}}},
        {"log", "Log", {{"run_time", "Run Time"}, {"total_samples", "Total Samples"}}},
        {"application", "Application", {{"name", "Name"}, {"version", "Version"}}},
        {"user", "User", {}},
    };
    return sections;
}

// Finds the direct child with this name or appends a new one. Looking only at direct children
// keeps equal keys of different sections apart.
vorn::DomElement* childElement(vorn::DomElement* parent, const char* key) {
    const String name(key);
    if (vorn::DomElement* found = parent->firstChildElement(name)) return found;
    return static_cast<vorn::DomElement*>(parent->append(new vorn::DomElement(name)));
}

// The attribute names of the saved form: with another value name, the values in existing notes
// would no longer be found.
const String kValue("value");
const String kName("name");

}  // namespace

LogNotes::LogNotes() = default;
LogNotes::~LogNotes() = default;

void LogNotes::create() {
    m_document = new vorn::Dom;
    // Cleared at once because they pointed into the document just replaced; applyTemplate sets
    // them again.
    m_notes = m_main = m_user = m_details = nullptr;
    applyTemplate();
}

bool LogNotes::load(const String& xml) {
    // Parsed into a separate document, so m_document never holds text that failed the checks.
    vorn::RCPtr<vorn::Dom> parsed(new vorn::Dom);
    try {
        vorn::XmlFormat format;
        // A parse error comes back as a result; it is thrown below so that both failures share one
        // clean-up.
        format.throwOnError = false;
        if (!format.parse(*parsed, xml).ok) throw vorn::Exception(String("bad notes"));
        if (!vorn::findElement(&parsed->documentNode(), String("notes/main"))) throw vorn::Exception(String("no notes"));
    } catch (const vorn::Exception&) {
        // A failed load also drops the notes held before, and isEmpty is then true because m_notes
        // is null.
        m_document.reset();
        m_notes = m_main = m_user = m_details = nullptr;
        return false;
    }
    // Must come before applyTemplate, which works on m_document and points the members into it.
    m_document = parsed;
    applyTemplate();
    return true;
}

// Safe to run on a filled document: it adds what is missing and leaves "value" attributes alone.
void LogNotes::applyTemplate() {
    vorn::DomNode* root = &m_document->documentNode();
    m_notes = vorn::findOrCreateElement(root, String("notes"));
    m_main = vorn::findOrCreateElement(m_notes, String("main"));
    for (const SectionTemplate& section : noteTemplate()) {
        vorn::DomElement* element = childElement(m_main, section.key);
        // Written each time, so notes saved under another language show labels in the current one.
        // A label given by setLabel to a template item is therefore lost at the next load.
        element->setAttribute(kName, vorn::tr(section.label));
        for (const ItemTemplate& item : section.items) {
            vorn::DomElement* entry = childElement(element, item.key);
            entry->setAttribute(kName, vorn::tr(item.label));
            // The user may have chosen another unit: it stays while the
            // quantity is there.
            if (item.quantity && !entry->hasAttribute(String("quantity"))) {
                // Quantity and unit are set as a pair. An air temperature stored with its quantity
                // and unit "F" keeps "F"; one without a quantity gets "temperature" and "C", even
                // if it had a unit.
                entry->setAttribute(String("quantity"), String(item.quantity));
                entry->setAttribute(String("unit"), String(item.unit));
            }
            if (item.enumName && !entry->hasAttribute(String("enum")))
                entry->setAttribute(String("enum"), String(item.enumName));
        }
    }
    // The template has both sections, so the loop above has already made these elements.
    m_user = m_main->firstChildElement(String("user"));
    m_details = m_main->firstChildElement(String("details"));
}

void LogNotes::writeXml(String& out) const {
    if (!m_document) return;
    vorn::XmlFormat format;
    format.prettyPrint = true;
    format.toString(*m_document, out);
}

String LogNotes::value(const String& path) const {
    if (!m_document) return String();
    const vorn::DomElement* element = vorn::findElement(&m_document->documentNode(), path);
    if (!element) return String();
    bool found = false;
    const String& text = element->attribute(kValue, &found);
    // A missing element, a missing attribute and an empty value look the same to the caller.
    return found ? text : String();
}

// Never creates elements. The named setters ignore the result, so on empty notes, before create or
// a successful load, they change nothing.
bool LogNotes::setValue(const String& path, const String& text) {
    if (!m_document) return false;
    vorn::DomElement* element = vorn::findElement(&m_document->documentNode(), path);
    if (!element) return false;
    element->setAttribute(kValue, text);
    return true;
}

// Unlike setValue this makes what is missing, even the whole document. An item outside the
// template thus needs its label set first, then its value.
void LogNotes::setLabel(const String& path, const String& text) {
    if (!m_document) create();
    if (vorn::DomElement* element = vorn::findOrCreateElement(&m_document->documentNode(), path))
        element->setAttribute(kName, text);
}

void LogNotes::setLoggerSerial(const String& text) { setValue(String("notes/main/logger/serial"), text); }
String LogNotes::loggerVersion() const { return value(String("notes/main/logger/version")); }
void LogNotes::setLoggerVersion(const String& text) { setValue(String("notes/main/logger/version"), text); }
String LogNotes::loggerName() const { return value(String("notes/main/logger/name")); }
void LogNotes::setLoggerName(const String& text) { setValue(String("notes/main/logger/name"), text); }
void LogNotes::setLoggerType(const String& text) { setValue(String("notes/main/logger/type"), text); }
// A code missing from the table, such as 9, overwrites the stored type with empty text.
void LogNotes::setLoggerTypeCode(uint16_t code) { setLoggerType(loggerTypeName(code)); }

void LogNotes::setTotalSamples(uint64_t count) {
    setValue(String("notes/main/log/total_samples"), String(std::to_string(count).c_str()));
}

void LogNotes::setRunTime(TimeValue duration) { setValue(String("notes/main/log/run_time"), timeText(duration, -1)); }

void LogNotes::markModified() { setValue(String("notes/main/dates/modified"), vorn::localNowText()); }

void LogNotes::markCreated() {
    // The clock is read once, so the two items cannot differ by a tick between two calls.
    const String now = vorn::localNowText();
    setValue(String("notes/main/dates/created"), now);
    setValue(String("notes/main/dates/modified"), now);
}

void LogNotes::setApplication(const String& name, unsigned major, unsigned minor, unsigned revision, unsigned build) {
    setValue(String("notes/main/application/name"), name);
    // For example 2, 1, 0 and 345 give "2.1.0 build 345".
    const std::string version = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(revision) +
                                " build " + std::to_string(build);
    setValue(String("notes/main/application/version"), String(version.c_str()));
}

vorn::DateTime LogNotes::dateAt(const char* path) const {
    const String text = value(String(path));
    if (text.empty()) return vorn::DateTime();
    bool ok = false;
    // The order decides ambiguous text: what both of the first two parsers would accept is read
    // with the day first. The ISO form is tried last.
    vorn::DateTime date = vorn::parseDayMonthYear(text, &ok);
    if (ok) return date;
    date = vorn::parseMonthDayYear(text, &ok);
    if (ok) return date;
    date = vorn::parseIsoDateTime(text, &ok);
    return ok ? date : vorn::DateTime();
}

vorn::DateTime LogNotes::loggedDate() const { return dateAt("notes/main/dates/logged"); }
vorn::DateTime LogNotes::createdDate() const { return dateAt("notes/main/dates/created"); }

// Looks the code up in a fixed table. The array size must equal the number of rows: a larger one
// would add entries of code 0 with a null name, which code 0 would then match.
String loggerTypeName(uint16_t code) {
    // The models of the data loggers, displays and ECUs whose set-ups carry
    // these codes; both display families share one name.
    static const std::array<std::pair<uint16_t, const char*>, 31> table = {{
        {1, "DL-1"},        {2, "DL-2"},
        {3, "DL-3"},        {4, "DL-4"},
        {5, "DL-5"},        {6, "ECU"},
        {7, "SL-1"},        {8, "SL-2"},
        {10, "DL-10"},      {11, "CL-1"},
        {12, "DL-12"},      {13, "CL-2"},
        {14, "CL-3"},       {15, "DL-15"},
        {16, "DL-16"},      {17, "GPS-1"},
        {18, "GPS-2"},      {19, "CAN Logger"},
        {20, "CAN Logger 2"}, {21, "Lap Timer"},
        {22, "DL-22"},      {23, "Dash Display"},
        {24, "Video Logger"}, {25, "QF7"},
        {26, "Dash Display"}, {27, "QF7 Lite"},
        {28, "QF8"},        {29, "QF8 Lite"},
        {30, "QF9"},        {31, "TRIQF9"},
        {32, "ECU Internal Logger"},
    }};
    // A linear scan in which the first match wins, so a code listed twice would use its earlier
    // row.
    for (const auto& [key, name] : table)
        if (key == code) return String(name);
    return String();
}

}  // namespace yev
