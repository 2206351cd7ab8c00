#pragma once
// The bases of the program's dialogs: Dialog ends exactly once per showing
// and says how (accepted, rejected, closed); CustomDialog adds the standard
// layout of a description, a content area and a three-group button row.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Settings.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Geometry.h"

#include <wx/dialog.h>

#include <memory>
#include <vector>

class wxBoxSizer;

namespace vorn::gui::wx {

class Button;
class Icon;
class Label;
class Panel;

class Dialog : public wxDialog, public GuardedObject, public NormalRectSource {
public:
    Dialog(wxWindow* parent, const wxString& title, long style = wxDEFAULT_DIALOG_STYLE, wxWindowID id = wxID_ANY,
           const wxString& name = wxDialogNameStr);
    ~Dialog() override;

    virtual void accept();
    virtual void reject();
    // Ends a modal or modeless dialog with code; re-entrant calls return at once.
    void endDialog(int code);

    bool Show(bool show = true) override;
    int ShowModal() override;
    bool Destroy() override;

    std::shared_ptr<SettingsProperty> geometrySetting(const String& key) { return GeometrySetting(key, this); }
    // Keeps the dialog's size and place under key: restored on the first
    // showing, saved when the dialog is destroyed. A key with no saved state
    // leaves the dialog's own size and centres it on its owner; a saved place
    // that lies off every display is not used (the dialog is centred then).
    // Null settings means the application's settings at the time.
    void setGeometryKey(const String& key, ISettings* settings = nullptr);
    const String& geometryKey() const { return m_geometryKey; }
    // Restores now rather than at the first showing, for a dialog whose
    // construction needs its restored size; true when a saved geometry was
    // applied. Without one the dialog stays where its constructor put it.
    // Only the first call (or showing) restores.
    bool restoreGeometry();
    wxRect normalRect() const override { return m_normalRect.rect(); }

    void setDestroyOnClose(bool on) { m_destroyOnClose = on; }
    bool destroyOnClose() const { return m_destroyOnClose; }
    int affirmativeCode() const { return m_affirmativeCode; }
    int escapeCode() const { return m_escapeCode; }

    Signal<> accepted;
    Signal<> rejected;
    Signal<> closed;

protected:
    virtual void onCharHook(wxKeyEvent& event);
    // Escape rejects; return false to let the key through.
    virtual bool onEscape();
    virtual void onClose(wxCloseEvent& event);
    // Centring a dialog is centring it on its owner's window (the top-level
    // window that holds the parent, else the program's top window), kept on
    // that window's display: a dialog opened from a view inside a frame
    // opens over the frame, not over the view.
    void DoCentre(int direction) override;
    // A place or size the program gives a hidden dialog is the one to keep
    // over the one it last showed at.
    void DoSetSize(int x, int y, int width, int height, int sizeFlags = wxSIZE_AUTO) override;

private:
    void onButtonEvent(wxCommandEvent& event);
    // The first showing of a dialog that nothing placed after construction
    // centres it at the size it has now.
    void centreIfNeverPlaced();
    void emitResult(int code);
    void restoreOnFirstShow();
    void saveGeometry();
    ISettings* geometryStore() const;

    int m_affirmativeCode = wxID_OK;
    int m_escapeCode = wxID_CANCEL;
    bool m_destroyOnClose = false;
    bool m_resultSignalled = false;
    bool m_ending = false;
    bool m_destroying = false;
    NormalRectTracker m_normalRect;
    // Where the constructor put the dialog (centred at its size then).
    wxPoint m_constructedPlace = wxDefaultPosition;
    bool m_placedOnShow = false;
    String m_geometryKey;
    ISettings* m_geometrySettings = nullptr;
    bool m_geometryRestored = false;
    // The geometry as the dialog last showed, taken as it is hidden: a
    // window manager takes its frame away once the window is unmapped, and
    // the toolkit then gives the hidden dialog its client size as its size.
    String m_shownGeometry;
};

// One button of a CustomDialog's button row.
struct CustomDialogButton {
    enum Flags { Default = 1, KeepOpen = 0x2 };
    int id = wxID_OK;
    String label;  // empty: the stock label of the id
    int flags = 0;
    int alignment = 0;  // 0 left, wxALIGN_CENTRE_HORIZONTAL middle, wxALIGN_RIGHT right
    const Icon* icon = nullptr;
};

class CustomDialog : public Dialog {
public:
    // A description "heading\n\nbody" gets a heading in the main-instruction
    // look above the body.
    CustomDialog(wxWindow* parent, const wxString& title, const wxString& description);

    wxSizer* contentSizer();
    wxSizer* addContentSizer(int proportion, int flags);
    void addImage(const Icon& icon);
    void addWindow(wxWindow* window, int proportion = 0, int flags = 0, int border = 0);
    void addStretchSpacer();
    Button* addButton(const CustomDialogButton& spec);
    void addButtons(const std::vector<CustomDialogButton>& specs);

    void setFitOnShow(bool on) { m_fitOnShow = on; }
    void setModernStyle(bool on);
    void setContentOrientation(int orientation) { m_contentOrientation = orientation; }

    int ShowModal() override;
    void accept() override;
    void reject() override;

    Panel* buttonPanel() const { return m_buttonPanel; }
    wxSizer* leftButtons() const { return m_left; }
    wxSizer* middleButtons() const { return m_middle; }
    wxSizer* rightButtons() const { return m_right; }
    Label* headingLabel() const { return m_heading; }
    Label* bodyLabel() const { return m_body; }

private:
    // The client area grown back to what the content needs when the box was
    // shown with less.
    void keepContentWhole();

    wxBoxSizer* m_main = nullptr;
    wxBoxSizer* m_contentArea = nullptr;
    wxSizer* m_content = nullptr;
    int m_contentOrientation = wxHORIZONTAL;
    Panel* m_buttonPanel = nullptr;
    wxSizer* m_left = nullptr;
    wxSizer* m_middle = nullptr;
    wxSizer* m_right = nullptr;
    Label* m_heading = nullptr;
    Label* m_body = nullptr;
    bool m_modern = false;
    int m_regrowths = 0;
    bool m_fitOnShow = true;
};

// The heading of a dialog (shared with the task dialog).
wxFont mainInstructionFont(wxWindow* window);
wxColour mainInstructionColour();

// The text in lines no wider than width in the window's font: words move
// to the next line, and a word wider than a line (a path) is broken, after a
// separator where one lets it fit.
wxString wrapToWidth(wxWindow* window, const wxString& text, int width);

// Splits a description at its first line break when that break starts an
// empty line: {heading, body}; otherwise {"", description}.
std::pair<wxString, wxString> splitHeading(const wxString& description);

// Brings window to the front and then every shown modal dialog above it
// again, oldest first. Without a window manager (or under one that ignores
// the transient hint) a raised frame would cover the modal dialog that holds
// the input, and clicks meant for the dialog would reach the frame instead.
void raiseBelowModalDialogs(wxTopLevelWindow* window);

}  // namespace vorn::gui::wx
