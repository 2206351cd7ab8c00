/*
 * Builds a two-page wizard that makes a new calibration for a chosen ECU version. The first page
 * picks the version and creates the calibration, the second holds the choices for its initial
 * contents, and accept brings them together: create, fill, announce through finished, then close.
 * The created object is kept in m_calibration, so a handler of finished that asks for it gets the
 * one just filled. Splitter and column settings are read at the end of construction and written
 * back in the destructor.
 */
#include "app/core/NewCalWizard.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/session/CalibrationFill.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/install/InstalledEcuPanel.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GridColumnWidths.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Splitter.h"

#include <algorithm>

#include <wx/display.h>
#include <wx/sizer.h>

using vorn::String;
namespace gw = vorn::gui::wx;
namespace logging = vorn::logging;

namespace {

constexpr const wchar_t* kGeometryKey = L"NewCalibration/geometry";
constexpr const wchar_t* kSplitterKey = L"NewCalibration/ecu/splitter";
constexpr const wchar_t* kColumnsKey = L"NewCalibration/ecu/gridcolumns";
constexpr int kWrapWidth = 480;

// A vertical box whose minimum size stays that of its first content, so
// that a wrapped label growing later does not push the page wider.
class BoxSizerFixedMin : public wxBoxSizer {
public:
    BoxSizerFixedMin() : wxBoxSizer(wxVERTICAL) {}
    // The first call fixes the result, so the contents have to be in the box before it is first
    // measured. The base class still runs on each call, because wxBoxSizer works out there the
    // figures that its layout uses.
    wxSize CalcMin() override {
        const wxSize current = wxBoxSizer::CalcMin();
        if (!m_fixed) {
            m_fixed = true;
            m_min = current;
        }
        return m_min;
    }

private:
    bool m_fixed = false;
    wxSize m_min;
};

// Looks through the window's descendants, not the window itself, testing each child before going
// down into it. Yields null when there is no splitter, and both callers then skip that setting.
gw::Splitter* findSplitter(wxWindow* window) {
    for (wxWindow* child : window->GetChildren()) {
        if (auto* splitter = dynamic_cast<gw::Splitter*>(child)) return splitter;
        if (gw::Splitter* deeper = findSplitter(child)) return deeper;
    }
    return nullptr;
}

gw::Label* wrappedLabel(wxWindow* parent, const String& text) {
    auto* label = new gw::Label(parent, text);
    label->Wrap(gw::scaleSize(parent, kWrapWidth, 0).x);
    return label;
}

// The ECU session object of the main frame, when it holds a calibration.
vorncom::Vyn* openCalibrationDefinition() {
    // Each link may be absent: without a frame, a mediator, an ECU or a calibration in it the
    // result is null, and the first page opens without preselecting a version.
    AppMainFrame* frame = AppMainFrame::instance();
    EcuMediator* mediator = frame ? frame->ecuMediator() : nullptr;
    vorncom::Ecu* ecu = mediator ? mediator->calibration() : nullptr;
    return ecu && ecu->calibration().get() ? ecu->vyn() : nullptr;
}

}  // namespace

// ---- first page ----

NewCalPageSelectEcu::NewCalPageSelectEcu(NewCalWizard* wizard, vorncom::EcuInstallHandler* store)
    : gw::WizardPage(wizard) {
    SetName("NewCalPageSelectEcu");
    m_label = wrappedLabel(this, vorn::tr("Select an ECU version for the new calibration."));
    m_picker = new qvcore::InstalledEcuPanel(this, store);
    if (vorncom::Vyn* definition = openCalibrationDefinition()) m_picker->select(vorncom::definitionIdentity(definition));
    auto* box = new BoxSizerFixedMin;
    box->Add(m_label, 0, wxEXPAND | wxALL, 5);
    box->Add(m_picker, 1, wxEXPAND | wxALL, 5);
    SetSizer(box);
    // A double-click is Next.
    m_picker->activated.connect(
        [this](vorncom::EcuIdentity) {
            // Checked here because a double-click does not come through the Next button; without a
            // selection it does nothing.
            if (validate())
                if (gw::Wizard* owner = this->wizard()) owner->goNext();
        },
        this);
}

bool NewCalPageSelectEcu::validate() const { return m_picker->hasSelection(); }

vorn::RefCountedGuardedPtr<vorncom::Calibration> NewCalPageSelectEcu::createCalibration() {
    // Comes before the selection is read, so that the entry used below is the one in force after
    // any installation. With no selection, or a definition that does not open, the result is an
    // empty pointer, which accept takes as a reason to stay open.
    m_picker->installSelectedIfNeeded();
    const vorncom::EcuInstallation* entry = m_picker->selectedEcu();
    if (!entry) return {};
    // The definition the program opens for the identity (installed or
    // chosen by the user), the same one a connecting ECU gets.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = vorncom::openVyn(entry->identity);
    if (!definition.isAlive()) return {};
    auto calibration = vorncom::Calibration::create(definition.get());
    // The link is made in both directions: create was given the definition, and now the definition
    // is given the calibration.
    definition->setCalibration(calibration.get());
    return calibration;
}

// ---- second page ----

NewCalPageOptions::NewCalPageOptions(NewCalWizard* wizard) : gw::WizardPage(wizard) {
    SetName("NewCalPageOptions");
    auto* heading = wrappedLabel(this, vorn::tr("Select options for the new calibration."));
    m_initDefaults = new gw::CheckBox(this, vorn::tr("Initialize with default values"));
    m_initDefaults->SetName("initDefaultsCheck");
    m_initDefaults->SetValue(true);
    auto* note = new gw::IconLabel(this, gw::findThemedPng(String("info.png")),
                                   vorn::tr("If this option is not selected, all items are initialized with a\nraw "
                                            "value of zero.\nIt is recommended that you always enable this option."));
    m_initErased = new gw::CheckBox(this, vorn::tr("Initialize with 0xFF (typical erased Flash / EEPROM value)"));
    m_initErased->SetName("initErasedCheck");
    m_initErased->SetValue(false);
    auto* box = new BoxSizerFixedMin;
    for (wxWindow* window : std::initializer_list<wxWindow*>{heading, m_initDefaults, note, m_initErased})
        box->Add(window, 0, wxEXPAND | wxALL, 5);
    // Takes up the spare height, so the options stay at the top when the wizard is made taller.
    box->AddStretchSpacer();
    SetSizer(box);
}

// ---- the wizard ----

NewCalWizard::NewCalWizard(wxWindow* parent, vorncom::EcuInstallHandler* store)
    : gw::Wizard(parent, vorn::tr("Create New Calibration"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    SetName("NewCalWizard");
    m_selectEcuPage = new NewCalPageSelectEcu(this, store);
    addPage(m_selectEcuPage);
    m_optionsPage = new NewCalPageOptions(this);
    addPage(m_optionsPage);
    m_selectEcuPage->chain(m_optionsPage);
    createLayout();
    SetSize(gw::scaleSize(this, 480, 480));
    // Wide enough for every listed version's texts (as the Select ECU
    // dialog is), as far as the screen allows.
    Layout();
    // The rest of the wizard's width beside the picker: 500 with a picker of 460 leaves 40, so a
    // best width of 700 asks for 740, cut to the screen's width if that is less. The picker has
    // its real size only after the Layout above. The wizard is only ever widened here.
    const int around = GetSize().x - m_selectEcuPage->picker()->GetSize().x;
    const int wanted = m_selectEcuPage->picker()->bestWidth() + around;
    const int screen = wxDisplay(this).GetClientArea().width;
    if (wanted > GetSize().x) SetSize(std::min(wanted, screen), GetSize().y);
    Centre(wxBOTH);
    // Comes last, so that a geometry kept from an earlier use replaces the size and the centring
    // worked out above. The key has to be set before loadSettings restores by it.
    setGeometryKey(String(kGeometryKey));
    loadSettings();
}

NewCalWizard::~NewCalWizard() {
    // The values are read from the splitter and the grid, which still exist here; the base class
    // destructor that follows takes the child windows with it.
    saveSettings();
    m_calibration.reset();
}

void NewCalWizard::loadSettings() {
    vorn::Settings* settings = gw::appSettingsObject();
    if (!settings) return;
    // One block covers all three, so a setting that cannot be read leaves those after it unread
    // too; the wizard then opens with what it has and a warning in the log.
    try {
        // The splitter's state needs the restored size.
        restoreGeometry();
        if (gw::Splitter* splitter = findSplitter(m_selectEcuPage->picker()))
            splitter->stateSetting(String(kSplitterKey))->load(*settings);
        gw::GridColumnsSetting(*m_selectEcuPage->picker()->versionsGrid(), String(kColumnsKey))->load(*settings);
    } catch (const std::exception& e) {
        logging::warning(String("NewCalWizard: settings not read: ") + vorn::exceptionText(e));
    }
}

void NewCalWizard::saveSettings() {
    vorn::Settings* settings = gw::appSettingsObject();
    if (!settings) return;
    // Runs within the destructor, where an exception getting out would end the program; a failure
    // to write is therefore only logged.
    try {
        if (gw::Splitter* splitter = findSplitter(m_selectEcuPage->picker()))
            splitter->stateSetting(String(kSplitterKey))->save(*settings);
        gw::GridColumnsSetting(*m_selectEcuPage->picker()->versionsGrid(), String(kColumnsKey))->save(*settings);
    } catch (const std::exception& e) {
        logging::warning(String("NewCalWizard: settings not kept: ") + vorn::exceptionText(e));
    }
}

vorn::RefCountedGuardedPtr<vorncom::Calibration> NewCalWizard::calibration() {
    // Created on the first call and then shared. A failed attempt leaves the pointer empty, so the
    // next call tries again.
    if (!m_calibration.isAlive()) m_calibration = m_selectEcuPage->createCalibration();
    return m_calibration;
}

void NewCalWizard::accept() {
    try {
        vorn::RefCountedGuardedPtr<vorncom::Calibration> made = calibration();
        // Nothing was created, so finished is not raised and the wizard stays open for another
        // choice.
        if (!made.isAlive()) return;
        if (m_optionsPage->initDefaultsCheck()->GetValue()) vorncom::applyDefinitionDefaults(made.get(), 4);
        // Over the defaults when both are asked for.
        if (m_optionsPage->initErasedCheck()->GetValue()) vorncom::fillRegions(*made, 0xFF);
        // A handler of finished may destroy the wizard. The guarded pointer is then null, and the
        // base class is not called on an object that is gone.
        const vorn::GuardedPtr<NewCalWizard> self(this);
        finished(this, true);
        if (self.get()) gw::Wizard::accept();
    } catch (const vorn::Exception& e) {
        // A broken installation: the user may pick another version.
        vorn::appMessageBox(e.message(), wxOK | wxICON_ERROR, this);
    }
}

void NewCalWizard::reject() {
    // The same guard as in accept; the false tells the handlers that the wizard was given up.
    const vorn::GuardedPtr<NewCalWizard> self(this);
    finished(this, false);
    if (self.get()) gw::Wizard::reject();
}
