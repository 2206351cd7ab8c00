/*
 * Shows what is known about the connected ECU as an HTML page and reads the missing strings from
 * it in the background. The panel reaches the ECU through a mediator; setting one connects to its
 * definition reset and refreshes. A refresh queues the reads as one linked chain, starts the first
 * and draws the page, which is drawn again as each read finishes. The two dialogs wrap the same
 * panel with different buttons and must call finishLayout last, since it installs the sizer and
 * triggers the first refresh.
 */
#include "app/gui/install/EcuInfo.h"

#include "app/base/install/EcuInfoPage.h"
#include "ecu/definition/EcuString.h"
#include "ecu/operations/EcuChecks.h"
#include "ecu/operations/EcuTransaction.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/EcuComms.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/sizer.h>

namespace qvcore {

namespace gw = vorn::gui::wx;
using vorn::String;

namespace {

constexpr const wchar_t* kInfoGeometryKey = L"EcuInfoDialogBase/geometry/v2";

}  // namespace

// ---- the panel ------------------------------------------------------------------

EcuInfoPanel::EcuInfoPanel(wxWindow* parent) : gw::Panel(parent) {
    m_html = new gw::HtmlView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO, "htmlWindow");
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_html, 1, wxEXPAND | wxALL, gw::defaultSpacing());
    SetSizer(box);
}

EcuInfoPanel::~EcuInfoPanel() = default;

// Looked up at each use, so a mediator that has gone away or has no calibration gives null;
// callers have to test for it.
vorncom::Ecu* EcuInfoPanel::session() const {
    vorncom::IEcuTxnMediator* mediator = m_mediator.get();
    return mediator ? mediator->calibration() : nullptr;
}

void EcuInfoPanel::setMediator(vorncom::IEcuTxnMediator* mediator) {
    if (mediator == m_mediator.get()) return;
    m_reading = false;
    // Dropped here because connectSession returns early without an ECU; the old one's reset would
    // otherwise go on refreshing this panel.
    m_definitionReset.disconnect();
    m_mediator = vorn::GuardedPtr<vorncom::IEcuTxnMediator>(mediator);
    // Needs m_mediator already replaced, as session() reads it.
    connectSession();
    refresh();
}

void EcuInfoPanel::connectSession() {
    vorncom::Ecu* ecu = session();
    if (!ecu) return;
    m_definitionReset = ecu->definitionReset.connect(
        [this] {
            // Cleared so that reads can start later if the ECU is not connected now: readFromEcu
            // then returns early, and the next identified status gets through commsStatusChanged.
            m_reading = false;
            refresh();
        },
        this);
}

// Reading comes first because it sets the serial text, placeholder included, that the page shows.
void EcuInfoPanel::refresh() {
    readFromEcu();
    showPage();
}

void EcuInfoPanel::commsStatusChanged(uint32_t status) {
    // m_reading stays set after the chain has finished, so repeated identified statuses do not
    // read everything again. A new mediator or a definition reset clears it.
    if (!m_reading && (status & vorncom::CommsStatus::kIdentified)) readFromEcu();
}

void EcuInfoPanel::readFromEcu() {
    if (!m_mediator.get()) return;
    // Forgetting the earlier reads also means that a late completion of an old serial read no
    // longer matches in onReadFinished and cannot overwrite the new text.
    m_serialRead.reset();
    m_pending.clear();
    vorncom::Ecu* ecu = session();
    vorncom::Vyn* vyn = ecu ? ecu->definition().get() : nullptr;
    const bool connected = ecu && ecu->comms() && (ecu->comms()->statusWord() & vorncom::CommsStatus::kConnected);
    if (!vyn || !connected) {
        m_serialText = vorn::tr("{Not Connected}");
        return;
    }
    const vorncom::EcuString* serial = vyn->serialNumberString();
    if (serial && serial->isValid()) {
        // A serial number already known is shown meanwhile, otherwise a placeholder; the read is
        // queued in both cases.
        m_serialText = ecu->serialNumber().empty() ? String(vorn::tr("{Reading from ECU...}"))
                                                   : serialNumberText(ecu->serialNumber());
        m_serialRead = queueRead(vorn::tr("Serial Number"), serial->baseDataRef(), serial->length());
    } else {
        m_serialText.clear();
    }
    // The product-ID object of other definition formats has no counterpart
    // in these definitions; the information strings follow.
    const vorncom::EcuItemCollection& strings = vyn->ecuStrings();
    for (int i = 0; i < strings.count(); ++i) {
        const auto* string = dynamic_cast<const vorncom::EcuString*>(strings.at(i));
        // The serial number may also be in this collection and is queued already, so it is
        // skipped; items that are not strings fail the cast.
        if (string && string->isValid() && string != serial)
            queueRead(string->name(), string->baseDataRef(), string->length());
    }
    const vorncom::EcuString* calibrationName = vyn->fixedString(vorncom::Vyn::kCalibrationName);
    if (calibrationName && calibrationName->isValid())
        queueRead(vorn::tr("Calibration Name"), calibrationName->baseDataRef(), calibrationName->length());
    if (m_pending.empty()) return;
    m_reading = true;
    // Only the head is started, the rest follow through their next links. The local pointer keeps
    // it alive should it complete during the call and be erased from m_pending.
    const TransactionPtr first = m_pending.front();
    m_mediator.get()->runImmediately(first.get(), vorncom::EcuCommsSignals());
}

EcuInfoPanel::TransactionPtr EcuInfoPanel::queueRead(const String& title, const vorncom::EcuDataRef& ref, int count) {
    TransactionPtr read(new vorncom::EcuReadArray(String(vorn::tr("Reading %0").arg(title)), ref, count));
    // Linked before the push, while back() is still the previous read. Queueing A, B and C gives A
    // to B to C, run in that order.
    if (!m_pending.empty()) m_pending.back()->setNext(read);
    m_pending.push_back(read);
    read->completed.connect([this](vorncom::EcuError, vorncom::EcuTransaction* t) { onReadFinished(t); }, this);
    return read;
}

void EcuInfoPanel::onReadFinished(vorncom::EcuTransaction* transaction) {
    if (m_serialRead && transaction == m_serialRead.get())
        m_serialText = serialNumberText(static_cast<vorncom::EcuReadArray*>(transaction)->data);
    std::erase_if(m_pending, [transaction](const TransactionPtr& t) { return t.get() == transaction; });
    showPage();
}

void EcuInfoPanel::showPage() {
    EcuInfoFacts facts;
    // Without a session the facts stay at their defaults and only the serial text is filled in.
    if (vorncom::Ecu* ecu = session()) {
        facts.hasSession = true;
        facts.definition = ecu->definition().get();
        facts.calibration = ecu->calibration().get();
        if (ecu->comms()) facts.reported = ecu->comms()->identity();
        facts.coProVersion = ecu->coProVersionText;
    }
    facts.serialText = m_serialText;
    m_body = ecuInfoBody(facts);
    gw::HtmlColourText page;
    page.body = m_body;
    m_html->setPage(page.toHtml());
}

// ---- the dialogs ----------------------------------------------------------------

EcuInfoDialogBase::EcuInfoDialogBase(wxWindow* parent, const String& title)
    : gw::Dialog(parent, title, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // Created here but placed by the derived constructors, each of which puts it into its own
    // sizer.
    m_panel = new EcuInfoPanel(this);
}

EcuInfoDialogBase::~EcuInfoDialogBase() = default;

void EcuInfoDialogBase::finishLayout(wxSizer* main) {
    SetSizer(main);
    SetSize(gw::scaleSize(this, 420, 540));
    CentreOnParent(wxBOTH);
    m_panel->refresh();
    // Set after the default size and centring, so these are not applied over what the key brings
    // back.
    setGeometryKey(String(kInfoGeometryKey));
}

EcuInfoDialog::EcuInfoDialog(wxWindow* parent) : EcuInfoDialogBase(parent, vorn::tr("ECU Information")) {
    const int gap = gw::defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_panel, 1, wxEXPAND | wxALL, gap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    row->Add(gw::createOkButton(this), 0);
    main->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    finishLayout(main);
}

VerifyEcuInfoDialog::VerifyEcuInfoDialog(wxWindow* parent)
    : EcuInfoDialogBase(parent, vorn::tr("Verify ECU Information")) {
    const int gap = gw::defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_panel, 1, wxEXPAND | wxALL, gap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new gw::Label(this, vorn::tr("Do you want to continue with programming?")), 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer();
    m_continue = new gw::Button(this, vorn::tr("Continue"));
    // Continue ends the dialog through accept(), which lets the caller tell a go-ahead from
    // Cancel.
    m_continue->clicked.connect([this] { accept(); }, this);
    row->Add(m_continue, 0, wxRIGHT, gap);
    row->Add(gw::createCancelButton(this), 0);
    main->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    finishLayout(main);
}

}  // namespace qvcore
