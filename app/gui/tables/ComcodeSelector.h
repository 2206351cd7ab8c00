#pragma once
// The in-place editor of a comm-code object (an option whose value points
// at ECU memory): the browser's object selector over the definition's
// channels, options, tables and maps, showing the object the code points at,
// and a toggle for the byte order of the pointed-at data when the definition
// has a byte-order option for the object.
//
// Choosing an object points the code at it (at the same bytes of it when
// the code covered only part of the object it pointed at before); typing a
// channel's name does the same, any other text is written as the value's
// text, and an empty field clears the code. The selector class comes from
// the browser's windows (installObjectSelector); without one there is no
// editor.
//
// GUI thread only.

#include "ecu/definition/ICalibration.h"
#include "framework/core/BytePack.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/panel.h>

#include <vector>

class AbstractMetaObjectListModel;
class ObjectSelectorControl;

namespace vorncom {
class ComType;
class MetaObject;
class Option;
class Vyn;
}  // namespace vorncom

namespace vorn::gui::wx {
class BitmapToggleButton;
class TextEdit;
}  // namespace vorn::gui::wx

class ComcodeSelector : public wxPanel, public vorn::GuardedObject {
public:
    // The byte-order toggle's two values.
    enum { kReleased = 0, kPressed = 1 };

    ComcodeSelector(wxWindow* parent, vorncom::Vyn* definition, long style = 0);
    ~ComcodeSelector() override;

    // Whether the program installed a selector class (the selector needs it).
    static bool isAvailable();

    // Shows the object's value and follows its calibration's changes.
    void bind(vorncom::ComType* object);
    vorncom::ComType* object() const { return m_object.get(); }

    // Shows the object the value points at (null for none), keeps the bytes
    // of it that the code covers, and shows or hides the byte-order toggle.
    void refresh();
    // The user's choice (null: none).
    void chooseObject(vorncom::MetaObject* chosen);
    // What the user typed and entered.
    void enterText(const vorn::String& text);
    // Flips the byte-order option between 0 and 1.
    void toggleByteOrder();

    ObjectSelectorControl* selector() const { return m_selector; }
    vorn::gui::wx::TextEdit* textField() const;
    vorn::gui::wx::BitmapToggleButton* byteOrderButton() const { return m_byteOrder; }
    vorncom::MetaObject* shownObject() const;
    const vorn::BytePack& keptBytes() const { return m_bytes; }
    // The byte-order option of the bound object, null when none.
    vorncom::Option* byteOrderOption() const;

    // A choice was made or the text entered: editing is over.
    vorn::Signal<> finished;

private:
    void showValueText();
    void updateToolTips();
    void onFieldKey(wxKeyEvent& event);
    // Writes the code of the object's data reference, narrowed to the kept
    // bytes; false (nothing written) when the definition cannot narrow it.
    bool pointAt(vorncom::MetaObject* target);
    vorncom::ICalibration* calibration() const;

    vorn::GuardedPtr<vorncom::Vyn> m_definition;
    vorn::GuardedPtr<vorncom::ComType> m_object;
    std::vector<vorn::RefCountedGuardedPtr<AbstractMetaObjectListModel>> m_lists;
    ObjectSelectorControl* m_selector = nullptr;
    vorn::gui::wx::BitmapToggleButton* m_byteOrder = nullptr;
    vorn::BytePack m_bytes;
    vorn::SignalConnection m_calibrationConnection;
    vorn::SignalConnection m_chosenConnection;
    bool m_entering = false;
};
