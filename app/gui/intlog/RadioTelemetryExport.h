#pragma once
// The radio telemetry export: from the vehicle ECU's CAN telemetry, a new
// ECU definition for the base station's receiver module (its CANDATA
// channels carrying the vehicle's values) and an aspect that sets the
// receiver's CAN identifiers to match. The command asks for the receiver's
// installed definition and the two files; the result dialog then offers to
// install the definition, show either file in the file manager and apply
// the aspect to the current calibration. The files themselves are written
// by the telemetry model. GUI thread only.

#include "app/base/install/DefinitionLoading.h"
#include "app/base/install/InstalledEcus.h"

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

#include <functional>
#include <optional>

class Session;

namespace vorncom {
class Ecu;
class Vyn;
}  // namespace vorncom

namespace vorn::gui::wx {
class Button;
class HtmlView;
}  // namespace vorn::gui::wx

// What the telemetry model gives the export.
struct RadioTelemetryModel {
    // Whether the receiver's definition has CANDATA channels.
    std::function<bool(const vorncom::Vyn& receiver)> hasCanDataChannels;
    // Writes the receiver's new definition and the aspect; false on failure.
    std::function<bool(vorncom::Vyn& receiver, vorncom::Ecu* vehicle, const vorn::String& definitionPath,
                       const vorn::String& aspectPath)>
        exportRadioTelemetry;
};

// The user's answer in the installed-definition picker.
struct ReceiverChoice {
    bool confirmed = false;
    // The chosen definition, loaded; empty when it could not be loaded.
    qvcore::VynPtr definition;
    // The identity of the chosen installation, when one was selected.
    std::optional<vorncom::EcuIdentity> installed;
};

enum class RadioTelBox { Warning, Note, Error };

// The windows and desktop services the export reaches; each empty member
// is the program's own (the installed-definition picker, the application's
// boxes, the file manager, the store of installed definitions and the
// aspect import of the session's calibration).
struct RadioTelExportHooks {
    std::function<ReceiverChoice(wxWindow* parent, const vorn::String& title, const qvcore::EcuNameAndVersion& last)>
        pickReceiver;
    std::function<int(RadioTelBox kind, const vorn::String& text, long style, wxWindow* parent)> box;
    std::function<void(const vorn::String& path)> showInFileManager;
    // Throws vorn::Exception when the file cannot be installed.
    std::function<void(const vorn::String& path)> installDefinition;
    std::function<void(wxWindow* parent, Session* session, const vorn::String& path)> applyAspect;
};
// Returns the previous hooks.
RadioTelExportHooks setRadioTelExportHooks(RadioTelExportHooks hooks);

// Where the last base-station definition is remembered (user settings).
inline constexpr const wchar_t* kLastReceiverNameSetting = L"radio_telemetry/receiver_name";
inline constexpr const wchar_t* kLastReceiverVersionSetting = L"radio_telemetry/receiver_version";

class RadioTelExportedPanel : public vorn::gui::wx::Panel {
public:
    explicit RadioTelExportedPanel(wxWindow* parent);

    void setFiles(const vorn::String& definitionPath, const vorn::String& aspectPath);
    // The session whose calibration "Apply Aspect" changes.
    void setSession(Session* session);
    void onLinkClicked(const vorn::String& target);

    vorn::gui::wx::HtmlView* htmlView() const { return m_html; }
    const vorn::String& definitionPath() const { return m_definitionPath; }
    const vorn::String& aspectPath() const { return m_aspectPath; }
    // The page last set.
    const vorn::String& pageText() const { return m_page; }

private:
    void install();

    vorn::gui::wx::HtmlView* m_html = nullptr;
    vorn::String m_definitionPath;
    vorn::String m_aspectPath;
    vorn::String m_page;
    vorn::GuardedPtr<Session> m_session;
};

class RadioTelExportedDialog : public vorn::gui::wx::Dialog {
public:
    explicit RadioTelExportedDialog(wxWindow* parent);

    RadioTelExportedPanel* panel() const { return m_panel; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }

private:
    RadioTelExportedPanel* m_panel = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
};

// The command of a CAN telemetry set-up shown in view, for the session's
// vehicle ECU. The result dialog it opens on success, or null.
RadioTelExportedDialog* runRadioTelemetryExport(wxWindow* view, Session* session, vorncom::Ecu* vehicle,
                                                const RadioTelemetryModel& model);
