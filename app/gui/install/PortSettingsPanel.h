#pragma once
// The page on which the user picks the comms port and sets how it is
// driven: the enumerated ports plus the ECU simulator in a grid, a coloured
// line saying which port is selected, the baud rate or the CAN bit rate and
// identifiers of the selected port, and the additional settings dialog.
// Everything goes into a private copy of the settings; only save writes it
// into a real store.

#include "app/base/install/PortEnumeration.h"
#include "app/base/install/PortInfo.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/Settings.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

class wxWindow;

namespace vorncom {
class Ecu;
}

namespace vorn::gui::wx {
class AbstractModelGrid;
class Button;
class CanIdEdit;
class CheckBox;
class ComboBox;
class DoubleEdit;
class GenericModelEditor;
class Label;
class PageContainer;
class Throbber;
}  // namespace vorn::gui::wx

namespace qvcore {

// The port list's columns: "Name" (tool tip: the port's warning) and
// "Type".
struct PortInfoTraits : vorn::FieldTraits<PortInfoTraits, PortInfoPtr> {
    PortInfoTraits();
    vorn::String getDisplayText(const PortInfoPtr& port, int column) const;
};
using PortInfoModel = vorn::DequeModel<PortInfoPtr, PortInfoTraits>;

// The page's private copy of the settings: never written to a file.
class PortSettingsCopy : public vorn::Settings {
public:
    PortSettingsCopy() { setSaveEnabled(false); }
    void clearModified() { setModified(false); }
};

struct CanBitRate {
    vorn::String label;
    unsigned rate;
};

// Ascending by rate, one entry per rate: PCAN's list, Kvaser's, or both for
// any other type.
std::vector<CanBitRate> canBitRates(int portType);
// Fills the combo with the type's rates and selects the one nearest the
// wanted rate (a tie goes to the lower); a wanted rate of 0 keeps the
// combo's current rate.
void fillBitRateCombo(int portType, vorn::gui::wx::DataBoundComboBox<unsigned int>& combo, unsigned wanted);

// The port list panel's base: the lists, the enumerator and the busy flag.
class PortSettingsPanelBase : public vorn::gui::wx::Panel {
public:
    PortSettingsPanelBase(wxWindow* parent, vorn::Settings*& settings);
    ~PortSettingsPanelBase() override;

    virtual void apply() = 0;
    // Cancels any running enumeration and starts another.
    virtual void reload() = 0;
    bool isBusy() const { return busy; }
    // Rebuilds the visible list and selects the stored port again.
    virtual void update() = 0;

    vorn::Signal<> changed;
    vorn::Signal<> busyChanged;

    PortEnumerator& portEnumerator() { return enumerator; }
    const PortInfoModel& visiblePortList() const { return visiblePorts; }

protected:
    virtual void onPortFound(PortInfoPtr port);
    virtual void onEnumerationFinished(bool cancelled);

    bool updating = false;
    PortInfoModel visiblePorts;
    vorn::Settings*& settings;
    PortInfoModel allPorts;
    PortEnumerator enumerator;
    bool busy = false;
};

class PortSettingsBasic : public PortSettingsPanelBase {
public:
    PortSettingsBasic(wxWindow* parent, vorn::Settings*& settings);
    ~PortSettingsBasic() override;

    void apply() override;
    void reload() override;
    void update() override;

    // The port of the grid's first selected row, or null.
    PortInfoPtr selectedPort() const;

    vorn::Signal<> portActivated;

    // For the window's tests and the help pictures.
    vorn::gui::wx::AbstractModelGrid* grid() const { return m_grid; }
    vorn::gui::wx::Label* statusLabel() const { return m_status; }
    vorn::gui::wx::ComboBox* baudCombo() const { return m_baud; }
    vorn::gui::wx::DataBoundComboBox<unsigned int>* bitRateCombo() const { return m_bitRate; }
    vorn::gui::wx::CanIdEdit* rxEdit() const { return m_rx; }
    vorn::gui::wx::CanIdEdit* txEdit() const { return m_tx; }
    wxWindow* currentPage() const;
    wxWindow* emptyPage() const { return m_emptyPage; }
    wxWindow* baudPage() const { return m_baudPage; }
    wxWindow* canPage() const { return m_canPage; }

protected:
    void onEnumerationFinished(bool cancelled) override;

private:
    void initPages();
    void rebuildVisiblePorts();
    void selectStoredPort();
    void onSelectionChanged();
    void onActivated(const vorn::ModelIndex& index);
    void showPageForSelection();
    void loadPageValues();
    void setBaudText(unsigned rate);
    void updateStatus();

    vorn::gui::wx::Label* m_status = nullptr;
    vorn::gui::wx::AbstractModelGrid* m_grid = nullptr;
    std::unique_ptr<vorn::gui::wx::GenericModelEditor> m_gridFrame;
    vorn::gui::wx::PageContainer* m_pages = nullptr;
    wxWindow* m_emptyPage = nullptr;
    wxWindow* m_baudPage = nullptr;
    wxWindow* m_canPage = nullptr;
    vorn::gui::wx::ComboBox* m_baud = nullptr;
    vorn::gui::wx::DataBoundComboBox<unsigned int>* m_bitRate = nullptr;
    vorn::gui::wx::CanIdEdit* m_rx = nullptr;
    vorn::gui::wx::CanIdEdit* m_tx = nullptr;
    // Emitted once the grid's event is over.
    vorn::Signal<> m_deferredActivation;
};

// The "Addtional Port Settings" dialog over the page's copy.
class PortSettingsAdditional : public vorn::gui::wx::Dialog {
public:
    PortSettingsAdditional(wxWindow* parent, vorn::Settings*& settings);

    vorn::GuardedPtr<vorncom::Ecu> ecu;

    vorn::gui::wx::CheckBox* hotplugBox() const { return m_hotplug; }
    vorn::gui::wx::CheckBox* pulseRtsBox() const { return m_pulseRts; }
    vorn::gui::wx::CheckBox* multiplierBox() const { return m_multiplierEnable; }
    vorn::gui::wx::DoubleEdit* multiplierEdit() const { return m_multiplier; }
    vorn::gui::wx::CheckBox* throttlingBox() const { return m_throttling; }

    // Writes the boxes into the store, the hot-plug flag into the comms
    // layer at once, and ends the dialog.
    void onOk();
    void accept() override { onOk(); }

private:
    void updateMultiplierEnabled();
    void onPulseRtsToggled();

    vorn::Settings*& m_settings;
    vorn::gui::wx::CheckBox* m_hotplug = nullptr;
    vorn::gui::wx::CheckBox* m_pulseRts = nullptr;
    vorn::gui::wx::CheckBox* m_multiplierEnable = nullptr;
    vorn::gui::wx::DoubleEdit* m_multiplier = nullptr;
    vorn::gui::wx::CheckBox* m_throttling = nullptr;
};

class PortSettingsPanel : public vorn::gui::wx::Panel {
public:
    // null takes the application's settings store.
    PortSettingsPanel(wxWindow* parent, vorn::Settings* source);
    ~PortSettingsPanel() override;

    // Writes the page's copy into target (an empty value removes the key)
    // and hands the port flags to the comms layer. The caller then saves
    // the target if it was modified.
    void save(vorn::ISettings& target);
    void refresh();
    void showAdditionalSettings();

    vorn::Signal<> changed;
    vorn::Signal<> portActivated;
    // Set by the owner when an ECU is connected (the preferences).
    vorn::GuardedPtr<vorncom::Ecu> ecu;

    PortSettingsBasic* basic() const { return m_basic; }
    vorn::Settings& copy() { return m_copy; }
    vorn::gui::wx::Button* refreshButton() const { return m_refresh; }
    vorn::gui::wx::Button* additionalButton() const { return m_additional; }
    vorn::gui::wx::Throbber* throbber() const { return m_throbber; }
    // The additional settings dialog while it runs, else null.
    PortSettingsAdditional* additionalDialog() const { return m_additionalDialog.get(); }

private:
    PortSettingsCopy m_copy;
    vorn::Settings* m_copyPointer = &m_copy;
    PortSettingsBasic* m_basic = nullptr;
    vorn::gui::wx::Button* m_refresh = nullptr;
    vorn::gui::wx::Throbber* m_throbber = nullptr;
    vorn::gui::wx::Button* m_additional = nullptr;
    vorn::GuardedPtr<PortSettingsAdditional> m_additionalDialog;
};

}  // namespace qvcore
