#pragma once
// The icon sources whose pixels are their own: a fixed bitmap, one bitmap
// rescaled, bitmaps by scale percent, an empty area and an SVG document (a
// text is IconText.h).

#include "framework/gui/controls/Icon.h"

#include <memory>
#include <string>
#include <vector>

namespace agg::svg {
class document;
}

namespace vorn::gui::wx {

// One bitmap, shown as it is at every percent.
class IconSourceFixed : public IconSource {
public:
    explicit IconSourceFixed(const wxBitmap& bitmap);

    wxBitmap createBitmap(int scalePercent) override;
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;

    const wxBitmap& heldBitmap() const { return m_bitmap; }
    // SHA-1 of the pixels, computed once.
    const std::string& key() const;

private:
    wxBitmap m_bitmap;
    mutable std::string m_key;
};

// One bitmap made for a native percent, resized for any other.
class IconSourceScaled : public IconSource {
public:
    IconSourceScaled(const wxBitmap& bitmap, int nativePercent);

    wxBitmap createBitmap(int scalePercent) override;
    wxBitmap scaledInside(const wxSize& size) override;
    int nativeScalePercent() const override { return m_native; }
    bool equals(const IconSource& other) const override;

    const wxBitmap& heldBitmap() const { return m_bitmap; }
    const std::string& key() const;

private:
    wxBitmap m_bitmap;
    int m_native;
    wxBitmap m_last;
    int m_lastPercent = -1;
    mutable std::string m_key;
};

// Bitmaps by percent; a percent without its own bitmap is resized from the
// largest one.
class IconSourceBitmaps : public IconSource {
public:
    struct Entry {
        int percent;
        wxBitmap bitmap;
    };

    IconSourceBitmaps() = default;

    // Replaces the bitmap of an existing percent, else inserts in order.
    void add(int percent, const wxBitmap& bitmap);
    const std::vector<Entry>& entries() const { return m_entries; }

    wxBitmap createBitmap(int scalePercent) override;
    // Throws vorn::Exception: a set of bitmaps has no one size to fit.
    wxBitmap scaledInside(const wxSize& size) override;
    int nativeScalePercent() const override;
    bool equals(const IconSource& other) const override;

    const std::string& key() const;

private:
    std::vector<Entry> m_entries;
    wxBitmap m_last;
    int m_lastPercent = -1;
    mutable std::string m_key;
};

// A fully transparent area, sized at 100 %.
class IconSourceEmpty : public IconSource {
public:
    explicit IconSourceEmpty(const wxSize& sizeAt100);

    wxBitmap createBitmap(int scalePercent) override;
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;

private:
    wxSize m_size;
    wxBitmap m_last;
    int m_lastPercent = -1;
};

// An SVG document; with a base size, the drawing is that many pixels wide at
// 100 %, else its view box width.
class IconSourceSvg : public IconSource {
public:
    IconSourceSvg(std::unique_ptr<agg::svg::document> document, int baseSize);
    ~IconSourceSvg() override;

    wxBitmap createBitmap(int scalePercent) override;
    // A transparent bitmap of exactly that size with the drawing fitted
    // and centred inside; its scale factor is the fit factor.
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;

    agg::svg::document& document() const { return *m_document; }
    int baseSize() const { return m_baseSize; }

private:
    // The factor that draws the document for percent f * 100.
    double drawingFactor(double f, double width) const;

    std::unique_ptr<agg::svg::document> m_document;
    int m_baseSize;
    wxBitmap m_last;
    int m_lastPercent = -1;
};

}  // namespace vorn::gui::wx
