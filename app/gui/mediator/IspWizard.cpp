#include "app/gui/mediator/IspWizard.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/install/DefinitionArchives.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/EcuMediator.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/gui/shell/ProgressDialog.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/utils.h>

namespace gw = vorn::gui::wx;
using vorn::String;

namespace {

String ispCompanyName() { return String(wxTheApp ? wxTheApp->GetVendorDisplayName() : wxString()); }

IspWizard::FirmwareReader& ispFirmwareReader() {
    static IspWizard::FirmwareReader reader;
    return reader;
}

// A firmware file's summary, read off the GUI thread: a file of many
// megabytes takes seconds, shown as progress over parent. False, info
// empty, when the user stopped it.
bool readFirmwareWithProgress(wxWindow* parent, const String& path, vorncom::FirmwareFileInfo& info) {
    vorncom::FirmwareFileInfo read;
    const IspWizard::FirmwareReader& reader = ispFirmwareReader();
    const bool done = gw::runWithProgress(
        parent, vorn::tr("Program Firmware"), vorn::tr("Reading %0...").arg(vorn::fileName(path)),
        [&](const gw::JobProgress& progress) {
            if (reader)
                reader(path, read, progress);
            else
                vorncom::identifyFirmwareFile(path, read, {}, progress);
        });
    info = done ? read : vorncom::FirmwareFileInfo();
    return done;
}

void ispAssignHelp(const char* id, wxWindow* window) {
    attachIspHelp(id, window);
}

}  // namespace

void attachIspHelp(const char* id, wxWindow* window) {
    if (!window) return;
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(id))
        vorn::AssignHelpId(*record, window);
    else
    {
        vorn::HelpIdData bare;
        bare.id = id;
        vorn::AssignHelpId(bare, window);
    }
}

vorn::GuardedPtr<IspWizard>& activeIspWizard() {
    static vorn::GuardedPtr<IspWizard> wizard;
    return wizard;
}

// ---- pages ----

IspPage::IspPage(IspWizard* wizard) : gw::WizardPage(wizard) {}

IspWizard* IspPage::ispWizard() const { return static_cast<IspWizard*>(wizard()); }

wxSizer* ispSafetyWarningBox(wxWindow* parent) {
    auto* box = new wxBoxSizer(wxHORIZONTAL);
    auto* image = new gw::ImageWidget(parent, gw::findThemedPng(String("warning.48x48.png")));
    const String text =
        vorn::tr("Warning: care must be taken to avoid loss of life / damage to \nthe ECU and / or damage to connected "
                 "systems.\n\nIt is possible for the ECU to exhibit unexpected behaviour\nduring and/or after this "
                 "process.\n\nFor example, it is possible that the ECU may unexpectedly\nsupply power to electric "
                 "motors, coils, fuel pumps etc.\n\nBefore continuing, disconnect any non-essential systems and "
                 "\nconnections from the ECU and ensure that the power source is \nstable.\n\nWe strongly recommend "
                 "that this process is not undertaken \nin-vehicle / in-system but externally with a desktop power "
                 "supply.\n\n%0 accepts no liability for damage caused by this process.\n\n")
            .arg(ispCompanyName());
    auto* label = new gw::Label(parent, text);
    box->Add(image, 0, wxALL, gw::defaultSpacing());
    box->Add(label, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    return box;
}

IspPageAuto::IspPageAuto(IspWizard* wizard) : IspPage(wizard) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* bitmap = new wxStaticBitmap(this, wxID_ANY, gw::bitmapOfResource(String("icon_chip_big_png")),
                                      wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    m_label = new gw::Label(this, vorn::tr("Update ECU firmware.\n\n") + vorn::tr("Click 'Next' to continue."));
    m_label->setAutoWrap(true);
    row->Add(bitmap, 0, wxALL, gw::defaultSpacing());
    row->Add(m_label, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    sizer->Add(row, 0, wxEXPAND);
    sizer->Add(ispSafetyWarningBox(this), 1, wxEXPAND);
    SetSizer(sizer);
}

void IspPageAuto::updateText() {
    m_label->SetLabel(isp::autoSummary(ispWizard()->autoRequest(), [this](const String& path) {
        vorncom::FirmwareFileInfo info;
        try {
            readFirmwareWithProgress(this, path, info);
        } catch (const std::exception&) {
        }
        return info.identity.displayNameOrUnknown();
    }));
    Layout();
}

// ---- the wizard ----

IspWizard::IspWizard(wxWindow* parent, EcuMediator* mediator)
    : gw::Wizard(parent, vorn::tr("Program Firmware"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, wxID_ANY),
      m_mediator(mediator) {
    SetName("IspWizard");
    if (activeIspWizard().get() != this) activeIspWizard() = this;
    m_autoPage = new IspPageAuto(this);
    m_firmwarePage = new IspPageSelectFin(this);
    m_installVynPage = new IspPageInstallVyn(this);
    m_badFirmwarePage = new IspPageBadFin(this);
    m_calibrationPage = new IspPageSelectCal(this);
    m_sequencePage = new IspPageSelectSequence(this);
    m_programmingPage = new IspPagePerformComms(this);
    m_successPage = new IspPageSuccess(this);
    m_errorPage = new IspPageError(this);
    for (gw::WizardPage* page : std::initializer_list<gw::WizardPage*>{
             m_autoPage, m_firmwarePage, m_installVynPage, m_badFirmwarePage, m_calibrationPage, m_sequencePage,
             m_programmingPage, m_successPage, m_errorPage})
        addPage(page);
    createLayout();
    // Room for the longest page (the firmware page with its safety warning).
    wxSize size = GetSize();
    size.IncTo(GetBestSize());
    SetSize(size);
    Centre(wxBOTH);
    registerHelp();
    m_firmwarePage->chain(m_calibrationPage);
    m_installVynPage->chain(m_calibrationPage);
    m_calibrationPage->chain(m_sequencePage);
    m_badFirmwarePage->chain(m_sequencePage);
    m_sequencePage->chain(m_programmingPage);
    m_programmingPage->chain(m_errorPage);
    try {
        vorncom::EcuInstallHandler::instance().installationsChanged.connect(
            [this](vorncom::EcuInstallHandler*) { onInstallationsChanged(); }, this);
    } catch (const std::exception& e) {
        vorn::logging::warning(String("IspWizard: no installation handler: ") + vorn::exceptionText(e));
    }
}

IspWizard::~IspWizard() = default;

void IspWizard::setFirmwareReader(FirmwareReader reader) { ispFirmwareReader() = std::move(reader); }

void IspWizard::readInfo(const String& path, vorncom::FirmwareFileInfo& info) {
    m_readingStopped = !readFirmwareWithProgress(this, path, info);
}

EcuMediator* IspWizard::mediator() const { return m_mediator.get(); }

void IspWizard::registerHelp() {
    ispAssignHelp("IspWizard/pageAuto", m_autoPage);
    ispAssignHelp("IspWizard/pageFin", m_firmwarePage);
    ispAssignHelp("IspWizard/pageInstallEcu", m_installVynPage);
    ispAssignHelp("IspWizard/pageBadFin", m_badFirmwarePage);
    ispAssignHelp("IspWizard/pageCal", m_calibrationPage);
    ispAssignHelp("IspWizard/pageSelectSequence", m_sequencePage);
    ispAssignHelp("IspWizard/pageComms", m_programmingPage);
    ispAssignHelp("IspWizard/pageSuccess", m_successPage);
    ispAssignHelp("IspWizard/pageError", m_errorPage);
    ispAssignHelp("IspWizard/backButton", backButton());
    ispAssignHelp("IspWizard/nextButton", nextButton());
    ispAssignHelp("IspWizard/cancelButton", cancelButton());
    ispAssignHelp("IspPageAuto/label", m_autoPage->label());
}

gw::WizardPage* IspWizard::startPage() const {
    return m_autoMode ? static_cast<gw::WizardPage*>(m_autoPage) : m_firmwarePage;
}

void IspWizard::showPage(gw::WizardPage* page) {
    if (page == m_autoPage)
        m_autoPage->chain(m_programmingPage);
    else if (page == m_firmwarePage || page == m_installVynPage)
        page->chain(m_calibrationPage);
    else if (page == m_calibrationPage || page == m_badFirmwarePage)
        page->chain(m_sequencePage);
    else if (page == m_sequencePage)
        page->chain(m_programmingPage);
    if (gw::Button* next = nextButton()) {
        const wxSize size = next->GetSize();
        if (page == m_successPage)
            next->setBitmap(gw::findThemedPng(String("tick.png")).bitmap(next));
        else if (page == m_errorPage)
            next->setBitmap(gw::findThemedPng(String("cross.png")).bitmap(next));
        else
            next->setBitmap(wxNullBitmap);
        next->SetSize(size);
        next->SetMinSize(size);
    }
    if (gw::Button* cancel = cancelButton()) cancel->Show(page != m_successPage && page != m_errorPage);
    gw::Wizard::showPage(page);
    Layout();
}

void IspWizard::setFirmwareFile(const String& path) {
    if (m_updatingFirmware) return;
    m_updatingFirmware = true;
    m_readingStopped = false;
    m_firmwarePath = path;
    m_firmwarePage->setFirmwarePicker(path);
    try {
        // No file is no firmware: nothing to read, nothing to report.
        if (path.empty())
            m_firmwareInfo = vorncom::FirmwareFileInfo();
        else
            readInfo(path, m_firmwareInfo);
        m_firmwarePage->onFirmwareInfo(m_firmwareInfo);
    } catch (const std::exception& e) {
        m_firmwareInfo = vorncom::FirmwareFileInfo();
        vorn::appMessageBox(vorn::tr("An error occurred reading firmware image:\n\n") + vorn::exceptionText(e),
                            wxOK | wxICON_ERROR, this);
    }
    updateTitle();
    m_updatingFirmware = false;
}

void IspWizard::setMainProcessorFile(const String& path) {
    if (m_updatingFirmware) return;
    m_updatingFirmware = true;
    m_readingStopped = false;
    m_mainProcessorPath = path;
    m_firmwarePage->setMainProcessorPicker(path);
    try {
        if (path.empty())
            m_mainProcessorInfo = vorncom::FirmwareFileInfo();
        else
            readInfo(path, m_mainProcessorInfo);
    } catch (const std::exception& e) {
        m_mainProcessorInfo = vorncom::FirmwareFileInfo();
        vorn::appMessageBox(vorn::tr("An error occurred reading firmware image:\n\n") + vorn::exceptionText(e),
                            wxOK | wxICON_ERROR, this);
    }
    updateTitle();
    m_updatingFirmware = false;
}

void IspWizard::updateTitle() { SetTitle(isp::wizardTitle(m_firmwareInfo)); }

void IspWizard::reloadFirmwareFiles() {
    setFirmwareFile(m_firmwarePath);
    setMainProcessorFile(m_mainProcessorPath);
}

void IspWizard::setVynToInstall(const String& path, bool reinstall) {
    m_vynToInstallPath = path;
    m_reinstallVyn = reinstall;
}

String IspWizard::vynToInstall() const {
    return m_reinstallVyn && !m_vynToInstallPath.empty() && vorn::fileExists(m_vynToInstallPath) ? m_vynToInstallPath
                                                                                                 : String();
}

void IspWizard::routeAfterFirmware() {
    gw::WizardPage* current = currentPage();
    try {
        isp::RouteInput input;
        input.main = m_firmwareInfo;
        input.second = m_mainProcessorInfo;
        input.secondSet = !m_mainProcessorPath.empty();
        input.reinstall = m_reinstallVyn;
        input.vynToInstall = m_vynToInstallPath;
        const isp::Route route = isp::routeAfterFirmware(input, [this](const String& vynPath) {
            vorncom::EcuInstallHandler::instance().installFile(vynPath);
            readInfo(m_firmwarePath, m_firmwareInfo);
            return m_firmwareInfo;
        });
        m_firmwareInfo = route.main;
        if (route.notice == isp::InstallNotice::Incompatible)
            m_installVynPage->showIncompatible(route.noticeIdentity, route.base);
        else if (route.notice != isp::InstallNotice::None)
            m_installVynPage->setIdentity(route.noticeIdentity);
        gw::WizardPage* next = nullptr;
        switch (route.next) {
        case isp::Page::BadFirmware: next = m_badFirmwarePage; break;
        case isp::Page::InstallVyn: next = m_installVynPage; break;
        case isp::Page::Calibration: next = m_calibrationPage; break;
        case isp::Page::Sequence: next = m_sequencePage; break;
        }
        if (route.next == isp::Page::BadFirmware) {
            if (current) current->chain(m_badFirmwarePage);
            return;
        }
        if (current == m_installVynPage) {
            if (next == m_installVynPage && m_installVynPage->programAnywayCheck()->IsChecked()) next = m_calibrationPage;
            m_installVynPage->setNext(next);
            current = m_firmwarePage;
        }
        if (current && current != next) current->chain(next);
        if (route.hasCalibrationIdentity) m_calibrationPage->setIdentity(route.calibrationIdentity);
        m_sequencePage->setCalibrationSteps(route.calibrationSteps);
        m_sequencePage->refresh();
    } catch (const std::exception& e) {
        vorn::appMessageBox(vorn::tr("An error occurred checking firmware:\n\n") + vorn::exceptionText(e),
                            wxOK | wxICON_ERROR, this);
        if (current) current->chain(m_badFirmwarePage);
    }
}

void IspWizard::finish(vorncom::EcuError result) {
    gw::WizardPage* page = m_successPage;
    if (result != 0) {
        m_errorPage->label()->SetLabel(vorncom::ecuErrorText(result));
        page = m_errorPage;
    }
    m_sequencePage->chain(page);
    if (currentPage() != page) showPage(page);
}

void IspWizard::startAutoUpgrade(const AutoUpgradeRequest& request) {
    m_autoMode = true;
    m_autoRequest = request;
    if (EcuMediator* m = mediator(); m && m->calibration()) {
        auto* api = dynamic_cast<vorncom::CommsApi*>(m->calibration()->comms());
        if (!api || !api->isConnected()) m_disconnectAfterSuccess = true;
    }
    if (!request.coProcessorFirmwareFile.empty()) {
        setFirmwareFile(request.coProcessorFirmwareFile);
        setMainProcessorFile(request.mainFirmwareFile);
    } else {
        setFirmwareFile(request.mainFirmwareFile);
    }
    for (gw::WizardPage* page : std::initializer_list<gw::WizardPage*>{m_firmwarePage, m_installVynPage, m_badFirmwarePage,
                                                                       m_calibrationPage, m_sequencePage})
        page->unlink();
    m_programmingPage->clearPrevious();
    m_autoPage->updateText();
    m_autoPage->Enable(true);
}

void IspWizard::onInstallationsChanged() {
    if (currentPage() != m_installVynPage) return;
    setFirmwareFile(m_firmwarePath);
    m_installVynPage->setIdentity(m_firmwareInfo.identity);
    if (currentPage() == m_installVynPage && m_firmwareInfo.definitionInstalled) goNext();
}

void IspWizard::bringForward() {
    Show(true);
    Raise();
    // GTK's request yields to the event loop: only from inside one.
    if (wxEventLoopBase::GetActive()) RequestUserAttention(1);
}

// ---- the definition-file field ----

VynFileBrowseEdit::VynFileBrowseEdit(wxWindow* parent, const wxString& buttonLabel)
    : gw::AbstractFileBrowseEdit(parent, buttonLabel) {
    setWildcard(qvcore::definitionFileFilter(1));
    setFilterPattern(qvcore::definitionFilePatterns(1));
    setPath(appSettings().user.lastVyn);
}

void VynFileBrowseEdit::browse() {
    m_chosen = false;
    gw::AbstractFileBrowseEdit::browse();
    if (!chosenInDialog() || path().empty()) return;
    appSettings().user.lastVyn = path();
    try {
        appSettings().user.save();
    } catch (const std::exception& e) {
        vorn::logging::warning(String("VynFileBrowseEdit: settings not saved: ") + vorn::exceptionText(e));
    }
}
