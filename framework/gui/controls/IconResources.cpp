/*
 * Finds embedded pictures by name and wraps them as icon sources. A PNG lookup only checks that
 * the name is listed; decoding waits for createBitmap, which keeps the result for the last percent
 * asked. An SVG drawing, by contrast, is parsed during its lookup. The themed lookup builds on the
 * plain ones: a dark variant first, then the plain picture inside a theme wrapper. The lookups
 * that log draw on one shared counter.
 */
#include "framework/gui/controls/IconResources.h"

#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/svg/SvgDocument.h"
#include "framework/gui/shell/App.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace vorn::gui::wx {

namespace {

const char kPng[] = "png";

// At most this many missing-picture lines per run.
constexpr int kMaxNotFoundWarnings = 1024;
// Atomic, so that lookups on several threads can count without a data race.
std::atomic<int> g_notFoundWarnings{0};

wxBitmap decodePng(const ResourceEntry& entry) {
    ensureImageHandlers();
    // Holds back the messages of wxWidgets itself for this scope; a picture that does not decode
    // shows only as a null bitmap.
    wxLogNull quiet;
    // The stream reads the entry's bytes in place and makes no copy, so they have to stay valid
    // until the image is loaded.
    wxMemoryInputStream in(entry.data, entry.size);
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG) || !image.IsOk()) return wxBitmap();
    if (!image.HasAlpha()) image.InitAlpha();
    return wxBitmap(image, 32);
}

}  // namespace

// ------------------------------------------------------------ png resource

IconSourcePngResource::IconSourcePngResource(const String& resourceName, const ResourceCollection* collection)
    : m_name(toUtf8(resourceName)), m_collection(collection) {}

String IconSourcePngResource::name() const { return DecodeString(m_name, 65001); }

// Scales 100, 150 and 200 give 200; a name listed only at 75, or not at all, still gives 100.
int IconSourcePngResource::nativeScalePercent() const {
    int percent = 100;
    if (!m_collection) return percent;
    if (const ResourceCollection::Entries* list = m_collection->entries(kPng, m_name))
        for (const ResourceEntry& e : *list) percent = std::max(percent, e.scale);
    return percent;
}

wxBitmap IconSourcePngResource::createBitmap(int scalePercent) {
    // A null bitmap is kept as well, so a picture that failed to decode is not tried again until
    // another percent is asked for.
    if (scalePercent == m_lastPercent) return m_last;
    if (!m_collection) throw std::runtime_error("Invalid resource collection");
    wxBitmap bitmap;
    // With 100, 150 and 200 listed, a request for 125 takes the 150 entry and shrinks it, and one
    // for 300 enlarges the 200 entry.
    if (const ResourceEntry* e = ResourceCollection::pick(m_collection->entries(kPng, m_name), scalePercent)) {
        bitmap = decodePng(*e);
        if (bitmap.IsOk()) {
            bitmap.SetScaleFactor(scalePercent / 100.0);
            if (e->scale != scalePercent) bitmap = rescaleBitmap(bitmap, e->scale, scalePercent);
        }
    }
    m_last = bitmap;
    m_lastPercent = scalePercent;
    return m_last;
}

wxBitmap IconSourcePngResource::scaledInside(const wxSize& size) {
    // Starts from the largest picture listed, so that fitting loses the least detail. The 100 has
    // no influence here: IconSourceScaled::scaledInside works from the pixel sides and does not
    // read its native percent.
    IconSourceScaled scaled(createBitmap(nativeScalePercent()), 100);
    wxBitmap bitmap = scaled.scaledInside(size);
    if (bitmap.IsOk()) bitmap.SetScaleFactor(1.0);
    return bitmap;
}

bool IconSourcePngResource::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourcePngResource>(*this, other);
    // Compares the name and the collection's address, not pixels, so nothing is decoded for a
    // comparison.
    return o && o->m_name == m_name && o->m_collection == m_collection;
}

// ---------------------------------------------------------------- resource

IconSourceResource::IconSourceResource(IconSourcePtr inner, const String& name)
    : m_inner(std::move(inner)), m_name(name) {}

bool IconSourceResource::equals(const IconSource& other) const {
    const auto* o = sameKind<IconSourceResource>(*this, other);
    return o && o->m_name == m_name && sameSource(o->m_inner, m_inner);
}

// ----------------------------------------------------------------- lookups

namespace {

bool listed(const String& name) {
    return resourceCollection().entries(kPng, toUtf8(name)) != nullptr;
}

// fetch_add returns the count before the addition: the first call sees 0 and the 1024th sees 1023,
// the last value that passes.
bool mayLogNotFound() { return g_notFoundWarnings.fetch_add(1) < kMaxNotFoundWarnings; }

}  // namespace

Icon findPngSilently(const String& name) {
    if (listed(name)) return Icon(std::make_shared<IconSourcePngResource>(name, &resourceCollection()), name);
    // For a picture listed only as "__save.png" the source is named "__save.png" and the icon
    // "save.png". findThemedPng reads the prefix from the source's name, so the two must stay
    // different.
    const String kept = String("__") + name;
    if (listed(kept)) return Icon(std::make_shared<IconSourcePngResource>(kept, &resourceCollection()), name);
    return Icon();
}

Icon FindPng(const String& name) {
    Icon icon = findPngSilently(name);
    // The order of the tests matters: the counter moves only on a real miss.
    if (!icon.hasSource() && mayLogNotFound()) logging::warning(String("FindPng: Resource not found: ") + name);
    return icon;
}

std::shared_ptr<IconSourceSvg> FindSvg(const String& name) {
    const ResourceEntry* entry = ResourceCollection::pick(resourceCollection().entries("svg", toUtf8(name)), 0);
    if (!entry || !entry->data) {
        if (mayLogNotFound()) logging::warning(String("FindSvg: Resource not found: ") + name);
        return nullptr;
    }
    try {
        auto document = std::make_unique<agg::svg::document>();
        // The length is passed because the text ends at entry->size, not at a terminating zero.
        document->parse(std::string(reinterpret_cast<const char*>(entry->data), entry->size));
        // A base size of -1 leaves the drawing at its own width at 100 percent.
        return std::make_shared<IconSourceSvg>(std::move(document), -1);
    } catch (const std::exception& e) {
        // The SVG reader's errors are std::exception too: a picture that
        // does not read is logged and missing, as a picture not shipped.
        if (mayLogNotFound()) logging::error(String("FindSvg(") + name + "): " + String(e.what()));
    }
    return nullptr;
}

wxBitmap bitmapOfResource(const String& name) {
    String png = name;
    // "open_png" loses its last four characters and becomes "open.png"; other names are looked up
    // unchanged.
    if (png.EndsWith("_png")) png = png.Left(png.length() - 4) + ".png";
    const Icon icon = FindPng(png);
    return icon.hasSource() ? icon.source()->createBitmap(100) : wxBitmap();
}

const ResourceEntry* resourceVariant(const std::string& kind, const std::string& name, int number) {
    return ResourceCollection::pick(resourceCollection().entries(kind, name), number);
}

Icon findThemedPng(const String& name) {
    if (!App::hasColourTheme()) return FindPng(name);
    // Silent, because a picture without a dark variant is an ordinary case and must not use up the
    // shared warning count.
    Icon dark = findPngSilently(String("dark-") + name);
    if (dark.hasSource()) return dark;
    Icon icon = FindPng(name);
    if (!icon.hasSource() || icon.source()->name().StartsWith(L"__")) return icon;
    // The outer wrapper makes the source report the name that was asked for, whatever the theme
    // source inside it reports.
    auto themed = std::make_shared<IconSourceResource>(std::make_shared<IconSourceAutoTheme>(icon.source()), name);
    return Icon(themed, name);
}

Icon findThemedPng(const char* name) {
    // Callers write "logger" and "logger.png" alike; the pictures are all
    // named with their extension.
    const String full(name);
    return findThemedPng(full.EndsWith(".png") ? full : full + ".png");
}

}  // namespace vorn::gui::wx
