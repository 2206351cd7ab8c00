#pragma once
// Icons of the program's embedded PNG pictures: the source that draws one
// of them at any scale from the resource collection, the source that gives
// another source a resource name, and the lookups by name.

#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Resources.h"

#include <memory>

#include <string>

namespace vorn::gui::wx {

class IconSourceSvg;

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

// The embedded PNG picture of that name (resourceCollection()), else the one
// named "__" + name (a picture that keeps its colours in every theme; the
// icon keeps the plain name); an icon without source, and a warning in the
// diagnostic log, when neither is there.
Icon FindPng(const String& name);
// The same without the warning.
Icon findPngSilently(const String& name);
// The embedded SVG drawing of that name; null, with a log line, when it is
// missing or does not parse. FindPng and FindSvg write at most 1024
// not-found lines per run between them.
std::shared_ptr<IconSourceSvg> FindSvg(const String& name);
// The bitmap of FindPng at 100 percent; a name ending "_png" stands for
// the same name ending ".png".
wxBitmap bitmapOfResource(const String& name);
// Among the variants of a resource (sorted by number), the first whose
// number is not below number, else the last; null for an unknown name.
const ResourceEntry* resourceVariant(const std::string& kind, const std::string& name, int number);
// FindPng with the colour theme in mind: while a colour theme is active, the
// "dark-" variant when there is one, else the plain picture inverted in the
// dark theme (pictures found under a "__" name stay as they are).
Icon findThemedPng(const String& name);
// The same for a narrow name, with or without its ".png".
Icon findThemedPng(const char* name);

}  // namespace vorn::gui::wx
