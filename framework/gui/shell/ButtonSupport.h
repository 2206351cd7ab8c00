#pragma once
// Helpers around the framework's push buttons: the top-level window of a
// control unless something on the way is being deleted, and the standard
// OK and Cancel buttons with a label of the caller's.
#include <wx/string.h>

class wxTopLevelWindow;
class wxWindow;

namespace vorn::gui::wx {

class Button;

// Walks up the parents to the top-level window; null when it, or a window
// on the way, is being deleted. InternalException "logic error in
// GetTLWParentIfNotBeingDeleted()" for a window without a top-level parent.
wxTopLevelWindow* GetTLWParentIfNotBeingDeleted(wxWindow* window);

// wxID_OK and wxID_CANCEL buttons showing the default OK or Cancel icon when
// the program set one, else the default bitmap when valid, else the label.
Button* createOkButton(wxWindow* parent, const wxString& label);
Button* createCancelButton(wxWindow* parent, const wxString& label);

}  // namespace vorn::gui::wx
