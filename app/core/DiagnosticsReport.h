#pragma once
// The support report: one zip file holding the program's version, the
// ECU's serial number and identity, the captured comms traffic, the
// current calibration, pictures of the main frame, the status messages and
// this run's diagnostic log. A source that is missing leaves its entry out;
// a failure while writing one entry goes to the status messages and the
// report goes on. GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/controls/DpiScaling.h"

#include <vector>

class Session;
class wxDateTime;
class wxBitmap;
class wxRect;
class wxWindow;

struct DiagnosticsReportOptions {
    bool applicationLog = true;
    bool statusLog = true;
    bool commsLog = true;
    bool calibration = true;
    bool applicationScreenshot = true;
};

// "diagnostic-yyyyMMddThhmmss.zip" (local time) in folder; while that
// name is taken, "-2", "-3" and so on before ".zip", so that a second
// report in the same second keeps the first.
vorn::String diagnosticsReportPath(const vorn::String& folder, const wxDateTime& when);
// "Diagnostics" in the user's documents folder of the application,
// created when missing.
vorn::String diagnosticsFolder();

// The screen's pixels under a rectangle: the framework's.
using vorn::gui::wx::copyScreenArea;

class DiagnosticsReport {
public:
    // session may be null; frame is the window the pictures show.
    DiagnosticsReport(Session* session, wxWindow* frame, const DiagnosticsReportOptions& options);

    // Writes the report to path (replacing a file of that name) and returns
    // whether the archive could be written; an archive that cannot be
    // created is reported in an error box.
    bool write(const vorn::String& path);
    // The entries written, in order.
    const std::vector<vorn::String>& entries() const { return m_entries; }

private:
    class Archive;
    // Posts at level 3 to the session's status messages (and so to the log).
    void postFailure(const vorn::String& text);
    void addSessionEntries(Archive& zip, const vorn::String& temporary);
    void addPicture(Archive& zip, const wxBitmap& bitmap, const vorn::String& path);

    Session* m_session;
    wxWindow* m_frame;
    DiagnosticsReportOptions m_options;
    std::vector<vorn::String> m_entries;
};

// Opens the folder that holds path in the desktop's file manager, through
// the shell launcher (which tests replace).
void revealInFolder(const vorn::String& path);
