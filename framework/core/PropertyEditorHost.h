#pragma once
// What a property asks of the GUI controls to get an editor: the kind of
// control and its settings (PropertyEditorRequest), and the host that the
// controls install at start-up to build editors and show store errors. The
// core cannot link the toolkit's windows, so it only describes the editor.

#include "framework/core/String.h"

#include <cstdint>
#include <exception>
#include <utility>
#include <vector>

class wxWindow;

namespace vorn {

class Model;
class Property;

// Window styles of the toolkit that property editors use.
inline constexpr long kPropertyEditorBorderNone = 0x00200000;
inline constexpr long kPropertyEditorBorderTheme = 0x10000000;

// The editor controls a policy asks for.
enum class PropertyEditorKind {
    Text,        // free text
    Real,        // numeric text with a double validator
    SpinKnob,    // a real value over [minimum, minimum + range]
    YesNoCombo,  // "No" and "Yes"
    CheckBox,    // three states
    EnumCombo,   // data-bound combo box over choices
    Folder,      // folder path with a "..." browse button
    File,        // file path with a browse button
    IntegerSpin,
    ColourPicker,    // the smart colour properties' picker
    GradientPicker,  // the smart gradient properties' picker
};

// Everything the GUI controls need to build and bind a property's editor.
struct PropertyEditorRequest {
    Property* property = nullptr;
    Model* model = nullptr;
    wxWindow* parent = nullptr;
    long style = kPropertyEditorBorderNone;
    PropertyEditorKind kind = PropertyEditorKind::Text;
    bool showValue = true;  // false while a multi-property's members disagree
    double minimum = 0.0;
    double range = 0.0;
    int decimals = -1;
    int base = 10;  // integer editors: the display base
    std::vector<std::pair<String, int64_t>> choices;  // translated text, value
    String title;
    String startFolder;
    int flags = 0;
};

namespace gui::wx {

// What the GUI controls lend the properties: the core cannot link the
// toolkit's windows, so the controls install this at start-up. Without it no
// editor is created and store errors go to the diagnostic log.
class PropertyEditorHost {
public:
    virtual ~PropertyEditorHost() = default;
    // Creates the editor and binds it both ways to request.property.
    virtual wxWindow* createEditor(const PropertyEditorRequest& request) = 0;
    // Destroys the window later on the GUI thread, unless it is gone by then.
    virtual void destroyLater(wxWindow* editor) = 0;
    // Shows the text in an error message box; false when there is no main window.
    virtual bool showError(const String& text) = 0;
};

void setPropertyEditorHost(PropertyEditorHost* host);
PropertyEditorHost* propertyEditorHost();

}  // namespace gui::wx

// Asks the installed editor host; null without one.
wxWindow* createPropertyEditor(const PropertyEditorRequest& request);
// An exception from an object's setter: shown to the user, or logged.
void reportPropertyStoreError(const std::exception& error);

}  // namespace vorn
