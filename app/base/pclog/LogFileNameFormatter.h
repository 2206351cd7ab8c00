#pragma once
// Names log files from a user's template: tokens in percent signs ("%yyyy%",
// "%name%", "%counter%", ...) stand for the captured date and time, the ECU
// of the open calibration and a running counter; other text stays as typed.
// The token table is a two-column model ("Value", "Description") that the
// template dialog shows.
//
// One thread at a time: the replacement functions read the formatter's own
// fields, which every format call refreshes.

#include "framework/core/ListModel.h"
#include "framework/core/String.h"

#include <cstdint>
#include <ctime>
#include <functional>

class Session;

namespace vorn {

struct FormatComponent {
    String token;        // with its percent signs
    String description;  // already translated
    std::function<String()> replacement;  // empty for "%%"
};

struct FormatComponentTraits : FieldTraits<FormatComponentTraits, FormatComponent> {
    FormatComponentTraits();
};

using FormatComponentModel = DequeModel<FormatComponent, FormatComponentTraits>;

class LogFileNameFormatter {
public:
    // Fills tm with the current local time; false when it cannot be read.
    using LocalClock = std::function<bool(std::tm&)>;

    LogFileNameFormatter();
    LogFileNameFormatter(const LogFileNameFormatter&) = delete;
    LogFileNameFormatter& operator=(const LogFileNameFormatter&) = delete;

    // The file name for the template: an empty expansion gives "log" and the
    // extension; a name whose own extension differs (case aside) gets the
    // extension appended. Empty when the time cannot be captured.
    String format(const Session* session, uint32_t counter, const String& extension, const String& templ);
    // The expansion alone, with the fields as they are.
    String applyReplacements(const String& text);
    // The function's text; "ERROR" (translated) when it throws.
    String getReplacement(const String& token, const std::function<String()>& function);
    // Takes the local time into the date and time fields.
    bool captureDateTime();

    FormatComponentModel& components() { return m_components; }
    // Tests name files at a fixed instant.
    void setClock(LocalClock clock) { m_clock = std::move(clock); }
    // Sets the ECU fields as a session would; each becomes one path
    // component.
    void setEcuFields(const String& name, const String& version, const String& serial);

    // A text that cannot leave its folder: "/", NUL and control characters
    // become "_", and so does a whole "." or "..".
    static String pathComponent(const String& text);

private:
    void refreshEcuFields(const Session* session);
    void replaceAll(String& text, const String& token, const std::function<String()>& function, bool rescan);

    FormatComponentModel m_components;
    LocalClock m_clock;
    uint32_t m_counter = 0;
    String m_ecuName;
    String m_ecuVersion;
    String m_ecuSerial;
    int64_t m_timeOfDayUs = 0;
    int m_year = 0;
    int m_month = 0;  // 1..12; 0 before the first capture
    int m_day = 0;
};

// A formatter for one name.
String formatFileName(const Session* session, uint32_t counter, const String& extension, const String& templ);

}  // namespace vorn
