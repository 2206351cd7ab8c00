/*
 * Builds a log file's name from a template by replacing percent-delimited tokens with the time,
 * the ECU's identity and a counter. Formatting first stores the counter, the ECU texts and one
 * reading of the clock in the object, then runs the token list over the template; the replacement
 * functions read those stored fields, so they must be filled before. Since the clock is read once
 * per name, the date and time tokens agree with one another. The extension is added last, unless
 * the name already ends in it.
 */
#include "app/base/pclog/LogFileNameFormatter.h"

#include "app/base/session/Session.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/platform/LocalTime.h"

#include <exception>
#include <vector>

namespace vorn {

namespace {

constexpr int64_t kUsPerSecond = 1000000;
constexpr int64_t kUsPerMinute = 60 * kUsPerSecond;
constexpr int64_t kUsPerHour = 60 * kUsPerMinute;

const char* const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Pads with zeros up to the width and never cuts: width 4 turns 7 into "0007" and leaves 12345
// whole, and width 0 means no padding. The sign goes on after the padding, so -5 at width 2 gives
// "-05".
String decimal(int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    if (int(digits.size()) < width) digits.insert(0, std::size_t(width) - digits.size(), '0');
    if (value < 0) digits.insert(0, 1, '-');
    return String(digits.c_str());
}

String monthName(const char* const* names, int month) {
    // The throw is caught in getReplacement, which puts the translated "ERROR" in the token's
    // place instead of reading outside the table.
    if (month < 1 || month > 12) throw std::out_of_range("month not captured");
    return String(names[month - 1]);
}

bool systemLocalTime(std::tm& out) {
    return platform::localCalendar(platform::nowUnixSeconds(), out);
}

}  // namespace

FormatComponentTraits::FormatComponentTraits() {
    for (int c = 0; c < 2; ++c) {
        auto& column = addColumn(tr(c == 0 ? "Value" : "Description"));
        // The column number is captured by value because the function outlives the loop.
        auto text = [c](const FormatComponent& row) { return c == 0 ? row.token : row.description; };
        column.displayTextFunction = text;
        column.toolTipFunction = text;
    }
}

LogFileNameFormatter::LogFileNameFormatter() : m_clock(systemLocalTime) {
    // The functions capture this object and read its fields when they are called, so the list is
    // built once and serves later calls with new values.
    auto add = [this](const char* token, const char* description, std::function<String()> replacement) {
        m_components.items.push_back(FormatComponent{String(token), tr(description), std::move(replacement)});
    };
    // Without a function, this entry is skipped by the token loop; it is listed with its
    // description, and the collapse at the end of applyReplacements does its work.
    add("%%", "% symbol", nullptr);
    add("%yyyy%", "Current Year", [this] { return decimal(m_year, 0); });
    add("%d%", "Current Day (variable digits)", [this] { return decimal(m_day, 0); });
    add("%dd%", "Current Day (fixed to 2 digits)", [this] { return decimal(m_day, 2); });
    add("%M%", "Current Month (variable digits)", [this] { return decimal(m_month, 0); });
    add("%MM%", "Current Month (fixed to 2 digits)", [this] { return decimal(m_month, 2); });
    add("%MMM%", "Current Month (short name)", [this] { return monthName(kShortMonths, m_month); });
    add("%MMMM%", "Current Month (long name)", [this] { return monthName(kLongMonths, m_month); });
    // The time of day stays below 24 hours, so the hour needs no remainder. Minutes and seconds
    // do: 13:05:09 is 785 whole minutes, and 785 % 60 gives 5.
    add("%h%", "Current Hour (variable digits)", [this] { return decimal(m_timeOfDayUs / kUsPerHour, 0); });
    add("%hh%", "Current Hour (fixed to 2 digits)", [this] { return decimal(m_timeOfDayUs / kUsPerHour, 2); });
    add("%m%", "Current Minute (variable digits)", [this] { return decimal((m_timeOfDayUs / kUsPerMinute) % 60, 0); });
    add("%mm%", "Current Minute (fixed to 2 digits)",
        [this] { return decimal((m_timeOfDayUs / kUsPerMinute) % 60, 2); });
    add("%s%", "Current Second (variable digits)", [this] { return decimal((m_timeOfDayUs / kUsPerSecond) % 60, 0); });
    add("%ss%", "Current Second (fixed to 2 digits)",
        [this] { return decimal((m_timeOfDayUs / kUsPerSecond) % 60, 2); });
    // The combined tokens run a nested replacement over their own text. That text holds no
    // combined token, so the nesting ends after one level.
    add("%date%", "Current Date", [this] { return applyReplacements(String("%yyyy%-%MM%-%dd%")); });
    add("%time%", "Current Time", [this] { return applyReplacements(String("%hh%-%mm%-%ss%")); });
    add("%datetime%", "Current Date and Time",
        [this] { return applyReplacements(String("%yyyy%-%MM%-%dd%-%hh%-%mm%-%ss%")); });
    add("%name%", "ECU Name", [this] { return m_ecuName; });
    add("%version%", "ECU Version", [this] { return m_ecuVersion; });
    add("%serial%", "ECU Serial Number", [this] { return m_ecuSerial; });
    add("%counter%", "4 Digit Incrementing Counter (since program start)", [this] { return decimal(m_counter, 4); });
}

String LogFileNameFormatter::pathComponent(const String& text) {
    // These two names would mean a directory when used as a whole path part; they become "_" and
    // "__".
    if (text == String(".") || text == String("..")) return String(std::size_t(text.length()), L'_');
    String out;
    for (auto it = text.begin(); it != text.end(); ++it) {
        const wxUniChar c = *it;
        const uint32_t v = c.GetValue();
        // With its slashes replaced, an ECU text such as "A/B" becomes "A_B" and adds no directory
        // level. Slashes written in the template itself do not pass through here and remain.
        out += (v < 0x20 || v == 0x7F || v == '/') ? wchar_t(L'_') : wchar_t(v);
    }
    return out;
}

void LogFileNameFormatter::setEcuFields(const String& name, const String& version, const String& serial) {
    m_ecuName = pathComponent(name);
    m_ecuVersion = pathComponent(version);
    m_ecuSerial = pathComponent(serial);
}

void LogFileNameFormatter::refreshEcuFields(const Session* session) {
    // Cleared first, so that a call without a session does not keep the texts of an earlier one.
    m_ecuName.clear();
    m_ecuVersion.clear();
    m_ecuSerial.clear();
    if (!session) return;
    String name, version, serial;
    if (session->vyn()) {
        const vorncom::EcuIdentity& identity = session->identity();
        name = String::FromUTF8(identity.name());
        version = String::FromUTF8(identity.version());
    }
    // The serial-number bytes the connection read from the ECU.
    if (const vorncom::Ecu* ecu = session->ecu()) {
        const std::vector<uint8_t>& bytes = ecu->serialNumber();
        uint32_t value = 0;
        // Takes at most the first four bytes, highest first: 01 02 gives 1 * 256 + 2 = 258. An ECU
        // without serial bytes gives "0", whereas no ECU leaves the text empty.
        for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) value = (value << 8) | bytes[i];
        serial = decimal(value, 0);
    }
    setEcuFields(name, version, serial);
}

bool LogFileNameFormatter::captureDateTime() {
    try {
        std::tm tm{};
        // All checks come before the first field is written, so a refused reading leaves the
        // earlier date and time in place.
        if (!m_clock || !m_clock(tm) || tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1) {
            logging::error(String("LogFileNameFormatter::captureDateTime error: ts.julian_day == 0"));
            return false;
        }
        // std::tm counts years from 1900 and months from 0; the fields hold calendar values, with
        // January as 1, as monthName expects.
        m_year = tm.tm_year + 1900;
        m_month = tm.tm_mon + 1;
        m_day = tm.tm_mday;
        m_timeOfDayUs = int64_t(tm.tm_hour) * kUsPerHour + int64_t(tm.tm_min) * kUsPerMinute +
                        int64_t(tm.tm_sec) * kUsPerSecond;
        return true;
    } catch (const std::exception& e) {
        logging::error(String("LogFileNameFormatter::captureDateTime error: ") + String::FromUTF8(e.what()));
        return false;
    }
}

// A failing replacement costs only its own token: the exception ends here and the rest of the name
// is still built.
String LogFileNameFormatter::getReplacement(const String& token, const std::function<String()>& function) {
    try {
        return function();
    } catch (const std::exception& e) {
        logging::error(String("LogFileNameFormatter::getReplacement ") + token + String(" error: ") +
                       String::FromUTF8(e.what()));
    } catch (...) {
    }
    return tr("ERROR");
}

void LogFileNameFormatter::replaceAll(String& text, const String& token, const std::function<String()>& function,
                                      bool rescan) {
    int start = 0;
    while (true) {
        const int found = text.indexOf(token, start);
        if (found < 0) return;
        const String replacement = function ? getReplacement(token, function) : String("%");
        // With day 7, "a%d%b" has the token at 1 and becomes "a7b"; the search then goes on at 2,
        // behind the inserted digit.
        text = text.mid(0, found) + replacement + text.mid(found + token.length());
        // Searching on after the inserted text lets a replacement hold its
        // own token (an ECU called "%name%") without looping; only the
        // percent collapse looks at its own output again, so that a run of
        // percent signs becomes one.
        start = rescan ? found : found + replacement.length();
    }
}

String LogFileNameFormatter::applyReplacements(const String& text) {
    String out = text;
    for (const FormatComponent& component : m_components.items)
        if (component.replacement) replaceAll(out, component.token, component.replacement, false);
    // The collapse must come last: in "%yyyy%%MM%" the two percent signs in the middle belong to
    // two tokens, and collapsing them first would break both.
    replaceAll(out, String("%%"), nullptr, true);
    return out;
}

String LogFileNameFormatter::format(const Session* session, uint32_t counter, const String& extension,
                                    const String& templ) {
    m_counter = counter;
    refreshEcuFields(session);
    // An empty result tells the caller that the clock gave no usable time.
    if (!captureDateTime()) return String();
    String name = applyReplacements(templ);
    if (name.isEmpty()) return String("log") + extension;
    const int slash = int(name.rfind(L'/') == wxString::npos ? -1 : int(name.rfind(L'/')));
    // Only the part after the last slash is searched for a dot. "v1.2/run" with ".csv" therefore
    // has no extension of its own and becomes "v1.2/run.csv".
    const String leaf = name.mid(slash + 1);
    const std::size_t dot = leaf.rfind(L'.');
    const String own = dot == wxString::npos ? String() : leaf.mid(int(dot));
    // Case is ignored, so "run.CSV" stays as it is for ".csv", while "run.5" becomes "run.5.csv".
    if (own.CmpNoCase(extension) != 0) name += extension;
    return name;
}

String formatFileName(const Session* session, uint32_t counter, const String& extension, const String& templ) {
    // The formatter lives for this call only, so the caller has to keep and advance the counter.
    LogFileNameFormatter formatter;
    return formatter.format(session, counter, extension, templ);
}

}  // namespace vorn
