/*
 * Builds a report window around one HTML view and routes its buttons and popup menus to page
 * set-up, preview, printing, copying and saving. setHtml keeps two documents: the displayed one
 * goes to the view, the output one to the printer, the HTML copy and the saved file. Saving asks
 * the current HtmlSaveChooser for the path and hands it any error, so both dialogs can be replaced
 * at run time. The printing object is shared by all frames, so each print command first makes its
 * own frame the parent.
 */
#include "framework/gui/popup/HtmlPrintFrame.h"

#include "framework/core/NativePath.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/html/htmprint.h>
#include <wx/sizer.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace vorn::gui::wx {

// ------------------------------------------------------------ HtmlSaveChooser

namespace {

// Not owned: an installed chooser must stay alive until it is replaced. Null selects the default
// one.
HtmlSaveChooser* g_saveChooser = nullptr;

// The toolkit's HTML data object copies the text with its terminating NUL
// into a buffer sized without it when another program pastes: one byte past
// the end. This one hands over exactly the UTF-8 bytes.
class HtmlClipboardData : public wxHTMLDataObject {
public:
    explicit HtmlClipboardData(const wxString& html) : wxHTMLDataObject(html) {}
    using wxHTMLDataObject::GetDataHere;
    using wxHTMLDataObject::GetDataSize;
    // Counts encoded bytes, not characters: "aé" has two characters but gives 3. GetDataHere
    // repeats the same conversion, so the two must be changed together.
    size_t GetDataSize() const override { return GetHTML().utf8_string().size(); }
    // The buffer must hold at least GetDataSize() bytes; no terminator is written.
    bool GetDataHere(void* buffer) const override {
        if (!buffer) return false;
        const std::string html = GetHTML().utf8_string();
        std::memcpy(buffer, html.data(), html.size());
        return true;
    }
};

}  // namespace

String HtmlSaveChooser::choosePath(wxWindow*) {
    return String(wxFileSelector(tr("Save HTML"), wxString(), wxString(), ".html", "*.html|*.html", wxFD_SAVE,
                                 nullptr));
}

void HtmlSaveChooser::reportError(wxWindow* parent, const String& message) {
    AppMessageBox(message, wxOK | wxICON_ERROR, parent);
}

// The default chooser is built on the first call and stays available behind an installed one.
HtmlSaveChooser& HtmlSaveChooser::current() {
    static HtmlSaveChooser standard;
    return g_saveChooser ? *g_saveChooser : standard;
}

// Returning the previous pointer lets calls nest: install(&a) gives null, install(&b) gives &a,
// and install(&a) then puts the first one back.
HtmlSaveChooser* HtmlSaveChooser::install(HtmlSaveChooser* chooser) {
    HtmlSaveChooser* previous = g_saveChooser;
    g_saveChooser = chooser;
    return previous;
}

// ------------------------------------------------------------- HtmlPrintFrame

wxHtmlEasyPrinting& HtmlPrintFrame::printing() {
    // Created on first use and kept until the process ends, so page and printer settings carry
    // over from one frame to the next.
    static wxHtmlEasyPrinting printer("Printing", nullptr);
    return printer;
}

namespace {

long htmlPrintFrameStyle(wxWindow* parent) {
    long style = wxDEFAULT_FRAME_STYLE | wxFRAME_TOOL_WINDOW;
    // Floating needs something to float on.
    if (parent) style |= wxFRAME_FLOAT_ON_PARENT;
    return style;
}

}  // namespace

HtmlPrintFrame::HtmlPrintFrame(wxWindow* parent, const String& title)
    : Frame(parent, title, htmlPrintFrameStyle(parent), wxString(), scaleSize(parent, 800, 600)) {
    FreezeGuard freeze(this);
    SetBackgroundColour(themeColour(15));

    m_pageSetup = new Button(this, tr("Page &Setup..."));
    m_preview = new Button(this, tr("Print Pre&view..."));
    m_print = new Button(this, tr("&Print..."));
    m_close = new Button(this, tr("&Close"));
    m_pageSetup->clicked.connect(this, &HtmlPrintFrame::pageSetup);
    m_preview->clicked.connect(this, &HtmlPrintFrame::preview);
    m_print->clicked.connect(this, &HtmlPrintFrame::print);
    // Close sends the close event, so the button takes the same path through onClose as the title
    // bar's close box.
    m_close->clicked.connect([this] { Close(false); }, this);

    auto* main = new wxBoxSizer(wxVERTICAL);
    m_contentSizer = new wxBoxSizer(wxVERTICAL);
    main->Add(m_contentSizer, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (Button* button : {m_pageSetup, m_preview, m_print}) buttons->Add(button, 0, wxEXPAND | wxRIGHT, 5);
    // The stretch takes up the spare width, which keeps Close at the right edge and the other
    // three at the left.
    buttons->AddStretchSpacer(1);
    buttons->Add(m_close, 0, wxEXPAND);
    main->Add(buttons, 0, wxEXPAND | wxALL, 5);

    m_view = new HtmlView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO | wxBORDER_THEME,
                          "htmlWindow");
    m_view->setPage(m_displayHtml);
    m_view->Show();
    m_contentSizer->Add(m_view, 1, wxEXPAND);
    // onViewRightUp does not skip the event, so a right click on the view ends there with the
    // longer menu.
    m_view->Bind(wxEVT_RIGHT_UP, &HtmlPrintFrame::onViewRightUp, this);

    Bind(wxEVT_CLOSE_WINDOW, &HtmlPrintFrame::onClose, this);
    Bind(wxEVT_CONTEXT_MENU, &HtmlPrintFrame::onContextMenu, this);

    // Every frame puts the same margins on the shared set-up.
    wxPageSetupDialogData* setup = printing().GetPageSetupData();
    // wxPageSetupDialogData counts margins in millimetres. Margins changed in the set-up dialog
    // hold until the next frame is constructed.
    setup->SetMarginTopLeft(wxPoint(10, 10));
    setup->SetMarginBottomRight(wxPoint(10, 10));

    SetSizer(main);
    Layout();
    Centre(wxBOTH);
}

HtmlPrintFrame::~HtmlPrintFrame() {
    // The printing object outlives the frames: it must not keep a parent
    // that is gone.
    if (printing().GetParentWindow() == this) printing().SetParentWindow(nullptr);
}

// With one argument both documents are the same; with two, the view shows the first while
// printing, Copy HTML and saving use the second.
void HtmlPrintFrame::setHtml(const String& displayHtml, const String& outputHtml) {
    m_displayHtml = displayHtml;
    m_outputHtml = outputHtml.empty() ? displayHtml : outputHtml;
    m_basePath.clear();
    // Relative links of an earlier page must not resolve against its folder.
    m_view->resetLocation();
    m_view->setPage(m_displayHtml);
}

// The parent is set on every call because another frame may have used the shared object last.
void HtmlPrintFrame::pageSetup() {
    printing().SetParentWindow(this);
    printing().PageSetup();
}

void HtmlPrintFrame::preview() {
    printing().SetParentWindow(this);
    printing().PreviewText(m_outputHtml, m_basePath);
}

void HtmlPrintFrame::print() {
    printing().SetParentWindow(this);
    printing().PrintText(m_outputHtml, m_basePath);
}

// Sends the view the command that a Copy menu item would send, leaving it to the view's handlers
// what is copied.
void HtmlPrintFrame::copyText() {
    wxCommandEvent event(wxEVT_MENU, wxID_COPY);
    event.SetEventObject(m_view);
    m_view->GetEventHandler()->ProcessEvent(event);
}

void HtmlPrintFrame::copyHtml() {
    // Open fails while another program holds the clipboard; the copy is then dropped without a
    // message.
    if (!wxTheClipboard->Open()) return;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new HtmlClipboardData(m_outputHtml));
    wxTheClipboard->Close();
}

bool HtmlPrintFrame::saveHtmlTo(const String& path, String& error) const {
    const std::string bytes = m_outputHtml.toAnsi();
    // Binary mode writes the line ends as they stand in the document; trunc replaces an existing
    // file's content.
    std::ofstream out(nativepath::native(path), std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk may show up only here. The stream state
    // is therefore tested after it.
    if (out) out.close();
    if (!out) {
        // Read before the message is built, since the calls that build it may change errno.
        const int code = errno;
        error = String(wxString::Format(wxString(tr("The HTML could not be saved to \"%s\": %s")), wxString(path),
                                        wxString(code ? std::strerror(code) : "write error")));
        return false;
    }
    return true;
}

void HtmlPrintFrame::saveHtml() {
    // The reference is used again after the dialog returns, so the chooser must not be destroyed
    // while choosePath runs.
    HtmlSaveChooser& chooser = HtmlSaveChooser::current();
    const String path = chooser.choosePath(this);
    if (path.empty()) return;
    String error;
    if (!saveHtmlTo(path, error)) chooser.reportError(this, error);
}

// The caller owns the returned menu. Its action captures this, so the menu must not outlive the
// frame.
MenuPopup* HtmlPrintFrame::buildContextMenu() {
    auto* menu = new MenuPopup;
    menu->append(tr("Copy"), [this] { copyText(); });
    return menu;
}

MenuPopup* HtmlPrintFrame::buildViewMenu() {
    auto* menu = new MenuPopup;
    menu->append(tr("Copy"), [this] { copyText(); });
    menu->append(tr("Copy HTML"), [this] { copyHtml(); });
    menu->append(tr("Save HTML"), [this] { saveHtml(); });
    return menu;
}

void HtmlPrintFrame::onClose(wxCloseEvent& event) {
    // Destroy defers deleting a top-level window until pending events are handled, so the frame
    // still exists while this event finishes.
    Destroy();
    event.Skip();
}

void HtmlPrintFrame::onContextMenu(wxContextMenuEvent&) {
    if (!m_view) return;
    // PopupMenu returns once the menu has closed, so the local pointer can own it.
    std::unique_ptr<MenuPopup> menu(buildContextMenu());
    PopupMenu(menu.get());
}

void HtmlPrintFrame::onViewRightUp(wxMouseEvent&) {
    std::unique_ptr<MenuPopup> menu(buildViewMenu());
    m_view->PopupMenu(menu.get());
}

}  // namespace vorn::gui::wx
