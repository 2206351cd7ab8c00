#pragma once
// The rules every dialog of the program keeps, whichever class builds it: it
// opens at least at the size its content needs, inside the work area of its
// display, and it answers the keys of a box: Return presses its default
// button, Escape its Cancel (a box whose only button is OK or Close takes
// Escape as that button, as GTK's own boxes do), Space the focused button.
// The framework dialog applies them itself before it shows; an event filter
// applies the size rule to every other dialog as it shows.

class wxTopLevelWindow;
class wxWindow;

namespace vorn::gui::wx {

// Grows the window to the least size of its sizer (and its own minimum),
// no larger than its display's work area, about the centre it had, and
// keeps it inside that area; true when the size changed. A window without a
// sizer is left as it is.
bool growToContent(wxTopLevelWindow* window);

// The button Return presses in the dialog when the focus is on no button
// and in no control that takes Return itself: its temporary or default
// item, else its OK or Yes button, else its only button; null when there
// is none that is shown and enabled.
wxWindow* returnButton(wxTopLevelWindow* dialog);
// The button Escape presses in a dialog without a Cancel button: its only
// button, when that is OK or Close; else null.
wxWindow* escapeButton(wxTopLevelWindow* dialog);
// Presses Return in the dialog as a box does: the focused button, else
// returnButton unless the focus takes Return itself; true when a button
// was pressed.
bool pressReturn(wxTopLevelWindow* dialog);
// Presses the button as a click on it does.
void pressButton(wxWindow* button);

// Puts the filter that applies the size rule to every dialog shown in
// place; later calls do nothing.
void installDialogRules();

}  // namespace vorn::gui::wx
