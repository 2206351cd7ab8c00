#pragma once
// The "Open log in" choice of the ECU log download: what to open a saved
// log in. Programs that are not installed are not offered. GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/controls/DataBoundComboBox.h"

class wxWindow;

namespace qvcore {

// Each entry's value. 2 belongs to the enumeration but is never offered.
enum class LogDownloadOpenOption : int { None = 0, LegacyLogger = 1, Yev = 3, YevPro = 4, LogPlayback = 5 };

// Which of the external log programs are installed.
struct InstalledLogPrograms {
    bool legacyLogger = false;
    bool yev = false;
    bool yevPro = false;
};

// A read-only combo: "<none>", the installed programs, "Log Playback". The
// entry whose text equals remembered is selected, else the first. A pick of
// the user's is announced through valueChanged.
class LogOpenOptionSelector : public vorn::gui::wx::DataBoundComboBox<LogDownloadOpenOption> {
public:
    LogOpenOptionSelector(wxWindow* parent, const InstalledLogPrograms& installed, const vorn::String& remembered);

    LogDownloadOpenOption option() const { return value(); }
    // The selected entry's text, the form the choice is remembered in.
    vorn::String selectedText() const;
};

}  // namespace qvcore
