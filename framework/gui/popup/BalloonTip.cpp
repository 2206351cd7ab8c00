/*
 * Builds a small popup out of an icon, two labels and a button, and paints the rounded body and
 * the stem around them itself. The window is created in a second step, and only for a given owner;
 * a flag records whether that worked, and without it Show() merely notes the wanted state. Closing
 * and destroying are separate: the button hides the balloon, while deactivation of the application
 * posts its destruction.
 */
#include "framework/gui/popup/BalloonTip.h"

#include "framework/core/MessageDelegate.h"
#include "framework/gui/shell/App.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace vorn::gui::wx {

namespace {
// The stem between the pointed-at spot and the body, in DIPs.
constexpr int kStemHeight = 10;
constexpr int kStemWidth = 14;
constexpr int kWrapWidth = 300;
}  // namespace

// Either early return leaves the child pointers null and m_created false, and the other methods
// are written to cope with that.
BalloonTip::BalloonTip(wxWindow* owner, const String& text, const String& title, int dx, int dy) {
    m_isShown = false;
    if (!owner) return;
    if (!Create(owner, wxBORDER_NONE)) return;
    m_created = true;
    // Calls the base directly, since the own Show() would also touch the noted state.
    wxPopupWindow::Show(false);
    const wxRect rect = owner->GetScreenRect();
    // The anchor travels as two 16-bit words, as screen coordinates always
    // fit there.
    m_anchor = wxPoint(int(int16_t(rect.x + dx)), int(int16_t(rect.y + rect.height + dy)));
    build(text, title);
    SetPosition(m_anchor);
    // Under another kind of application object there is no such signal, and the balloon then does
    // not react to deactivation.
    if (auto* app = dynamic_cast<App*>(wxTheApp)) app->activeChanged.connect(this, &BalloonTip::onActiveChanged);
}

BalloonTip::~BalloonTip() = default;

BalloonTip* BalloonTip::show(wxWindow* owner, const String& text, const String& title, int dx, int dy) {
    auto* balloon = new BalloonTip(owner, text, title, dx, dy);
    balloon->Show(true);
    return balloon;
}

void BalloonTip::build(const String& text, const String& title) {
    // wxAutoBufferedPaintDC, used in onPaint(), requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    const int pad = FromDIP(8);

    auto* icon = new wxStaticBitmap(this, wxID_ANY,
                                    wxArtProvider::GetBitmapBundle(wxART_INFORMATION, wxART_MESSAGE_BOX, wxSize(16, 16)));
    m_title = new wxStaticText(this, wxID_ANY, title);
    m_title->SetFont(m_title->GetFont().Bold());
    m_close = new wxButton(this, wxID_CLOSE, wxString::FromUTF8("\xC3\x97"), wxDefaultPosition, wxDefaultSize,
                           wxBU_EXACTFIT | wxBORDER_NONE);
    m_close->SetToolTip(_("Close"));
    // The system balloon hides on its close button and stays alive.
    m_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Show(false); });
    m_text = new wxStaticText(this, wxID_ANY, text);
    // Wrapping comes before the sizer is fitted below, so that the window gets its height from the
    // wrapped lines.
    m_text->Wrap(FromDIP(kWrapWidth));

    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, pad / 2);
    head->Add(m_title, 1, wxALIGN_CENTER_VERTICAL);
    head->Add(m_close, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, pad);
    auto* body = new wxBoxSizer(wxVERTICAL);
    // Keeps the children out of the strip that the stem is painted in; onPaint() starts the body
    // at the same height.
    body->AddSpacer(FromDIP(kStemHeight));
    body->Add(head, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, pad);
    body->Add(m_text, 0, wxEXPAND | wxALL, pad);
    SetSizerAndFit(body);
    Bind(wxEVT_PAINT, &BalloonTip::onPaint, this);
}

void BalloonTip::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const int stem = FromDIP(kStemHeight);
    // Clear the corners first: the body has rounded corners and the stem
    // leaves the top edge open.
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    dc.SetBrush(wxBrush(GetBackgroundColour()));
    dc.SetPen(wxPen(GetForegroundColour()));
    dc.DrawRoundedRectangle(0, stem, size.x, size.y - stem, FromDIP(4));
    // At 100 percent the corners are (0, 0), (14, 11) and (4, 11). The tip is the window's
    // top-left corner, which sits on the anchor, and the base reaches one pixel into the body.
    const wxPoint stemPoints[] = {{0, 0}, {FromDIP(kStemWidth), stem + 1}, {FromDIP(4), stem + 1}};
    dc.DrawPolygon(3, stemPoints);
    // Paints over the body's outline between the two sides of the stem, so that stem and body look
    // like one shape.
    dc.SetPen(wxPen(GetBackgroundColour()));
    dc.DrawLine(FromDIP(4) + 1, stem, FromDIP(kStemWidth), stem);
}

bool BalloonTip::Show(bool show) {
    if (m_created) {
        // Puts the balloon back on its anchor each time it is shown, even if it was moved in the
        // meantime.
        if (show) SetPosition(m_anchor);
        wxPopupWindow::Show(show);
    }
    m_isShown = show;
    return true;
}

void BalloonTip::onActiveChanged(bool active) {
    if (active) return;
    // Destroyed later: the signal may be emitting from inside this window's
    // own event handling.
    postDelegate([balloon = GuardedPtr<BalloonTip>(this)] {
        // The balloon may have been destroyed by its keeper or with its owner before the delegate
        // runs; the guarded pointer is null then and nothing happens.
        if (BalloonTip* b = balloon.get()) b->Destroy();
    });
}

// The label is missing when the window was never created, and the title is then empty.
String BalloonTip::title() const { return m_title ? String(m_title->GetLabel()) : String(); }

String BalloonTip::text() const { return m_text ? String(m_text->GetLabel()) : String(); }

}  // namespace vorn::gui::wx
