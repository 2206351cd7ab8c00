#include "app/gui/pclog/LogTransportConfigDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/pclog/LogChannelMappingPanel.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "app/gui/pclog/LogViewPanel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TabPage.h"
#include "logdata/config/gui/LogViewOptionsPanel.h"
#include "logdata/view/gui/LogLaneConfigPanel.h"

#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

namespace vorn {

namespace gw = gui::wx;

LogTransportConfigDialog::LogTransportConfigDialog(LogTransportPanel* transport)
    : gw::CustomDialog(transport, tr("Configure Log Playback"), String()), m_transport(transport) {
    SetWindowStyleFlag(GetWindowStyleFlag() | wxRESIZE_BORDER);
    setDestroyOnClose(true);
    setFitOnShow(false);
    setContentOrientation(wxVERTICAL);
    m_tabs = new gw::TabControl(this);
    yev::LogViewImpl* view = transport->logView() ? &transport->logView()->view() : nullptr;
    m_lanesPage = new yev::LogLaneConfigPanel(m_tabs, view);
    gw::TabBarPage lanes;
    lanes.label = tr("Lanes");
    m_tabs->addPage(m_lanesPage, lanes);
    m_mappingsPage = new LogChannelMappingPanel(m_tabs, transport);
    gw::TabBarPage page;
    page.label = tr("Channel Mappings");
    m_tabs->addPage(m_mappingsPage, page);
    if (view) {
        m_optionsPage = new yev::LogViewOptionsPanel(m_tabs, *view);
        gw::TabBarPage options;
        options.label = tr("Options");
        m_tabs->addPage(m_optionsPage, options);
    }
    // The tabs take the dialog's whole height.
    addContentSizer(1, wxEXPAND);
    addWindow(m_tabs, 1, wxEXPAND);

    m_paletteButton = new gw::Button(buttonPanel(), gw::findThemedPng(String("palette.png")), tr("Palette"));
    m_paletteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_transport->context().showPaletteDialog(); });
    leftButtons()->Add(m_paletteButton, 0, wxALIGN_CENTRE_VERTICAL);
    m_okButton = gw::createOkButton(buttonPanel());
    m_okButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); });
    rightButtons()->Add(m_okButton, 0, wxALIGN_CENTRE_VERTICAL);
    m_tabs->select(0);
    // At least 400 x 500, larger by what the widest and tallest page lacks
    // there, within the screen.
    SetSize(FromDIP(wxSize(400, 500)));
    Layout();
    m_tabs->Layout();
    growToShowPages();
    // Measured before the manager framed it and the toolkit laid it out,
    // the pages can still come out short once shown: measured again then.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (!IsShown()) return;
        CallAfter([guard = wxWeakRef<LogTransportConfigDialog>(this)] {
            if (guard) guard->growToShowPages();
        });
    });
}

void LogTransportConfigDialog::growToShowPages() {
    wxSize lacking(0, 0);
    for (wxWindow* page : {static_cast<wxWindow*>(m_lanesPage), static_cast<wxWindow*>(m_mappingsPage),
                           static_cast<wxWindow*>(m_optionsPage)})
        if (page && page->GetSize().x > 0 && page->GetSize().y > 0)
            lacking.IncTo(page->GetBestSize() - page->GetSize());
        else if (page)
            lacking.IncTo(page->GetBestSize() - m_lanesPage->GetSize());
    const wxSize has = GetSize();
    if (IsShown() && (has.x < 100 || has.y < 100)) return;  // not framed yet
    wxSize size = has + lacking;
    size.IncTo(has);
    const int display = wxDisplay::GetFromWindow(m_transport);
    size.DecTo(wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea().GetSize());
    // Under a window manager the toolkit may settle the frame at the size
    // it asked for before the pages were laid out, squeezing the lanes
    // page's buttons to nothing: the manager is told the least size that
    // shows every page.
    SetMinSize(size);
    if (size != has) {
        // A manager that keeps refusing is not asked for ever.
        if (IsShown() && ++m_regrowths > 3) return;
        SetSize(size);
        Layout();
    }
}

LogTransportConfigDialog::~LogTransportConfigDialog() = default;

void LogTransportConfigDialog::setMappings(const LogChannelMappings& mappings) { m_mappingsPage->setMappings(mappings); }

void LogTransportConfigDialog::refresh() {
    m_lanesPage->reloadFromView();
    m_mappingsPage->removeRows();
}

void LogTransportConfigDialog::reloadPages() {
    // The rows show what the handler has just been given rather than the
    // unlinked rows of a bare rebuild, so that the next edit on the page
    // does not drop the loaded links.
    m_lanesPage->reloadFromView();
    m_mappingsPage->setMappings(m_transport->mappings());
}

void LogTransportConfigDialog::accept() {
    const LogChannelMappings mappings = m_mappingsPage->mappings();
    checkMappings(mappings, false, [this](const String& warning) { appMessageBox(warning, wxOK, this); });
    m_transport->setDuplicatesAcknowledged(true);
    gw::CustomDialog::accept();
}

}  // namespace vorn
