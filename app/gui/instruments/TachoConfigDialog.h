#pragma once
// The round gauge's configuration dialog: a title field, four pages
// ("General", "Thesholds", "Colours", "Appearance"), "Edit Global Settings"
// and OK. Every control writes into the view or its renderer at once, so the
// gauge follows the dialog; OK only closes it. Modeless, one per view, and
// reloaded from the view whenever its settings or its channel change. With
// "Edit Global Settings" the Colours and Appearance grids edit the style the
// layout's new tachos start from, and the other two pages are disabled.
// Its geometry and the grids' name columns are kept in the user settings.
// GUI thread only.

#include "framework/core/Settings.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

class ObjectSelectorControl;
class wxCheckBox;

namespace vorncom {
class VarEdit;
}

namespace vorn {

class PropertyModel;
class TachoView;
class TachoRenderer;
struct TachoStyle;
class GaugeThresholdsPanel;

namespace gui::wx {
class ButtonEdit;
class PropertyGrid;
class SpinBoxDouble;
class TabControl;
class TextEdit;
}  // namespace gui::wx

class TachoConfigDialog;

class TachoConfigGeneral : public gui::wx::Panel {
public:
    TachoConfigGeneral(wxWindow* parent, TachoConfigDialog& dialog, TachoView& view);
    void load();

    // The program's object selector over the calibration's parameters; where
    // none is installed, inputObject instead: the channel's name with "..."
    // for the gauge's channel picker. Exactly one of the two is set.
    ObjectSelectorControl* inputSelector = nullptr;
    gui::wx::ButtonEdit* inputObject = nullptr;
    // "Not Set" while empty: the dial then takes that end from the channel.
    vorncom::VarEdit* minimum = nullptr;
    vorncom::VarEdit* maximum = nullptr;
    gui::wx::SpinBoxDouble* multiplier = nullptr;
    gui::wx::TextEdit* innerLabel = nullptr;
    wxCheckBox* showValue = nullptr;
    gui::wx::SpinBoxDouble* majorTicks = nullptr;
    gui::wx::SpinBoxDouble* minorTicks = nullptr;
    gui::wx::SpinBoxDouble* fontSize = nullptr;
    gui::wx::SpinBoxDouble* innerFontSize = nullptr;
    wxCheckBox* innerFontSizeUsesFontSize = nullptr;
    gui::wx::SpinBoxDouble* valueFontSize = nullptr;
    wxCheckBox* valueFontSizeUsesFontSize = nullptr;
    gui::wx::SpinBoxDouble* labelDecimals = nullptr;
    wxCheckBox* labelDecimalsAuto = nullptr;
    gui::wx::SpinBoxDouble* valueDecimals = nullptr;
    wxCheckBox* valueDecimalsAuto = nullptr;

private:
    void loadInput();
    void fontSizeFollows(gui::wx::SpinBoxDouble* spin, wxCheckBox* box, double TachoStyle::*member);
    void decimalsFollow(gui::wx::SpinBoxDouble* spin, wxCheckBox* box, int TachoStyle::*member);
    void changed();

    TachoConfigDialog& m_dialog;
    TachoView& m_view;
};

class TachoConfigThresholds : public gui::wx::Panel {
public:
    TachoConfigThresholds(wxWindow* parent, TachoConfigDialog& dialog, TachoView& view);
    void load();
    GaugeThresholdsPanel* panel() const { return m_panel; }

private:
    TachoConfigDialog& m_dialog;
    TachoView& m_view;
    GaugeThresholdsPanel* m_panel = nullptr;
};

// A grid over some style settings of the view's renderer or of the
// layout-wide style.
class TachoConfigStylePage : public gui::wx::Panel {
public:
    TachoConfigStylePage(wxWindow* parent, const wxString& name, TachoView& view, std::vector<const char*> keys);
    ~TachoConfigStylePage() override;
    // Shows the view's own settings, or the layout-wide ones.
    void show(bool global);
    void refresh();
    gui::wx::PropertyGrid* grid() const { return m_grid; }
    PropertyModel* model() const { return m_model.get(); }
    bool showsGlobal() const { return m_global; }

private:
    TachoView& m_view;
    std::vector<const char*> m_keys;
    std::unique_ptr<PropertyModel> m_model;
    gui::wx::PropertyGrid* m_grid = nullptr;
    bool m_global = false;
};

class TachoConfigColours : public TachoConfigStylePage {
public:
    TachoConfigColours(wxWindow* parent, TachoView& view);
};

class TachoConfigAppearance : public TachoConfigStylePage {
public:
    TachoConfigAppearance(wxWindow* parent, TachoView& view);
};

class TachoConfigDialog : public gui::wx::Dialog {
public:
    TachoConfigDialog(wxWindow* parent, TachoView* view);
    ~TachoConfigDialog() override;

    // Nothing while a reload runs.
    void load();
    bool reloading() const { return m_reloading; }
    void onEditGlobal(bool global);

    TachoView& view() { return *m_view; }
    gui::wx::TextEdit* titleEdit() const { return m_title; }
    gui::wx::TabControl* tabs() const { return m_tabs; }
    wxCheckBox* editGlobal() const { return m_editGlobal; }
    TachoConfigGeneral* general() const { return m_general; }
    TachoConfigThresholds* thresholds() const { return m_thresholds; }
    TachoConfigColours* colours() const { return m_colours; }
    TachoConfigAppearance* appearance() const { return m_appearance; }

private:
    TachoView* m_view;
    gui::wx::TextEdit* m_title = nullptr;
    gui::wx::TabControl* m_tabs = nullptr;
    wxCheckBox* m_editGlobal = nullptr;
    TachoConfigGeneral* m_general = nullptr;
    TachoConfigThresholds* m_thresholds = nullptr;
    TachoConfigColours* m_colours = nullptr;
    TachoConfigAppearance* m_appearance = nullptr;
    bool m_reloading = false;
    SettingsProperties m_kept;
};

}  // namespace vorn
