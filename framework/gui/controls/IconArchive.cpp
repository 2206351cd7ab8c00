// The archived form of an icon: embedded pictures by name, SVG text, ICO
// bytes and other pixels inline, and the two effects users apply (automatic
// theme inversion, recolouring) as nested icons.

#include "framework/gui/controls/Icon.h"

#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/svg/SvgDocument.h"
#include "framework/services/text/Base64.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <filesystem>
#include <system_error>

namespace vorn::gui::wx {

namespace {

void writeInt(Archive& archive, const wchar_t* name, int value) {
    ArchiveElement element(archive, name);
    Archive::transferValue(archive, value);
}

// Takes the text by value because serializeNamed works in both directions on the caller's
// variable; readText uses the same call to load.
void writeText(Archive& archive, const wchar_t* name, String text) {
    Archive::serializeNamed(archive, name, text);
}

// Turns "dark-open.png" into "open.png". The archive thus names the plain picture, and load leaves
// the choice of variant to findThemedPng.
String withoutDarkPrefix(const String& name) { return name.StartsWith(L"dark-") ? String(name.Mid(5)) : name; }

// Writes the first form that fits: the effects, then ICO, SVG and embedded pictures, then a file
// path, and raw pixels last. A dynamic_cast of null gives null, so an icon without a source passes
// every kind test and writes its name, if it has one, or nothing. Each form written here needs its
// counterpart in load.
void save(Archive& archive, const Icon& icon) {
    IconSource* source = icon.source().get();
    if (auto* theme = dynamic_cast<IconSourceAutoTheme*>(source)) {
        ArchiveElement element(archive, L"autotheme");
        Icon inner(theme->inner());
        Archive::serializeChildObject(archive, L"source", inner);
        return;
    }
    if (auto* colourized = dynamic_cast<IconSourceColourized*>(source)) {
        ArchiveElement element(archive, L"colourized");
        String colour = colourHexText(toRgba(colourized->colour()));
        archiveStringAttribute(archive, L"colour", colour);
        Icon inner(colourized->inner());
        Archive::serializeChildObject(archive, L"source", inner);
        return;
    }
    if (auto* ico = dynamic_cast<IconSourceIco*>(source)) {
        writeInt(archive, L"base_size", ico->baseSize());
        writeText(archive, L"ico", String(base64Encode(ico->bytes()).c_str()));
        return;
    }
    if (auto* svg = dynamic_cast<IconSourceSvg*>(source)) {
        writeInt(archive, L"base_size", svg->baseSize());
        // The document's own text is stored, not a rendering, so the icon stays scalable. It is
        // decoded as UTF-8, and load turns it back with toUtf8 before parsing.
        writeText(archive, L"svg", DecodeString(svg->document().source_text(), 65001));
        return;
    }
    if (auto* png = dynamic_cast<IconSourcePngResource*>(source)) {
        String name = withoutDarkPrefix(png->name());
        archiveStringAttribute(archive, L"name", name);
        return;
    }
    if (auto* resource = dynamic_cast<IconSourceResource*>(source)) {
        String name = withoutDarkPrefix(resource->name());
        archiveStringAttribute(archive, L"name", name);
        return;
    }
    // Any other kind of source that has a name is stored as that name alone, without pixels. load
    // takes it as a file path and accepts it only if programIconFile does.
    if (!icon.name().empty()) {
        String path = icon.name();
        archiveStringAttribute(archive, L"src", path);
        return;
    }
    if (!source) return;
    // The pixels are taken at 100 percent, and load hands them to makeScaledIcon, which also
    // assumes 100. The two must agree or the icon changes size on each round trip.
    const wxBitmap bitmap = source->createBitmap(100);
    if (!bitmap.IsOk()) return;
    ensureImageHandlers();
    wxMemoryOutputStream out;
    {
        wxLogNull quiet;
        if (!bitmap.ConvertToImage().SaveFile(out, wxBITMAP_TYPE_PNG)) return;
    }
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    writeText(archive, L"data", String(base64Encode(bytes).c_str()));
}

// The text of a child element, if there is one.
// The picture file a document names, when it lies in the program's own
// folder (a relative name is taken there): a document from anywhere must not
// make the program read whatever file of the machine it names as it is read.
// Empty for any other path.
String programIconFile(const String& path) {
    namespace fs = std::filesystem;
    const String folder = applicationFolder();
    if (folder.empty()) return String();
    std::error_code ec;
    // Links and ".." are resolved in both the root and the file, so the comparison below works on
    // real locations. A link inside the folder that points elsewhere counts as outside.
    const fs::path root = fs::weakly_canonical(toFsPath(folder), ec);
    if (ec || root.empty()) return String();
    const fs::path named = toFsPath(path);
    const fs::path file = fs::weakly_canonical(named.is_absolute() ? named : root / named, ec);
    if (ec) return String();
    // With the root /opt/app, "icons/a.png" gives the relative path "icons/a.png" and passes,
    // while "../x.png" becomes /opt/x.png, gives "../x.png" and is refused for its first part.
    const fs::path relative = file.lexically_relative(root);
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") return String();
    // Returns the resolved path, so that the file opened is the one that was checked and not the
    // spelling in the document.
    return fromFsPath(file);
}

// The result tells whether the element was there, which is how load finds out which form the
// archive holds.
bool readText(Archive& archive, const wchar_t* name, String& text) {
    return Archive::serializeNamed(archive, name, text);
}

// Tries the forms one after another and stops at the first one present. If none is present, the
// icon keeps what it held before the call.
void load(Archive& archive, Icon& icon) {
    String name;
    archiveStringAttribute(archive, L"name", name);
    // Stays -1 when the archive has no base_size, the same value that makePathIcon passes for its
    // SVG source.
    int baseSize = -1;
    {
        // Each ArchiveElement has a block of its own, so it is destroyed before the next name is
        // tried.
        ArchiveElement element(archive, L"base_size");
        if (element) Archive::transferValue(archive, baseSize);
    }

    {
        ArchiveElement element(archive, L"autotheme");
        if (element) {
            Icon inner;
            Archive::serializeChildObject(archive, L"source", inner);
            // A nested icon that read as nothing leaves nothing to invert.
            icon.setSource(inner.hasSource() ? std::make_shared<IconSourceAutoTheme>(inner.source()) : nullptr);
            return;
        }
    }
    {
        ArchiveElement element(archive, L"colourized");
        if (element) {
            // Opaque black stands in when the colour attribute is missing.
            ColourRgba colour{0, 0, 0, 255};
            String text;
            if (archiveStringAttribute(archive, L"colour", text)) parseNumericColour(text, colour);
            Icon inner;
            Archive::serializeChildObject(archive, L"source", inner);
            // Cleared first, so that a nested icon without a source leaves this one without a
            // source too.
            icon.setSource(nullptr);
            const wxColour c = toWxColour(colour);
            IconSource* source = inner.source().get();
            // Compared with the theme in force now, so the same archive can load as a plain
            // picture under one theme and as a recoloured one under another.
            const bool panelText = c == themeColour(18);
            // A nested icon already recoloured in this colour is used as it is, its name included,
            // instead of being wrapped a second time.
            if (auto* colourized = dynamic_cast<IconSourceColourized*>(source); colourized && colourized->colour() == c) {
                icon = inner;
            } else if (dynamic_cast<IconSourceResource*>(source) && panelText) {
                icon = inner;
            } else if (auto* png = dynamic_cast<IconSourcePngResource*>(source); png && panelText) {
                // A picture recoloured in the panel text colour is the plain
                // picture, which the theme then handles.
                icon.setSource(std::make_shared<IconSourceResource>(inner.source(), png->name()));
            } else if (source) {
                icon.setSource(std::make_shared<IconSourceColourized>(inner.source(), c));
            }
            return;
        }
    }
    String text;
    if (readText(archive, L"ico", text)) {
        const std::string narrow = text.toAnsi();
        icon.setSource(std::make_shared<IconSourceIco>(base64Decode(narrow), baseSize));
        // The name takes part in comparing icons, so one left from earlier content would make
        // equal icons differ.
        icon.setName(String());
        return;
    }
    if (readText(archive, L"svg", text)) {
        auto document = std::make_unique<agg::svg::document>();
        // Parsed before the icon is touched: if parse throws, the icon keeps its old source and
        // name.
        document->parse(toUtf8(text));
        icon.setSource(std::make_shared<IconSourceSvg>(std::move(document), baseSize));
        icon.setName(String());
        return;
    }
    if (!name.empty()) {
        // A name may end in "_png" instead of an extension: "dark-open_png" becomes
        // "dark-open.png" here and "open.png" on the next line.
        if (name.EndsWith(L"_png")) name = String(name.Left(name.size() - 4)) + String(".png");
        name = withoutDarkPrefix(name);
        icon = findThemedPng(name);
        if (!icon.hasSource()) logging::warning(String("Icon::serialize cannot find resource ") + name);
        return;
    }
    String path;
    if (archiveStringAttribute(archive, L"src", path)) {
        const String file = path.empty() ? String() : programIconFile(path);
        // An empty path gives an empty icon silently; a refused one is logged as well.
        if (file.empty()) {
            if (!path.empty()) logging::warning(String("Icon outside the program's folder not read: ") + path);
            icon = Icon();
        } else {
            icon.loadFile(file);
        }
        return;
    }
    if (readText(archive, L"data", text)) {
        if (text.empty()) {
            icon = Icon();
            return;
        }
        const std::vector<uint8_t> bytes = base64Decode(text.toAnsi());
        // Checks the size declared in the header before decoding, so that a few bytes claiming a
        // huge picture do not cause a huge allocation.
        if (!pngSizeFits(bytes.data(), bytes.size())) {
            icon = Icon();
            return;
        }
        ensureImageHandlers();
        wxImage image;
        {
            wxLogNull quiet;
            wxMemoryInputStream in(bytes.data(), bytes.size());
            if (!image.LoadFile(in, wxBITMAP_TYPE_PNG) || !image.IsOk()) {
                icon = Icon();
                return;
            }
        }
        // Adds an alpha channel to a picture that has none, so that the bitmap made below is
        // 32-bit with alpha like those the sources draw.
        if (!image.HasAlpha()) image.InitAlpha();
        icon = makeScaledIcon(wxBitmap(image, 32));
    }
}

}  // namespace

void Icon::serialize(Archive& archive) {
    if (archive.isLoading())
        load(archive, *this);
    else
        save(archive, *this);
}

}  // namespace vorn::gui::wx
