#pragma once
// The base of image views: a panel that shows one picture file (a bitmap
// image or an SVG drawing) aligned in the panel, stretched to it with or
// without its aspect ratio, on a background colour. Settings and loads only
// mark the picture for rescaling; the next paint rescales once. GUI thread
// only.

#include "app/gui/workspace/AppViewPanel.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class wxDC;

namespace agg::svg {
class document;
}

namespace vorn {

enum BitmapAlignment : int { AlignStart = 0, AlignCentre = 1, AlignEnd = 2 };

// The size a picture of natural size (w, h) is drawn at in a client area:
// the natural size without stretching; the client size when stretching
// without aspect or for a picture without size; else the largest size of the
// picture's proportions inside the client area (truncated).
wxSize bitmapTargetSize(const wxSize& natural, const wxSize& client, bool stretch, bool keepAspect);

// Where a bitmap of that size lands in a client rectangle by the alignments:
// the destination rectangle (cut to the client area) and the source point
// of its first pixel, so a larger picture is cropped on the side its
// alignment puts outside.
struct BitmapPlacement {
    wxRect destination;
    wxPoint source;
};
BitmapPlacement placeBitmap(const wxSize& bitmap, const wxRect& client, int horizontal, int vertical);

class BitmapPanelBase : public AppViewPanel {
public:
    BitmapPanelBase(wxWindow* parent, const char* name);
    ~BitmapPanelBase() override;

    void invalidate();
    void setHorizontalAlignment(int value);
    int horizontalAlignment() const { return m_alignment & 3; }
    void setVerticalAlignment(int value);
    int verticalAlignment() const { return (m_alignment >> 2) & 3; }
    void setStretch(bool on);
    bool stretch() const { return m_stretch; }
    void setKeepAspect(bool on);
    bool keepAspect() const { return m_keepAspect; }
    // Unset: the window's own background colour.
    void setBackground(std::optional<wxColour> colour);
    wxColour backgroundColour() const;

    // Replaces the picture; a problem is shown in an error box ("Failed to
    // load image" with the path and the reason) and leaves no picture.
    void loadImage(const String& path);
    void setImagePath(const String& path) { loadImage(path); }
    const String& imagePath() const { return m_imagePath; }
    // Names the picture's file without reading it (a layout carries the
    // picture itself).
    void keepImagePath(const String& path) { m_imagePath = path; }

    wxSize targetSize() const;
    void rescale();
    void rescaleIfDirty();
    void paintImage(wxDC& dc, const wxBitmap& bitmap);

    bool dirty() const { return m_dirty; }
    const wxBitmap& scaledBitmap() const { return m_scaled; }
    bool hasPicture() const { return (m_source && m_source->IsOk()) || m_svg; }

    // The picture as a layout carries it: the bitmap (invalid when the
    // picture is none or an SVG drawing) or the SVG source (empty when none).
    wxBitmap pictureBitmap() const { return m_source ? *m_source : wxBitmap(); }
    const std::string& pictureSvg() const { return m_svgText; }
    // Replace the picture without a file; the file name is kept. An SVG
    // text that does not parse leaves no picture (false).
    void setPictureBitmap(const wxBitmap& bitmap);
    bool setPictureSvg(const std::string& text);
    void clearPicture();

private:
    bool m_dirty = true;
    bool m_stretch = true;
    bool m_keepAspect = true;
    int m_alignment = AlignCentre | (AlignCentre << 2);
    std::optional<wxColour> m_background;
    String m_imagePath;
    wxBitmap m_scaled;
    std::shared_ptr<wxBitmap> m_source;
    std::unique_ptr<agg::svg::document> m_svg;
    std::string m_svgText;
};

// The image files a picture view offers to open, as a file dialog's
// filter text: all pictures first, then SVG, BMP, GIF, JPEG and PNG.
String imageFileFilters();
// Asks for a picture file ("Select image") and loads it into the view;
// false when the user chose none. Tests and automation replace the file
// dialog with setImageFileChooser (the chosen path; empty for none).
bool askForImage(BitmapPanelBase& view);
void setImageFileChooser(std::function<String(wxWindow* parent)> chooser);

}  // namespace vorn
