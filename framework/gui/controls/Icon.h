#pragma once
// The picture of every widget: an Icon holds a shared IconSource that draws
// it for the scale percent of the window that shows it (100 at 96 DPI) and
// remembers the last bitmap it made. The kinds of source differ in where
// their pixels come from (IconSources.h, IconIco.h, IconResources.h) or in
// how they change another source's pixels (IconEffects.h).
//
// Bitmaps the sources draw themselves are 32-bit with alpha; copies of a
// remembered bitmap share its pixels. Everything here belongs to the GUI
// thread.

#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <memory>
#include <typeinfo>

class wxWindow;

namespace vorn {
class Archive;
}

namespace vorn::gui::wx {

class IconSource {
public:
    IconSource() = default;
    IconSource(const IconSource&) = delete;
    IconSource& operator=(const IconSource&) = delete;
    virtual ~IconSource();

    // The icon drawn for that scale percent; its scale factor is percent /
    // 100 unless the kind says otherwise.
    virtual wxBitmap createBitmap(int scalePercent) = 0;
    virtual String name() const;
    // The icon fitted inside a box of that many pixels.
    virtual wxBitmap scaledInside(const wxSize& size) = 0;
    // The percent at which the source has its own pixels.
    virtual int nativeScalePercent() const;
    // Same kind and same content, as each kind defines it.
    virtual bool equals(const IconSource& other) const = 0;
};

using IconSourcePtr = std::shared_ptr<IconSource>;

// The same pointer (both null included), or both set and equal.
bool sameSource(const IconSourcePtr& a, const IconSourcePtr& b);

// other as the kind of self when it is exactly that kind (a run-time type
// test, so a derived kind is another kind), else null.
template <class Kind>
const Kind* sameKind(const Kind& self, const IconSource& other) {
    return typeid(other) == typeid(self) ? static_cast<const Kind*>(&other) : nullptr;
}

class Icon {
public:
    // No source: draws as the null bitmap everywhere.
    Icon();
    // A fixed bitmap; the null bitmap gives no source.
    Icon(const wxBitmap& bitmap);
    explicit Icon(IconSourcePtr source, const String& name = String());

    // At the window's scale percent; a null window means the application's
    // top window.
    wxBitmap bitmap(wxWindow* window) const;
    wxBitmap bitmap(int scalePercent) const;
    // The bitmaps at 100, 125, 150, 200, 300 and 400 percent, each with its
    // scale factor, in one bundle for menus and tool bars.
    wxBitmapBundle bundle() const;
    // Loads an image file of any type the toolkit reads; false (and the
    // icon empty) when it cannot be read.
    bool loadFile(const String& path);
    // Loads or saves by the archive's direction (IconArchive.cpp).
    void serialize(Archive& archive);

    const IconSourcePtr& source() const { return m_source; }
    void setSource(IconSourcePtr source) { m_source = std::move(source); }
    bool hasSource() const { return m_source != nullptr; }
    // The file path or resource name the icon was made from; independent of
    // the source's own name.
    const String& name() const { return m_name; }
    void setName(const String& name) { m_name = name; }

    // Equal sources (sameSource) and equal names.
    friend bool operator==(const Icon& a, const Icon& b);

private:
    IconSourcePtr m_source;
    String m_name;
};

// The scale percents of a bundle, and of the embedded pictures.
inline constexpr int kIconScalePercents[] = {100, 125, 150, 200, 300, 400};

// IconSourceScaled (bitmap, 100).
Icon makeScaledIcon(const wxBitmap& bitmap);
// One path of SVG path data filled with the colour, in a 16 x 16 view box.
// vorn::Exception when the path data does not read.
Icon makePathIcon(const char* pathData, const wxColour& colour);
// The same in the current panel text colour (colour id 18).
Icon makePathIcon(const char* pathData);

}  // namespace vorn::gui::wx

// Variants hold icons as their Icon kind.
template <>
struct vorn::VariantObjectKind<vorn::gui::wx::Icon> {
    static constexpr Variant::Type type = Variant::Icon;
};
