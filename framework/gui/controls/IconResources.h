#pragma once
// Icons of the program's embedded PNG pictures: the source that draws one
// of them at any scale from the resource collection, the source that gives
// another source a resource name, and the lookups by name.

#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Resources.h"

#include <string>

namespace vorn::gui::wx {

class IconSourcePngResource : public IconSource {
public:
    // The name is kept in UTF-8, as the collection stores names.
    IconSourcePngResource(const String& resourceName, const ResourceCollection* collection);

    // The entry of the nearest scale (exact, else the next larger, else the
    // largest), decoded and resized when its scale differs; the null bitmap
    // for a name the collection does not list. Without a collection throws
    // std::runtime_error "Invalid resource collection".
    wxBitmap createBitmap(int scalePercent) override;
    String name() const override;
    wxBitmap scaledInside(const wxSize& size) override;
    // The largest scale listed for the name, at least 100.
    int nativeScalePercent() const override;
    bool equals(const IconSource& other) const override;

    const std::string& resourceName() const { return m_name; }

private:
    std::string m_name;
    const ResourceCollection* m_collection;
    wxBitmap m_last;
    int m_lastPercent = -1;
};

// Another source under a resource name.
class IconSourceResource : public IconSource {
public:
    explicit IconSourceResource(IconSourcePtr inner, const String& name = String());

    wxBitmap createBitmap(int scalePercent) override { return m_inner->createBitmap(scalePercent); }
    String name() const override { return m_name; }
    void setName(const String& name) { m_name = name; }
    wxBitmap scaledInside(const wxSize& size) override { return m_inner->scaledInside(size); }
    int nativeScalePercent() const override { return m_inner->nativeScalePercent(); }
    bool equals(const IconSource& other) const override;

    const IconSourcePtr& inner() const { return m_inner; }

private:
    IconSourcePtr m_inner;
    String m_name;
};

// The embedded PNG picture of that name (resourceCollection()); an icon
// without source, and a warning in the diagnostic log, when it is unknown.
Icon FindPng(const String& name);
// FindPng with the colour theme in mind: while a colour theme is active, the
// "dark-" variant when there is one, else the plain picture inverted in the
// dark theme (names beginning with "__" stay as they are).
Icon findThemedPng(const String& name);

}  // namespace vorn::gui::wx
