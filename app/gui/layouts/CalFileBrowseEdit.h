#pragma once
// A path field for a calibration file whose browse button opens the
// calibration browser for the field's ECU identity. With the save bit of its
// options a typed path is completed with the identity's calibration suffix
// unless it already matches one of the identity's calibration masks.

#include "app/gui/layouts/CalibrationFileBrowsing.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/gui/controls/ButtonEdit.h"

#include <cstdint>

namespace vorn::layouts {

class CalFileBrowseEdit : public gui::wx::AbstractFileBrowseEdit {
public:
    // options: the browser's mode bits (kBrowseSave, kBrowseFolder, ...).
    CalFileBrowseEdit(wxWindow* parent, const wxString& buttonLabel, uint32_t options,
                      const vorncom::EcuIdentity& identity);

    void setIdentity(const vorncom::EcuIdentity& identity) { m_identity = identity; }
    const vorncom::EcuIdentity& identity() const { return m_identity; }
    uint32_t options() const { return m_options; }
    void setBrowseFlags(uint32_t flags) { m_browseFlags = flags; }
    uint32_t browseFlags() const { return m_browseFlags; }

    String path() const override;
    // The calibration browser over the field, starting at path(); a chosen
    // path becomes the field's. Whether one was chosen.
    bool browseCalibration();
    void browse() override { browseCalibration(); }

private:
    vorncom::EcuIdentity m_identity;
    uint32_t m_options;
    uint32_t m_browseFlags = 0;
};

}  // namespace vorn::layouts
