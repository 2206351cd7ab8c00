/*
 * Builds the dialog that ties a controller's value and button signals to one target, and registers
 * it with the controller manager as its link dialog. openLinkDialog fills it from links the target
 * already has. The chosen device then reports signals to signalReceived, which fills in the fields
 * while auto detection is on, and accept() replaces the target's links through the manager and
 * saves them. The dialog listens to one device at a time: setDevice and the destructor keep adding
 * and removing the listener in step. A global pointer holds the open dialog, so that opening
 * another replaces it.
 */
#include "app/gui/controllers/LinkToControllerDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/controllers/LinkedControllersDialog.h"

#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/tables/KnobContextMenu.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <cstring>
#include <optional>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Set at the end of the constructor and cleared by the destructor; null while no link dialog is
// open.
LinkToControllerDialog* g_openLinkDialog = nullptr;

void linkTopic(const char* id, wxWindow* window) { AssignHelpId(HelpIds::instance().ensure(id), window); }

// What an empty device list means and what the user needs for a link.
String noControllerText() {
    // Also serves as a marker: refreshDevices compares the message box with this text to tell the
    // hint from received signals.
    return tr("No controller was found. Connect a MIDI controller, a pot box or a ShuttleXpress to this computer: it "
              "is then listed under Device, and moving one of its controls fills in the link.");
}

// One row of a type choice. The label is the untranslated text, and the position in the array is
// the selection index in the wxChoice, so typeCombo, selectedType and selectType have to be given
// the same array.
struct TypeItem {
    const char* label;
    ControllerSignalType type;
};
constexpr TypeItem kValueTypes[] = {{"Encoder", ControllerSignalType::Encoder},
                                    {"CC", ControllerSignalType::CC},
                                    {"Jog Wheel", ControllerSignalType::JogWheel}};
// Encoder appears in both lists with different meanings: turning it in the value list, pressing it
// here.
constexpr TypeItem kButtonTypes[] = {{"Encoder", ControllerSignalType::EncoderButton},
                                     {"Button", ControllerSignalType::Button}};

template <size_t N>
wxChoice* typeCombo(wxWindow* parent, const TypeItem (&items)[N]) {
    auto* combo = new wxChoice(parent, wxID_ANY);
    for (const TypeItem& item : items) combo->Append(tr(item.label));
    // Starts on the first entry, so a type is selected even before a signal has arrived.
    combo->SetSelection(0);
    return combo;
}

template <size_t N>
ControllerSignalType selectedType(const wxChoice* combo, const TypeItem (&items)[N]) {
    const int at = combo->GetSelection();
    // Without a selection wxChoice returns wxNOT_FOUND, which is -1; that gives Unknown instead of
    // an index outside the array.
    return at >= 0 && size_t(at) < N ? items[at].type : ControllerSignalType::Unknown;
}

template <size_t N>
void selectType(wxChoice* combo, const TypeItem (&items)[N], ControllerSignalType type) {
    // A type that is not in the list leaves the current selection as it was.
    for (size_t i = 0; i < N; ++i)
        if (items[i].type == type) combo->SetSelection(int(i));
}

std::optional<ControllerDeviceType> deviceTypeNamed(const String& text) {
    // Turns a stored name back into its type by trying the name of each value from 0 up to
    // ShuttleXpress. This relies on the enumeration having no gaps and on ShuttleXpress being its
    // last value: a type added behind it would not be found here.
    for (uint32_t t = 0; t <= uint32_t(ControllerDeviceType::ShuttleXpress); ++t) {
        const auto type = ControllerDeviceType(t);
        if (text == String(deviceTypeName(type))) return type;
    }
    return std::nullopt;
}

// The dialog opener the manager calls: one link dialog at a time.
void openLinkDialog(ControllerManager& manager, const ControllerTarget& target, wxWindow* parent) {
    // wxWidgets defers the deletion of a top-level window, so the old dialog's destructor can run
    // after the new one has registered itself. The destructor therefore clears the global pointer
    // only if it still points to its own dialog.
    if (g_openLinkDialog) g_openLinkDialog->Destroy();
    auto* dialog = new LinkToControllerDialog(parent, manager);
    dialog->setDestroyOnClose(true);
    dialog->setTarget(target);
    if (auto it = manager.targets().find(target); it != manager.targets().end()) {
        // The manager's target entry holds weak references, so a link that has gone comes back as
        // null and counts as not linked.
        const ControllerManager::LinkPtr value = it->second.value.lock();
        const ControllerManager::LinkPtr button = it->second.button.lock();
        // Scale and device come from the value link and from the button link only if there is no
        // value link. accept() gives both links the same device and scale.
        if (const ControllerManager::LinkPtr any = value ? value : button) {
            dialog->setMultiplier(any->scale.multiplier);
            dialog->setZeroCenter(any->scale.zeroCenter);
            // Finds the linked device among those the manager has open. If it is not there, the
            // choice is left to restoreLastDevice. If it is, setDevice also stores it as the last
            // device, so with settings available the restore that runs later looks for this same
            // one.
            for (const auto& [key, entry] : manager.devices())
                if (key == any->device && entry.device) dialog->setDevice(entry.device);
        }
        if (value) dialog->setValueSignal(value->id);
        if (button) dialog->setButtonSignal(button->id);
    }
    dialog->Show();
}

// Lets code that knows only IControllerLinks ask for a link dialog. The manager pointer has to be
// set before the first call, which installControllerLinkDialogs does.
struct ManagerControllerLinks : IControllerLinks {
    ControllerManager* manager = nullptr;
    void showLinkDialog(vorncom::MetaObject* object, wxWindow* parent) override {
        ControllerTarget target;
        target.setObject(object);
        // setObject left the target without an object, so there is nothing to link and no dialog
        // appears.
        if (!target.object) return;
        manager->linkObjectToController(target, parent);
    }
};

}  // namespace

// Makes one line of the message box, line break included. A type without a usable name leaves the
// name out, so index 3 on channel 0 reads " 3 channel 0". The casts give the %u placeholders the
// unsigned int they require.
String LinkToControllerDialog::messageLine(const ControllerSignal& signal) {
    const char* name = signal.id.type == ControllerSignalType::Unknown ? "" : signalTypeName(signal.id.type);
    if (std::strcmp(name, "Unknown") == 0) name = "";
    return String(name) + String::Format(L" %u channel %u\n", unsigned(signal.id.index), unsigned(signal.id.channel));
}

// The controls are created first, in their order from top to bottom, because refreshDevices writes
// to both the device list and the message box. Handlers follow, then the delayed choice of a
// device, and the dialog registers itself as the open one last.
LinkToControllerDialog::LinkToControllerDialog(wxWindow* parent, ControllerManager& manager)
    : gw::Dialog(parent, tr("Link to Controller"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY,
                 wxT("LinkToControllerDialog")),
      m_manager(manager) {
    const int gap = FromDIP(4);
    auto* main = new wxBoxSizer(wxVERTICAL);

    auto* linkDivider = new gw::LabelDivider(this, tr("Link To"));
    linkTopic("LinkToControllerDialog/linkToDivider", linkDivider);
    main->Add(linkDivider, 0, wxEXPAND | wxALL, gap);
    auto* linkGrid = new wxFlexGridSizer(4, gap, gap);
    m_targetLabel = new wxStaticText(this, wxID_ANY, tr("Output"));
    m_targetLabel->SetFont(m_targetLabel->GetFont().Bold());
    linkTopic("LinkToControllerDialog/linkTo", m_targetLabel);
    linkGrid->Add(m_targetLabel, 0, wxALIGN_CENTER_VERTICAL);
    auto* multiplierLabel = new wxStaticText(this, wxID_ANY, tr("Multiplier"));
    linkTopic("LinkToControllerDialog/multiplierLabel", multiplierLabel);
    linkGrid->Add(multiplierLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_multiplier = new gw::DoubleEdit(this, 0, 1.0);
    // The range is symmetric, so negative multipliers can be entered as well.
    m_multiplier->setMinimum(-65535.0);
    m_multiplier->setMaximum(65535.0);
    m_multiplier->setDoubleValue(1.0);
    m_multiplier->SetMinSize(wxSize(gw::scaleSize(this, 50, 0).x, -1));
    linkTopic("LinkToControllerDialog/multiplier", m_multiplier);
    linkGrid->Add(m_multiplier, 0, wxALIGN_CENTER_VERTICAL);
    m_zeroCenter = new wxCheckBox(this, wxID_ANY, tr("Zero Center"));
    linkTopic("LinkToControllerDialog/zeroCenter", m_zeroCenter);
    linkGrid->Add(m_zeroCenter, 0, wxALIGN_CENTER_VERTICAL);
    main->Add(linkGrid, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

    auto* controllerDivider = new gw::LabelDivider(this, tr("Controller"));
    linkTopic("LinkToControllerDialog/controllerDivider", controllerDivider);
    main->Add(controllerDivider, 0, wxEXPAND | wxALL, gap);
    auto* deviceRow = new wxFlexGridSizer(2, gap, gap);
    deviceRow->AddGrowableCol(1);
    auto* deviceLabel = new wxStaticText(this, wxID_ANY, tr("Device"));
    linkTopic("LinkToControllerDialog/deviceLabel    ", deviceLabel);
    deviceRow->Add(deviceLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_deviceCombo = new wxChoice(this, wxID_ANY);
    m_deviceCombo->SetName(wxT("device"));
    linkTopic("LinkToControllerDialog/device", m_deviceCombo);
    deviceRow->Add(m_deviceCombo, 1, wxEXPAND);
    main->Add(deviceRow, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

    auto* signals = new wxFlexGridSizer(5, gap, gap);
    // Builds one row of the five-column grid and hands the new controls back through the reference
    // parameters, which are the dialog's members. The array comes in as auto& so that it keeps its
    // length, which typeCombo needs. One call has to add exactly five windows, or the following
    // row shifts.
    const auto group = [&](const char* checkText, const char* prefix, wxCheckBox*& check, wxChoice*& type,
                           gw::SpinBox*& index, gw::SpinBox*& channel, auto& items) {
        const std::string p(prefix);
        check = new wxCheckBox(this, wxID_ANY, tr(checkText));
        check->SetValue(true);
        // The prefix separates the help topics of the two rows: "value" gives
        // LinkToControllerDialog/valueCheckbox. The temporary string lives until the call returns,
        // so c_str() stays valid for it.
        linkTopic(("LinkToControllerDialog/" + p + "Checkbox").c_str(), check);
        type = typeCombo(this, items);
        linkTopic(("LinkToControllerDialog/" + p + "Type").c_str(), type);
        index = new gw::SpinBox(this, 0, 100, 0);
        linkTopic(("LinkToControllerDialog/" + p + "Param").c_str(), index);
        auto* channelLabel = new wxStaticText(this, wxID_ANY, tr("Channel"));
        linkTopic(("LinkToControllerDialog/" + p + "ChannelLabel").c_str(), channelLabel);
        channel = new gw::SpinBox(this, 0, 100, 0);
        linkTopic(("LinkToControllerDialog/" + p + "Channel").c_str(), channel);
        for (wxWindow* w : {static_cast<wxWindow*>(check), static_cast<wxWindow*>(type), static_cast<wxWindow*>(index),
                            static_cast<wxWindow*>(channelLabel), static_cast<wxWindow*>(channel)})
            signals->Add(w, 0, wxALIGN_CENTER_VERTICAL);
    };
    group("Value", "value", m_valueCheck, m_valueType, m_valueIndex, m_valueChannel, kValueTypes);
    group("Button", "button", m_buttonCheck, m_buttonType, m_buttonIndex, m_buttonChannel, kButtonTypes);
    main->Add(signals, 0, wxEXPAND | wxALL, gap);

    m_autoDetect = new wxCheckBox(this, wxID_ANY, tr("Auto Detect"));
    // Starts from the stored preference. Only accept() writes it back, so cancelling leaves the
    // stored value alone.
    m_autoDetect->SetValue(::appSettings().user.controllerAutoDetect);
    linkTopic("LinkToControllerDialog/autoDetect", m_autoDetect);
    main->Add(m_autoDetect, 0, wxLEFT | wxRIGHT, gap);

    auto* messagesDivider = new gw::LabelDivider(this, tr("Messages"));
    linkTopic("LinkToControllerDialog/messagesDivider", messagesDivider);
    main->Add(messagesDivider, 0, wxEXPAND | wxALL, gap);
    m_messages = new gw::RichTextEdit(this, wxString(), wxTE_MULTILINE | wxTE_READONLY, wxT("messages"));
    m_messages->SetMinSize(gw::scaleSize(this, 200, 80));
    linkTopic("LinkToControllerDialog/messages", m_messages);
    // The only row with a proportion above 0, so extra height goes to the messages when the dialog
    // is enlarged.
    main->Add(m_messages, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);

    main->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, gap);
    auto* buttons = new wxFlexGridSizer(4, gap, gap);
    // The empty first column takes the spare width and pushes the three buttons to the right.
    buttons->AddGrowableCol(0);
    buttons->AddStretchSpacer();
    m_manage = new gw::Button(this, tr("Manage..."));
    m_manage->SetToolTip(tr("Show every linked controller"));
    linkTopic("LinkToControllerDialog/manageButton", m_manage);
    auto* ok = new gw::Button(this, tr("&Ok"), 0, wxID_OK);
    linkTopic("LinkToControllerDialog/okButton", ok);
    auto* cancel = new gw::Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    linkTopic("LinkToControllerDialog/cancelButton", cancel);
    buttons->Add(m_manage);
    buttons->Add(ok);
    buttons->Add(cancel);
    main->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizerAndFit(main);

    refreshDevices();
    // wxWidgets sends this event only for a choice by the user, not for SetSelection, so
    // refreshDevices and setDevice can change the selection without ending up in onDeviceChosen.
    m_deviceCombo->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onDeviceChosen(); });
    m_manage->clicked.connect(
        [this] {
            wxWindow* parent = GetParent();
            const ControllerTarget target = m_target;
            // Worked out before the list is shown, so it tells whether this dialog was opened from
            // the list and not whether the list is open afterwards.
            const bool overTheList = parent && parent == openLinkedControllersDialog();
            showLinkedControllers(parent, &target, m_manager);
            // Opened from the list, this dialog stays above it and would
            // keep it hidden: it makes way.
            if (overTheList) Close();
        },
        m_manage);
    m_manager.changed.connect([this] { refreshDevices(); }, this);
    Centre(wxBOTH);

    GuardedPtr<LinkToControllerDialog> alive(this);
    // Runs from the event loop, after openLinkDialog has had its chance to set the device of an
    // existing link. The guard covers a dialog that is gone by then.
    CallAfter([this, alive] {
        if (alive) restoreLastDevice();
    });
    setGeometryKey(String(kGeometryKey));
    restoreGeometry();
    g_openLinkDialog = this;
}

LinkToControllerDialog::~LinkToControllerDialog() {
    // Another dialog may have registered itself in the meantime, and its entry has to stay.
    if (g_openLinkDialog == this) g_openLinkDialog = nullptr;
    // The device can outlive the dialog, so it must not keep a listener that no longer exists.
    if (m_device) m_device->removeListener(this);
}

void LinkToControllerDialog::setTarget(vorncom::MetaObject* object) {
    ControllerTarget target;
    target.setObject(object);
    setTarget(target);
}

void LinkToControllerDialog::setTarget(const ControllerTarget& target) {
    Session* session = m_manager.session();
    vorncom::Vyn* current = session ? session->vyn() : nullptr;
    // A target is taken only if it has an object and belongs to the definition that the manager's
    // session has now. Otherwise the dialog goes on with an empty target and a blank label.
    if (target.object && current && target.definition.get() == current) {
        m_target = target;
        m_targetLabel->SetLabel(target.name);
    } else {
        m_target = ControllerTarget();
        m_targetLabel->SetLabel(wxString());
    }
    // The label's width depends on its text, so the row is laid out again.
    Layout();
}

void LinkToControllerDialog::setZeroCenter(bool on) { m_zeroCenter->SetValue(on); }

void LinkToControllerDialog::setMultiplier(double multiplier) { m_multiplier->setDoubleValue(multiplier); }

void LinkToControllerDialog::setDevice(const ControllerManager::DevicePtr& device) {
    // Choosing the same device again must not register the listener twice or wipe the messages.
    // This also covers going from no device to no device.
    if (device == m_device) return;
    if (m_device) m_device->removeListener(this);
    // The lines shown came from the previous device. refreshDevices writes its hint after calling
    // here, so this does not remove it.
    m_messages->Clear();
    m_device = device;
    // Losing the device leaves the stored last device untouched, so a later dialog can still pick
    // it once it is back.
    if (!device) {
        m_deviceCombo->SetSelection(wxNOT_FOUND);
        return;
    }
    device->addListener(this);
    const ControllerDeviceName& name = device->deviceInfo().name;
    for (size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i].sameDevice(name)) m_deviceCombo->SetSelection(int(i));
    if (Settings* settings = gw::appSettingsObject()) {
        // Name and type are stored together because restoreLastDevice needs both to match. The
        // type is kept as its name, which deviceTypeNamed turns back.
        settings->setValue(String(kLastDeviceKey), Variant(name.dev));
        settings->setValue(String(kLastDeviceTypeKey), Variant(String(deviceTypeName(name.type))));
    }
}

// Fills in type, index and channel but leaves the check box alone: while it is off, valueSignal()
// still reports no signal. A type missing from the value list changes only the two numbers.
void LinkToControllerDialog::setValueSignal(const ControllerSignalID& id) {
    selectType(m_valueType, kValueTypes, id.type);
    m_valueIndex->setIntValue(id.index);
    m_valueChannel->setIntValue(id.channel);
}

void LinkToControllerDialog::setButtonSignal(const ControllerSignalID& id) {
    selectType(m_buttonType, kButtonTypes, id.type);
    m_buttonIndex->setIntValue(id.index);
    m_buttonChannel->setIntValue(id.channel);
}

// An unchecked row gives a default id, meaning no signal. The spin boxes are limited to 0 to 100,
// so the narrowing casts lose nothing. The id takes the channel before the index, the reverse of
// the order on screen: encoder 5 on channel 1 is {Encoder, 1, 5, 0}.
ControllerSignalID LinkToControllerDialog::valueSignal() const {
    if (!m_valueCheck->GetValue()) return {};
    return {selectedType(m_valueType, kValueTypes), uint8_t(m_valueChannel->intValue()),
            uint16_t(m_valueIndex->intValue()), 0};
}

ControllerSignalID LinkToControllerDialog::buttonSignal() const {
    if (!m_buttonCheck->GetValue()) return {};
    return {selectedType(m_buttonType, kButtonTypes), uint8_t(m_buttonChannel->intValue()),
            uint16_t(m_buttonIndex->intValue()), 0};
}

// Runs at construction and again when the manager reports a change, and keeps the current device
// selected if it is still listed.
void LinkToControllerDialog::refreshDevices() {
    m_deviceCombo->Clear();
    m_devices.clear();
    m_manager.availableDevices(m_devices);
    // New position of the current device, found by comparing the device object itself and not its
    // name. If the entry before it disappears, a device at position 2 is found at 1.
    int keep = wxNOT_FOUND;
    for (size_t i = 0; i < m_devices.size(); ++i) {
        m_deviceCombo->Append(m_devices[i].name);
        if (!m_device) continue;
        auto it = m_manager.devices().find(ControllerDeviceKey::of(m_devices[i]));
        if (it != m_manager.devices().end() && it->second.device == m_device) keep = int(i);
    }
    // The device is no longer listed, so its listener and its messages go as well.
    if (keep == wxNOT_FOUND) setDevice(nullptr);
    m_deviceCombo->SetSelection(keep);
    // The hint appears only with an empty list. When devices come back, the box is cleared only if
    // it still holds exactly that hint, so signal lines already received stay.
    if (m_devices.empty())
        m_messages->SetValue(noControllerText());
    else if (String(m_messages->GetValue()) == noControllerText())
        m_messages->Clear();
}

void LinkToControllerDialog::restoreLastDevice() {
    Settings* settings = gw::appSettingsObject();
    const String dev = settings ? settings->value(String(kLastDeviceKey)).toString() : String();
    const String typeText = settings ? settings->value(String(kLastDeviceTypeKey)).toString() : String();
    const ControllerDeviceName* chosen = nullptr;
    // An unknown stored type skips the search, and the first listed device is taken below.
    if (const std::optional<ControllerDeviceType> type = deviceTypeNamed(typeText)) {
        for (const ControllerDeviceName& name : m_devices)
            if (!chosen && name.type == *type && name.dev == dev) chosen = &name;
    }
    if (!chosen && !m_devices.empty()) chosen = &m_devices.front();
    if (!chosen) return;
    // The manager may have no device to give, in which case the current state stays. A fallback
    // chosen here becomes the new stored last device through setDevice.
    if (ControllerManager::DevicePtr d = m_manager.device(*chosen)) setDevice(d);
}

void LinkToControllerDialog::onDeviceChosen() {
    const int at = m_deviceCombo->GetSelection();
    if (at < 0 || size_t(at) >= m_devices.size()) {
        setDevice(nullptr);
        return;
    }
    const ControllerDeviceName entry = m_devices[size_t(at)];
    // Picking the entry that is already in use does not ask the manager for the device again.
    if (!m_device || !m_device->deviceInfo().name.sameDevice(entry)) setDevice(m_manager.device(entry));
}

void LinkToControllerDialog::signalReceived(ControllerDevice* device, const ControllerSignal& signal) {
    // Signals from a device other than the selected one are neither shown nor used.
    if (!m_device || device != m_device.get()) return;
    bool accepted = false;
    if (m_autoDetect->GetValue()) {
        const ControllerDeviceInfo& info = device->deviceInfo();
        const ControllerSignalID& id = signal.id;
        switch (id.type) {
            case ControllerSignalType::EncoderButton:
            case ControllerSignalType::Button:
                setButtonSignal(id);
                // Pressing an encoder identifies both halves of the link. On a device with 8
                // encoders, pressing number 3 also selects encoder 3 on the same channel and
                // confirms the dialog; number 8 fails the test, fills only the button row and
                // leaves the dialog open. A plain button does the same as that second case.
                if (id.type == ControllerSignalType::EncoderButton && id.index < info.encoders) {
                    setValueSignal({ControllerSignalType::Encoder, id.channel, id.index, 0});
                    accepted = true;
                }
                break;
            case ControllerSignalType::Encoder:
            case ControllerSignalType::CC:
            case ControllerSignalType::JogWheel:
                setValueSignal(id);
                // Turning an encoder suggests the button with the same index if the device has
                // one, but does not confirm, so the user can still change the fields.
                if (id.type == ControllerSignalType::Encoder && id.index < info.encoderButtons)
                    setButtonSignal({ControllerSignalType::EncoderButton, id.channel, id.index, 0});
                break;
            default:
                break;
        }
    }
    // Written before accept(), which may close the dialog; nothing after that call uses the
    // controls.
    appendMessage(messageLine(signal));
    if (accepted) accept();
}

void LinkToControllerDialog::appendMessage(const String& line) {
    const long end = m_messages->GetLastPosition();
    // Has to be asked before the line is added. The view follows new lines only if the end was
    // already visible, so a user who scrolled up to read is not pulled down.
    const bool endVisible = m_messages->IsPositionVisible(end);
    m_messages->AppendText(line);
    if (endVisible) m_messages->ShowPosition(m_messages->GetLastPosition());
}

void LinkToControllerDialog::accept() {
    // Nothing to link with: said, and the dialog stays for a device to come.
    if (!m_device) {
        // With no devices the text says what to connect; with some listed it asks for a choice.
        appMessageBox(m_devices.empty() ? noControllerText() : tr("Choose the controller to link under Device."),
                      wxOK | wxICON_WARNING, this);
        return;
    }
    UserSettings& user = ::appSettings().user;
    user.controllerAutoDetect = m_autoDetect->GetValue();
    user.save();
    if (m_device) {
        const ControllerScale scale{m_multiplier->value(), m_zeroCenter->GetValue()};
        // Removes the target's earlier links first. Otherwise, after a change from encoder 3 to
        // encoder 4, the old link could remain beside the new one. The configuration is saved
        // after both steps, so the state in between is not stored.
        m_manager.unlinkTarget(m_target);
        m_manager.link(m_device, valueSignal(), buttonSignal(), m_target, scale);
        m_manager.saveConfiguration();
    }
    gw::Dialog::accept();
}

LinkToControllerDialog* openLinkToControllerDialog() { return g_openLinkDialog; }

void installControllerLinkDialogs(ControllerManager& manager) {
    // Static because setControllerLinks is given its address, which has to stay valid after this
    // function returns. A second call points the same object at the new manager.
    static ManagerControllerLinks links;
    links.manager = &manager;
    // The manager is captured by reference, so it has to live as long as the opener can be called.
    manager.setLinkDialogOpener(
        [&manager](const ControllerTarget& target, wxWindow* parent) { openLinkDialog(manager, target, parent); });
    setControllerLinks(&links);
}

}  // namespace vorn
