#pragma once
// "Grid Editor": gives a table or map of a conversion template's To side
// its own raw value per site. The item shows in the program's table or map
// grid over a private calibration of the To definition, filled from the
// template; the grid's tools edit it with the dialog's own undo history,
// and OK writes every site back as a per-site entry. Cancel keeps the
// template as it was. Tables and maps keep separate sizes.
//
// GUI thread only.

#include "framework/core/Command.h"
#include "framework/core/GuardedPtr.h"
#include "framework/gui/shell/Dialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class CommonGridPanel;
class Session;

namespace qvcore {
class ConvTemplate;
}

namespace vorncom {

class Calibration;
class Ecu;
class MetaObject;

class ConvTemplateGridDialog : public vorn::gui::wx::Dialog {
public:
    // Throws vorn::Exception "Invalid Object Type" when kind is neither the
    // tables' nor the maps' or the To definition has no such object.
    ConvTemplateGridDialog(wxWindow* parent, qvcore::ConvTemplate& document, uint16_t kind, int toIndex);
    ~ConvTemplateGridDialog() override;

    // The template's values into the private calibration.
    void loadValues();
    // Every site's raw value into the template as per-site entries.
    void storeValues();
    // OK: stores, then ends with OK.
    void accept() override;

    // "ConvTemplateGridDialog/<kind>/geometry".
    static vorn::String geometryKeyFor(uint16_t kind);

    MetaObject* object() const { return m_object; }
    Calibration* calibration() const;
    CommonGridPanel* grid() const { return m_grid; }
    int siteCount() const { return m_sites; }

private:
    // The site of entry k.
    std::vector<uint32_t> siteOf(int k) const;

    qvcore::ConvTemplate& m_document;
    uint16_t m_kind;
    int m_toIndex;
    vorn::CommandHistory m_history;
    std::unique_ptr<Ecu> m_ecu;
    vorn::RefCountedGuardedPtr<Calibration> m_calibration;
    std::unique_ptr<Session> m_session;
    MetaObject* m_object = nullptr;
    int m_sites = 0;
    int m_secondAxisSites = 0;
    CommonGridPanel* m_grid = nullptr;
};

}  // namespace vorncom
