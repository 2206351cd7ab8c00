/*
 * Starts the browser at the completed path() and writes only a chosen file back into the field, so
 * a cancelled browse leaves the typed text as it was.
 */
#include "app/gui/layouts/CalFileBrowseEdit.h"

#include "app/base/layouts/FileNaming.h"

namespace vorn::layouts {

CalFileBrowseEdit::CalFileBrowseEdit(wxWindow* parent, const wxString& buttonLabel, uint32_t options,
                                     const vorncom::EcuIdentity& identity)
    : AbstractFileBrowseEdit(parent, buttonLabel), m_identity(identity), m_options(options) {}

String CalFileBrowseEdit::path() const {
    const String typed = AbstractFileBrowseEdit::path();
    // An empty field stays empty instead of being completed to a bare suffix.
    if (!(m_options & kBrowseSave) || typed.empty()) return typed;
    return completeCalibrationPath(typed, m_identity);
}

bool CalFileBrowseEdit::browseCalibration() {
    const String chosen = browseCalibrationFile(this, m_message, m_identity, m_browseFlags, m_options, path());
    if (chosen.empty()) return false;
    setPath(chosen);
    return true;
}

}  // namespace vorn::layouts
