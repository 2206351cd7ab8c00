#include "app/gui/workspace/BitmapPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/gui/svg/SvgDocument.h"

#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/dcmemory.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <exception>

namespace vorn {

namespace gw = gui::wx;

wxSize bitmapTargetSize(const wxSize& natural, const wxSize& client, bool stretch, bool keepAspect) {
    if (!stretch) return natural;
    if (!keepAspect || natural.x <= 0 || natural.y <= 0) return client;
    const double f = std::min(double(client.x) / natural.x, double(client.y) / natural.y);
    return wxSize(int(natural.x * f), int(natural.y * f));
}

BitmapPlacement placeBitmap(const wxSize& bitmap, const wxRect& client, int horizontal, int vertical) {
    auto offset = [](int size, int room, int alignment) {
        return alignment == AlignCentre ? (room - size) / 2 : alignment == AlignEnd ? room - size : 0;
    };
    const int dx = offset(bitmap.x, client.width, horizontal);
    const int dy = offset(bitmap.y, client.height, vertical);
    BitmapPlacement placement;
    placement.destination = wxRect(client.x + std::max(dx, 0), client.y + std::max(dy, 0),
                                   std::min(bitmap.x, client.width), std::min(bitmap.y, client.height));
    placement.source = wxPoint(std::max(-dx, 0), std::max(-dy, 0));
    return placement;
}

BitmapPanelBase::BitmapPanelBase(wxWindow* parent, const char* name) : AppViewPanel(parent, name) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(this);
        rescaleIfDirty();
        paintImage(dc, m_scaled);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        invalidate();
    });
}

BitmapPanelBase::~BitmapPanelBase() = default;

void BitmapPanelBase::invalidate() {
    m_dirty = true;
    Refresh(true);
}

void BitmapPanelBase::setHorizontalAlignment(int value) {
    m_alignment = (m_alignment & ~3) | (value & 3);
    invalidate();
}

void BitmapPanelBase::setVerticalAlignment(int value) {
    m_alignment = (m_alignment & ~(3 << 2)) | ((value & 3) << 2);
    invalidate();
}

void BitmapPanelBase::setStretch(bool on) {
    m_stretch = on;
    invalidate();
}

void BitmapPanelBase::setKeepAspect(bool on) {
    m_keepAspect = on;
    invalidate();
}

void BitmapPanelBase::setBackground(std::optional<wxColour> colour) {
    m_background = std::move(colour);
    invalidate();
}

wxColour BitmapPanelBase::backgroundColour() const { return m_background ? *m_background : GetBackgroundColour(); }

void BitmapPanelBase::loadImage(const String& path) {
    String error;
    m_svgText.clear();
    m_svg.reset();
    m_source.reset();
    m_imagePath = path;
    m_scaled = wxBitmap();
    if (!path.empty()) {
        try {
            if (!fileExists(path)) {
                error = tr("File not found.");
            } else if (wxFileName(path).GetExt().Lower() == "svg") {
                wxFFile file;
                wxLogNull quiet;
                if (!file.Open(path, "rb")) throw Exception(tr("File not found."));
                std::string text(std::size_t(std::max<wxFileOffset>(file.Length(), 0)), '\0');
                if (!text.empty() && file.Read(text.data(), text.size()) != text.size())
                    throw Exception(tr("File is corrupted or format not supported."));
                m_svgText = std::move(text);
                auto document = std::make_unique<agg::svg::document>();
                try {
                    document->parse(m_svgText);
                } catch (const std::exception& e) {
                    // The SVG reader's errors are no vorn::Exception.
                    throw Exception(vorn::exceptionText(e));
                }
                m_svg = std::move(document);
            } else {
                gw::ensureImageHandlers();
                wxBitmap bitmap;
                {
                    wxLogNull quiet;
                    if (!bitmap.LoadFile(path, wxBITMAP_TYPE_ANY)) error = tr("File is corrupted or format not supported.");
                }
                m_source = std::make_shared<wxBitmap>(bitmap);
            }
        } catch (const Exception& e) {
            error = e.message();
        }
    }
    invalidate();
    if (!error.empty())
        appMessageBox(tr("Failed to load image\n\n\"%1\"\n\n").arg(path) + error, wxOK | wxICON_ERROR, this);
}

void BitmapPanelBase::clearPicture() {
    m_svgText.clear();
    m_svg.reset();
    m_source.reset();
    m_scaled = wxBitmap();
    invalidate();
}

void BitmapPanelBase::setPictureBitmap(const wxBitmap& bitmap) {
    clearPicture();
    if (bitmap.IsOk()) m_source = std::make_shared<wxBitmap>(bitmap);
}

bool BitmapPanelBase::setPictureSvg(const std::string& text) {
    clearPicture();
    if (text.empty()) return false;
    auto document = std::make_unique<agg::svg::document>();
    try {
        document->parse(text);
    } catch (const std::exception&) {
        return false;
    }
    m_svgText = text;
    m_svg = std::move(document);
    return true;
}

wxSize BitmapPanelBase::targetSize() const {
    wxSize natural(0, 0);
    if (m_source) {
        natural = m_source->IsOk() ? m_source->GetSize() : wxSize(0, 0);
    } else if (m_svg) {
        double x = 0, y = 0, w = 0, h = 0;
        m_svg->bounds(x, y, w, h);
        natural = wxSize(int(w), int(h));
    }
    return bitmapTargetSize(natural, GetClientSize(), m_stretch, m_keepAspect);
}

void BitmapPanelBase::rescale() {
    const wxSize size = targetSize();
    if (size.x <= 0 || size.y <= 0) {
        m_scaled = wxBitmap();
    } else if (m_source && m_source->IsOk()) {
        if (m_source->GetSize() == size) {
            m_scaled = *m_source;
        } else {
            wxImage image = m_source->ConvertToImage();
            image.Rescale(size.x, size.y, wxIMAGE_QUALITY_HIGH);
            m_scaled = wxBitmap(image);
        }
    } else if (m_svg) {
        wxImage image(size.x, size.y);
        const wxColour back = backgroundColour();
        image.SetRGB(wxRect(0, 0, size.x, size.y), back.Red(), back.Green(), back.Blue());
        image.InitAlpha();
        std::fill(image.GetAlpha(), image.GetAlpha() + size.x * size.y, back.Alpha());
        m_svg->render_into(1.0, image, 0, 0, size.x, size.y);
        m_scaled = wxBitmap(image, 32);
    } else {
        m_scaled = wxBitmap();
    }
}

void BitmapPanelBase::rescaleIfDirty() {
    if (!m_dirty) return;
    rescale();
    m_dirty = false;
}

void BitmapPanelBase::paintImage(wxDC& dc, const wxBitmap& bitmap) {
    const wxRect client(wxPoint(0, 0), GetClientSize());
    dc.SetBrush(wxBrush(backgroundColour()));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(client);
    if (!bitmap.IsOk()) return;
    const BitmapPlacement at = placeBitmap(bitmap.GetSize(), client, horizontalAlignment(), verticalAlignment());
    wxMemoryDC source;
    source.SelectObjectAsSource(bitmap);
    dc.Blit(at.destination.GetPosition(), at.destination.GetSize(), &source, at.source, wxCOPY, false);
}

namespace {

std::function<String(wxWindow*)>& imageChooserStore() {
    static std::function<String(wxWindow*)> chooser;
    return chooser;
}

}  // namespace

String imageFileFilters() {
    return tr("All Image Files") + L"|*.svg;*.png;*.jpg;*.jpeg;*.gif;*.bmp|" +
           tr("Scalable Vector Graphics (SVG) Files (*.svg)") + L"|*.svg|" + tr("BMP Files (*.bmp)") + L"|*.bmp|" +
           tr("GIF Files (*.gif)") + L"|*.gif|" + tr("JPEG Files (*.jpg)") + L"|*.jpg;*.jpeg|" +
           tr("PNG Files (*.png)") + L"|*.png";
}

void setImageFileChooser(std::function<String(wxWindow* parent)> chooser) { imageChooserStore() = std::move(chooser); }

bool askForImage(BitmapPanelBase& view) {
    String path;
    if (imageChooserStore()) {
        path = imageChooserStore()(&view);
    } else {
        wxFileDialog dialog(wxGetTopLevelParent(&view), tr("Select image"), wxString(), wxString(), imageFileFilters(),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        dialog.SetFilterIndex(0);
        if (dialog.ShowModal() == wxID_OK) path = dialog.GetPath();
    }
    if (path.empty()) return false;
    view.loadImage(path);
    return true;
}

}  // namespace vorn
