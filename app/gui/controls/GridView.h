#pragma once
// A grid on a work page whose rows, columns and cells scripts define: the
// script grid model in a sortable model grid, with an optional column
// header, and column widths that may be kept in the user settings under a
// key of the view's (views sharing a key share the widths; the one
// destroyed last wins). Scripts set "data" and "columns" and call
// "refresh" through the view's script class "GridView". GUI thread only.

#include "app/base/instruments/ViewPropertySets.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/GridViewModel.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/String.h"

#include <memory>
#include <vector>

namespace vorn {

namespace gui::wx {
class ModelGrid;
}

// The class of grid views in that script context: two internal fields and
// the members "data", "columns" and "refresh"; made once per context.
ScriptClassTemplatePtr gridViewClassTemplate(jscript::JScriptContext& context);

class GridView : public AppViewPanel, public GridViewPropertyAccess {
public:
    explicit GridView(wxWindow* parent);
    ~GridView() override;

    GridViewModel& model() { return *m_model; }
    ModelProxySort& sortProxy() { return *m_sort; }
    gui::wx::ModelGrid* grid() const { return m_grid; }

    bool showsHeader() const { return m_settings.showHeader; }
    // The header follows one turn of the event loop later.
    void setShowHeader(bool show);
    const String& columnWidthsSettingsKey() const { return m_settings.columnWidthsSettingsKey; }
    void setColumnWidthsSettingsKey(const String& key);
    // The settings path of the widths: "GridView/scripted/" and the key;
    // empty without a key.
    String columnWidthsPath() const;
    // The grid's column widths to and from that path; nothing without a key.
    void saveColumnWidths();
    void restoreColumnWidths();

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    void setSession(Session* session) override;
    // The common archive, then the column widths kept under the key.
    void serialize(Archive& ar) override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override {
        return gridViewClassTemplate(context);
    }
    gui::wx::Icon icon() const override;

    // ---- GridViewPropertyAccess ----
    const GridViewSettings& gridViewSettings() const override { return m_settings; }
    void setGridViewSettings(const GridViewSettings& settings) override;

    static constexpr const wchar_t* kSettingsPrefix = L"GridView/scripted/";

private:
    void updateHeader();
    void queueUpdateHeader();
    // Gives the kept widths to the columns once the script has made them.
    void applyKeptWidths();

    std::unique_ptr<GridViewModel> m_model;
    std::unique_ptr<ModelProxySort> m_sort;
    gui::wx::ModelGrid* m_grid = nullptr;
    GridViewSettings m_settings;
    std::vector<int> m_keptWidths;
    int m_widthsAppliedTo = -1;
};

}  // namespace vorn
