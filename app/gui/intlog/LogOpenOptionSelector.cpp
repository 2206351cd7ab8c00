/*
 * Offers the log programs reported as installed between two fixed entries, and restores the
 * earlier choice by its displayed text. Since those texts are translated, a choice remembered in
 * one language may not match in another and then falls back to the first entry.
 */
#include "app/gui/intlog/LogOpenOptionSelector.h"

#include "framework/core/Translator.h"

#include <wx/window.h>

namespace qvcore {

LogOpenOptionSelector::LogOpenOptionSelector(wxWindow* parent, const InstalledLogPrograms& installed,
                                             const vorn::String& remembered)
    : vorn::gui::wx::DataBoundComboBox<LogDownloadOpenOption>(parent, wxCB_READONLY) {
    SetName(wxT("LogDownloadDialog/openInSelect"));
    Append(vorn::tr("<none>"), LogDownloadOpenOption::None);
    if (installed.legacyLogger) Append(vorn::tr("MARV99"), LogDownloadOpenOption::LegacyLogger);
    if (installed.yev) Append(vorn::tr("YEV"), LogDownloadOpenOption::Yev);
    if (installed.yevPro) Append(vorn::tr("YEV Pro"), LogDownloadOpenOption::YevPro);
    Append(vorn::tr("Log Playback"), LogDownloadOpenOption::LogPlayback);
    // A remembered program that is no longer installed falls back to opening
    // nothing rather than leaving the choice empty.
    if (remembered.empty() || !selectString(remembered) || currentIndex() < 0) SetSelection(0);
}

// With nothing selected the index is negative, so an empty string is returned instead of looking
// up an entry.
vorn::String LogOpenOptionSelector::selectedText() const {
    const int index = currentIndex();
    return index >= 0 ? itemText(index) : vorn::String();
}

}  // namespace qvcore
