#include "app/gui/conversion/ConvTemplateGridDialog.h"

#include "app/base/conversion/ConvTemplate.h"
#include "app/base/session/Session.h"
#include "app/gui/tables/GridViews.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/Ecu.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/sizer.h>

#include <string>

namespace gw = vorn::gui::wx;
using qvcore::ConvTemplate;
using vorn::String;
using vorn::tr;

namespace vorncom {

namespace {

void attachGridHelp(wxWindow* window, const char* topic) {
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure(topic), window);
}

SiteIndex siteIndex(const std::vector<uint32_t>& site) { return SiteIndex(site.data(), int(site.size())); }

MetaObject* objectOf(const ConvTemplate& document, uint16_t kind, int toIndex) {
    Vyn* to = document.toDefinition.get();
    const String name = document.itemName(1, kind, toIndex);
    if (!to || name.empty()) return nullptr;
    if (kind == ConvTemplate::kTables) return to->findTableByName(name);
    if (kind == ConvTemplate::kMaps) return to->findMapByName(name);
    return nullptr;
}

// Checked before the window is made, so that a refused item leaves no
// window behind.
wxWindow* checkedParent(wxWindow* parent, const ConvTemplate& document, uint16_t kind, int toIndex) {
    if (!objectOf(document, kind, toIndex)) throw vorn::Exception(tr("Invalid Object Type"));
    return parent;
}

}  // namespace

String ConvTemplateGridDialog::geometryKeyFor(uint16_t kind) {
    return String("ConvTemplateGridDialog/") + String(std::to_string(kind).c_str()) + String("/geometry");
}

ConvTemplateGridDialog::ConvTemplateGridDialog(wxWindow* parent, ConvTemplate& document, uint16_t kind, int toIndex)
    : gw::Dialog(checkedParent(parent, document, kind, toIndex), wxString(tr("Grid Editor")), wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER, wxID_ANY,
                 wxT("ConvTemplateGridDialog")),
      m_document(document),
      m_kind(kind),
      m_toIndex(toIndex) {
    Vyn* to = document.toDefinition.get();
    const String name = document.itemName(1, kind, toIndex);
    m_object = objectOf(document, kind, toIndex);

    auto* info = new gw::Label(this, wxString(name));
    info->SetName(wxT("infoLabel"));
    info->SetFont(info->GetFont().Bold());
    attachGridHelp(info, "ConvTemplateGridDialog/infoLabel");

    // The grid edits a calibration of its own, with its own undo history:
    // nothing reaches the program's sessions until OK.
    m_ecu = std::make_unique<Ecu>();
    m_ecu->setUndoHandler(&m_history);
    m_calibration = Calibration::create(to);
    m_ecu->setCalibration(m_calibration.get());
    m_session = std::make_unique<Session>(m_ecu.get(), nullptr, Session::kPrivate);
    m_sites = vorncom::intSites(m_object->siteCount(m_calibration.get()));
    if (kind == ConvTemplate::kMaps) {
        MetaObject* second = m_object->axis(1, m_calibration.get());
        m_secondAxisSites = second ? vorncom::intSites(second->siteCount(m_calibration.get())) : 1;
    }

    if (kind == ConvTemplate::kTables)
        m_grid = new TableGridPanel(this);
    else
        m_grid = new MapGridPanel(this);
    m_grid->SetName(wxT("grid"));
    m_grid->setSession(m_session.get());
    m_grid->setMetaObjectModel(m_session->metaObjectModel(m_object));
    attachGridHelp(m_grid, "ConvTemplateGridDialog/grid");

    auto* ok = gw::createOkButton(this);
    ok->SetName(wxT("okButton"));
    ok->SetToolTip(tr("Keep these values for every site"));
    attachGridHelp(ok, "ConvTemplateGridDialog/okButton");
    auto* cancel = gw::createCancelButton(this);
    cancel->SetName(wxT("cancelButton"));
    cancel->SetToolTip(tr("Close without changing the template"));
    attachGridHelp(cancel, "ConvTemplateGridDialog/cancelButton");
    SetEscapeId(wxID_CANCEL);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { accept(); });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(info, 0, wxEXPAND | wxALL, 5);
    column->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    column->Add(buttons, 0, wxEXPAND);
    SetSizer(column);

    loadValues();
    SetSize(kind == ConvTemplate::kTables ? gw::scaleSize(this, 400, 150) : gw::scaleSize(this, 400, 400));
    CentreOnParent();
    setGeometryKey(geometryKeyFor(kind));
    restoreGeometry();
}

ConvTemplateGridDialog::~ConvTemplateGridDialog() {
    if (m_grid) m_grid->setMetaObjectModel(nullptr);
}

Calibration* ConvTemplateGridDialog::calibration() const { return m_calibration.get(); }

std::vector<uint32_t> ConvTemplateGridDialog::siteOf(int k) const {
    return ConvTemplate::entrySite(k, m_kind == ConvTemplate::kMaps ? m_secondAxisSites : 0);
}

void ConvTemplateGridDialog::loadValues() {
    const std::vector<Var> values = m_document.gridValues(m_kind, m_toIndex, m_sites);
    for (int k = 0; k < int(values.size()); ++k)
        m_object->setRaw(values[std::size_t(k)], siteIndex(siteOf(k)), MetaObject::kSetterMode, m_calibration.get());
    // What loading wrote is no step the user can undo.
    m_history.clear();
}

void ConvTemplateGridDialog::storeValues() {
    std::vector<Var> values;
    values.reserve(std::size_t(m_sites));
    for (int k = 0; k < m_sites; ++k) values.push_back(m_object->getRaw(siteIndex(siteOf(k)), nullptr, m_calibration.get()));
    m_document.assignSiteValues(m_kind, m_toIndex, values);
    m_document.modified = true;
}

void ConvTemplateGridDialog::accept() {
    storeValues();
    endDialog(wxID_OK);
}

}  // namespace vorncom
