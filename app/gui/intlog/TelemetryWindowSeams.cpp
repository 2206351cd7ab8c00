/*
 * Keeps two replaceable factories, one for the stream grid and one for the HTML window. Each make
 * function asks the installed maker first and builds the built-in implementation when the maker is
 * empty. Each set function swaps the stored maker and hands back the old one, so a caller can put
 * it back later.
 */
#include "app/gui/intlog/TelemetryWindowSeams.h"

#include "app/gui/intlog/ComCodeGrid.h"

#include "framework/gui/controls/Panel.h"
#include "framework/gui/popup/HtmlPrintFrame.h"

#include <utility>

namespace gw = vorn::gui::wx;

namespace {

// The frame owns the adapter: it goes with the frame.
class ReportWindow : public HtmlWindow, public wxClientData {
public:
    // Registered as the frame's client object, the adapter is deleted by wxWidgets together with
    // the frame, so nobody else may delete it.
    ReportWindow(wxWindow* parent, const vorn::String& title) : m_frame(new gw::HtmlPrintFrame(parent, title)) {
        m_frame->SetClientObject(this);
    }
    void show() override { m_frame->Show(); }
    void setHtml(const vorn::String& html) override { m_frame->setHtml(html); }
    wxWindow* window() override { return m_frame; }

private:
    gw::HtmlPrintFrame* m_frame;
};

StreamGridMaker& streamGridMaker() {
    // Built on the first call, so it exists whichever function is called first.
    static StreamGridMaker maker;
    return maker;
}

HtmlWindowMaker& htmlWindowMaker() {
    static HtmlWindowMaker maker;
    return maker;
}

}  // namespace

StreamGridMaker setStreamGridMaker(StreamGridMaker maker) { return std::exchange(streamGridMaker(), std::move(maker)); }

std::unique_ptr<StreamGridCAN> makeStreamGrid(wxWindow* parent) {
    if (const StreamGridMaker& maker = streamGridMaker()) return maker(parent);
    return std::make_unique<CanStreamGridHandle>(parent);
}

HtmlWindowMaker setHtmlWindowMaker(HtmlWindowMaker maker) { return std::exchange(htmlWindowMaker(), std::move(maker)); }

HtmlWindow* makeHtmlWindow(wxWindow* parent, const vorn::String& title) {
    if (const HtmlWindowMaker& maker = htmlWindowMaker()) return maker(parent, title);
    return new ReportWindow(parent, title);
}
