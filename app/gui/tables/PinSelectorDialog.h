#pragma once
// The searchable dialog of a pin selector: a search box over the pins of
// one pin model, the grid of the matching pins, the pin code (with an
// invert toggle where the model allows negative codes) and the live state
// of the chosen pin. OK writes the code to the edited object. Its size and
// place are kept in the user settings under "PinSelectorDialog/geometery".
//
// GUI thread only.

#include "ecu/definition/ICalibration.h"
#include "ecu/definition/PinModel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelProxyHide.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <cstdint>

class Session;
class wxStaticText;

namespace vorncom {
class MetaObject;
}
namespace vorn::gui::wx {
class Button;
class ModelGridAuto;
class SpinBox;
class TextEdit;
class ToggleButton;
}  // namespace vorn::gui::wx

class PinSelectorDialog : public vorn::gui::wx::Dialog {
public:
    static constexpr const wchar_t* kGeometryKey = L"PinSelectorDialog/geometery";

    PinSelectorDialog(wxWindow* parent, Session* session, vorncom::PinModel* model, vorncom::MetaObject* object,
                      const vorn::String& title, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    ~PinSelectorDialog() override;

    // The search: "*" + text + "*" (every "**" made one), matched against
    // each pin's name; empty shows every pin.
    void setSearchText(const vorn::String& text);
    const vorn::String& pattern() const { return m_pattern; }
    static vorn::String searchPattern(const vorn::String& text);

    int code() const;
    void setCode(int code);
    // The grid's row of the pin shown; -1 for none.
    int selectedPinRow() const;
    void selectPinRow(int row);
    bool isInvertPressed() const;
    void setInvertPressed(bool pressed);
    vorn::String valueText() const;

    vorn::gui::wx::TextEdit* searchBox() const { return m_search; }
    vorn::gui::wx::ModelGridAuto* grid() const { return m_grid; }
    vorn::gui::wx::SpinBox* codeBox() const { return m_code; }
    vorn::gui::wx::ToggleButton* invertButton() const { return m_invert; }
    vorn::gui::wx::Button* okButton() const { return m_ok; }
    vorn::gui::wx::Button* clearButton() const { return m_clear; }
    // The rows the grid shows, in source rows.
    const vorn::ModelProxyHide& filter() const { return *m_hide; }

    void accept() override;

private:
    void onGridSelection();
    void onCodeChanged(int code);
    void onInvertToggled(bool pressed);
    void updateDetails();
    void colourInvert();
    void watchStatusObject(vorncom::MetaObject* object);

    vorn::GuardedPtr<vorncom::PinModel> m_model;
    vorn::GuardedPtr<vorncom::MetaObject> m_object;
    vorn::GuardedPtr<Session> m_session;
    vorn::RefCountedGuardedPtr<vorn::ModelProxyHide> m_hide;
    vorn::RefCountedGuardedPtr<vorn::ModelProxySort> m_sort;
    vorn::String m_pattern;
    vorn::gui::wx::TextEdit* m_search = nullptr;
    vorn::gui::wx::Button* m_clear = nullptr;
    vorn::gui::wx::ModelGridAuto* m_grid = nullptr;
    vorn::gui::wx::SpinBox* m_code = nullptr;
    vorn::gui::wx::ToggleButton* m_invert = nullptr;
    wxStaticText* m_value = nullptr;
    vorn::gui::wx::Button* m_ok = nullptr;
    uint64_t m_bitMask = 0;
    bool m_invertFlag = false;
    vorn::String m_description;
    vorn::GuardedPtr<vorncom::MetaObject> m_statusObject;
    vorn::SignalConnection m_statusConnection;
    bool m_syncing = false;
};
