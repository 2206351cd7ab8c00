/*
 * Turns a picture file into an icon source picked by the file's extension, copies such files into
 * a folder per icon size, and supplies the names an icon list shows. The suffix .autotheme ties
 * these jobs together: installing appends it to the copy's name, loading strips it to find the
 * real extension and wraps the source, and the shown name drops it again. Loading reports a
 * failure by throwing, installing by returning false, and listing by returning an empty list.
 * Between calls nothing is kept but constants.
 */
#include "app/gui/workspace/CustomIcons.h"

#include "app/gui/workspace/IconDialogItem.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/svg/SvgDocument.h"

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Stands after the real extension, so fan.svg installed for theming becomes fan.svg.autotheme.
// Installing, loading and trimming share this constant, while isCustomIconFileName spells the text
// out itself, so a new suffix has to be entered in both places.
const String kAutoTheme(".autotheme");

// The whole file, or false when it cannot be read.
bool readBytes(const String& path, std::vector<uint8_t>& bytes) {
    // On false the vector may be empty, untouched or partly filled, so callers must not use it.
    wxFFile file;
    {
        // wxWidgets logs a failed open by itself, and the caller already reports the failure. The
        // inner block ends the silence right after the open, so errors from the later read are
        // still logged.
        wxLogNull quiet;
        if (!file.Open(path, "rb")) return false;
    }
    // wxFFile gives a negative length on error. The test has to come before the cast, which would
    // turn -1 into a huge size for the resize.
    const wxFileOffset length = file.Length();
    if (length < 0) return false;
    bytes.resize(static_cast<std::size_t>(length));
    // An empty file counts as read, without calling Read on a buffer that may be null. A short
    // read counts as failure.
    return bytes.empty() || file.Read(bytes.data(), bytes.size()) == bytes.size();
}

// The false passed to IsSameAs ignores case, so FAN.PNG ends with .png.
bool endsWithNoCase(const String& text, const char* ending) {
    const String e(ending);
    return text.length() >= e.length() && text.Right(e.length()).IsSameAs(e, false);
}

}  // namespace

// The branches differ only in how they fill source; the theme wrapper and the icon itself are made
// once, after them. A new file type therefore needs just a branch here, plus its ending in
// isCustomIconFileName and trimIconName.
gw::Icon loadCustomIcon(const String& path, bool autoTheme) {
    if (!wxFileName::FileExists(path)) throw Exception(tr("Could not load %0: File does not exist").arg(path));
    // The name serves only to find the type. Files are opened by the full path, which keeps its
    // .autotheme ending.
    String name = wxFileName(path).GetFullName();
    // The suffix must go before the extension is taken: fan.svg.autotheme becomes fan.svg and
    // yields svg. Left in place, the extension would be autotheme and the file would be refused as
    // not handled. The suffix can only switch theming on, never off.
    if (name.EndsWith(kAutoTheme)) {
        name = name.Left(name.length() - kAutoTheme.length());
        autoTheme = true;
    }
    const String extension = wxFileName(name).GetExt().Lower();
    gw::IconSourcePtr source;
    if (extension == "svg") {
        std::vector<uint8_t> bytes;
        if (!readBytes(path, bytes)) throw Exception(tr("Could not read SVG %0").arg(path));
        auto document = std::make_unique<agg::svg::document>();
        try {
            document->parse(std::string(bytes.begin(), bytes.end()));
        } catch (const std::exception& e) {
            // The SVG reader's own errors are no vorn::Exception.
            throw Exception(tr("Could not read SVG %0").arg(path), vorn::exceptionText(e));
        }
        source = std::make_shared<gw::IconSourceSvg>(std::move(document), 16);
    } else if (extension == "png") {
        // wxImage can decode only formats whose handlers are registered, so this has to run before
        // LoadFile.
        gw::ensureImageHandlers();
        wxImage image;
        {
            wxLogNull quiet;
            // The type is given explicitly because the path may end in .autotheme. The exception
            // is thrown while wxWidgets' own log is still silenced, so the user gets one message
            // instead of two.
            if (!image.LoadFile(path, wxBITMAP_TYPE_PNG) || !image.IsOk())
                throw Exception(tr("Failed to load PNG %0").arg(path));
        }
        // A side of exactly 256 passes and 257 is refused. The check follows decoding, since the
        // size is not known earlier, but comes before the bitmap is made.
        if (image.GetWidth() > kCustomIconMaxSide || image.GetHeight() > kCustomIconMaxSide)
            throw Exception(tr("Image is too large to use as an Icon: %0").arg(path));
        auto bitmaps = std::make_shared<gw::IconSourceBitmaps>();
        // The first argument is the scale in percent at which the image fits a 16-pixel icon: 16
        // wide gives 100, 24 gives 150, 32 gives 200. The division truncates, so 17 gives 106.
        // Only the width counts, and the side limit keeps the result at 1600 or less.
        bitmaps->add(image.GetWidth() * 100 / 16, wxBitmap(image, 32));
        source = bitmaps;
    } else if (extension == "ico") {
        std::vector<uint8_t> bytes;
        if (!readBytes(path, bytes)) throw Exception(tr("Could not read %0").arg(path));
        source = std::make_shared<gw::IconSourceIco>(std::move(bytes), -1);
    } else {
        // A name without an extension ends up here too.
        throw Exception(tr("Could not load %0: File type not handled").arg(path));
    }
    // The wrapper is built from the plain source before source is reassigned, so it holds the
    // original.
    if (autoTheme) source = std::make_shared<gw::IconSourceAutoTheme>(source);
    return gw::Icon(source);
}

// The file's type is not examined here; loadCustomIcon is where an unsuitable file is refused.
bool installCustomIcon(const String& sourcePath, String& installedPath, int size, bool autoTheme) {
    const String folder = customIconFolder(size);
    String name = wxFileName(sourcePath).GetFullName();
    if (autoTheme) name += kAutoTheme;
    // Set before the first step that can fail, so the caller can name the destination in an error
    // message. With autoTheme, logo.png gives logo.png.autotheme in the size's folder.
    installedPath = wxFileName(folder, name).GetFullPath();
    if (!wxFileName::DirExists(folder) && !createDirectories(folder)) return false;
    return copyFile(sourcePath, installedPath, true);
}

bool isCustomIconFileName(const String& fileName) {
    // Only the last ending counts, so a name ending .autotheme is listed whatever stands before
    // it.
    return endsWithNoCase(fileName, ".png") || endsWithNoCase(fileName, ".svg") || endsWithNoCase(fileName, ".ico") ||
           endsWithNoCase(fileName, ".autotheme");
}

std::vector<String> customIconFiles(int size) {
    std::vector<String> names;
    const String folder = customIconFolder(size);
    // A missing folder is normal until the first icon of that size is installed, so it gives an
    // empty list and no error.
    if (!wxFileName::DirExists(folder)) return names;
    wxLogNull quiet;
    wxDir dir(folder);
    if (!dir.IsOpened()) return names;
    wxString name;
    // The wxDIR_FILES flag leaves out subfolders. The names come without their folder, so a caller
    // has to join them to customIconFolder(size) before loading.
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&name))
        if (isCustomIconFileName(name)) names.push_back(name);
    return names;
}

String trimIconName(const String& name) {
    String shown = name;
    // The theme suffix hides the real extension and must go first: fan.svg.autotheme becomes
    // fan.svg, then fan.
    if (shown.EndsWith(kAutoTheme)) shown = shown.Left(shown.length() - kAutoTheme.length());
    for (const char* ending : {".png", ".ico", ".svg"}) {
        if (shown.EndsWith(ending)) {
            // The 4 is the length of each ending in the loop; a longer ending such as .jpeg would
            // need its own length.
            shown = shown.Left(shown.length() - 4);
            // Stops after one extension, so a.ico.png is shown as a.ico. Without the break the
            // next pass would shorten it to a.
            break;
        }
    }
    return shown;
}

String iconDisplayName(const gw::Icon& icon) {
    // The source is asked for its name only when there is one.
    return icon.hasSource() ? trimIconName(icon.source()->name()) : String();
}

const std::vector<const char*>& themedIconBaseNames(int size) {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. The names carry no extension and no size, and their order here is the order
    // callers get.
    static const std::vector<const char*> small{
    "active-layout", "adc", "add-lane", "adjust-vertical", "adjustment", "air", "alarms", "analogue",
    "animation", "app-update", "arrow-back", "arrow-down", "arrow-forward", "arrow-left", "arrow-nesw",
    "arrow-right", "arrow-up", "aspect", "audit-go", "audit", "auto-folder-name", "barometer", "battery-car",
    "beacon", "binoculars", "bitmask", "bitstrings", "box-checked", "box-unchecked", "brake-park",
    "brake-problem", "brake", "brightness", "button", "calculate", "cam-shaft", "cam", "camera", "can-bus",
    "can-message", "can-node", "can-signal-info", "can-signal-play", "can-signal", "catalytic-converter",
    "centre-horizontal", "channel-group", "channel-linear", "channel-nonlinear", "channel-report",
    "channel-text", "channels", "checkbox", "checklist", "chevron-down", "chevron-left", "chevron-right-double",
    "chevron-right", "chevron-up", "clipboard", "close", "cloud-upload", "code", "cog", "cogs",
    "coil-electric-2", "coil-electric", "coil-ignition", "collapse-left", "comms-monitor", "compare",
    "compasses", "connect", "control-point", "convert", "cool", "copy", "corrections", "countdown",
    "crank-shaft", "cross", "cut", "dashboard", "database-save", "debug", "delete", "diagnostics", "disconnect",
    "display-all", "display", "distance", "dock_arrow_down", "dock_arrow_right", "dock_autohide", "dock_close",
    "dock_config", "dock_dotdotdot", "dock_graph", "dock_locked", "dock_markers", "dock_nosplit", "dock_pinned",
    "dock_split", "dock_unlocked", "download", "drop-down", "dyno-plot", "ecu", "engine-2", "engine-load",
    "engine", "error", "ev-charge", "events", "exhaust", "expand-right", "extract-setup", "eye", "fan",
    "fastforward", "fft", "files", "filter", "firmware-upload", "fit-bounds", "flame", "folder-add",
    "folder-closed", "folder-ecus", "folder-expanded", "folder-new", "folder-open-drop", "folder-open",
    "folder-places", "folder-tree", "folder-versions", "folder", "follow-hard", "follow-off", "follow-soft",
    "format-bold", "format-italic", "format-underlined", "formula", "freeze", "fuel-temperature", "fuel",
    "fullscreen", "fxmap-graph", "fxmap-grid", "gauge-bar-tacho", "gauge-bar", "gauge-bit", "gauge-graph",
    "gauge-group", "gauge-image", "gauge-needle", "gauge-radar", "gauge-text", "gauge-value", "gear",
    "generator", "glow-plug", "go", "graphic-multi", "graphic-single", "group", "qve", "helmet", "help", "hex",
    "hexagon", "histogram", "history", "home", "hourglass", "idle", "image", "info", "injector", "inputs",
    "insert-row", "key", "keyboard", "keymode", "label", "lambda", "lap-timing", "lap", "layer-add",
    "layer-remove", "layers", "layout-edit", "layout-lock-black", "layout-lock", "led-group", "led-rule",
    "lightbulb", "line-chart-overview", "line-chart", "link-add", "link-break", "lock", "log-channel-add",
    "log-channel", "log-playback", "log-range-all", "log-range-view", "log-read", "log-select", "log",
    "logger-setup-extract", "logger-setup", "logger", "logic", "logmap-graph", "logmap-grid", "logmap-slice",
    "loop", "lowside-driver", "manifold", "map-graph", "map-grid", "map-slice", "map-target", "marker", "minus",
    "more-horiz", "more-horizontal", "more-vertical", "navigate", "new", "night", "not-gate", "notes",
    "numberedit", "o2", "obdii-db", "obdii-scan", "obdii", "odometer", "oil-can", "open-add", "open-blank",
    "open-new", "open-replace", "option", "options-all", "outputs", "package-install", "package", "page",
    "palette", "pan", "paragraph-center", "paragraph-justify", "paragraph-left", "paragraph-right",
    "parameter-table", "parameter", "paste", "pause", "pdu", "pedal", "pencil", "play", "playback",
    "plug-electric", "plus", "pointer", "port-settings", "port", "potbox", "pressure-wheel", "primary", "print",
    "problem", "program-clock", "program-copro", "program-firmware", "project-new", "project-open",
    "project-setup", "project", "properties", "protocol", "pump-fuel-2", "pump-fuel", "pump", "pwm", "radiator",
    "radio-checked", "radio-unchecked", "record", "recycle", "redo", "refresh", "rename", "reset-default",
    "reverse-endian", "rewind", "rotate-3d", "rotate", "ruler-offset", "ruler", "save", "saveas", "savenew",
    "scalar", "scope", "screen-clear", "screen-duplicate", "script", "search", "select-all", "select-column",
    "select-none", "select-row", "sensor-library", "sensor", "sequencer", "serial", "serialnum", "settings",
    "shift-lights", "simulator", "sizer-column", "sizer-form", "sizer-grid", "sizer-row", "skip_next",
    "skip_previous", "skip", "snap", "soft-select", "sort-asc", "sort-desc", "sort-none", "spark-plug",
    "split-cols", "split-rows", "split", "star-border", "star-filled", "status", "statuslight", "steering",
    "stop", "store-flash", "swap-horiz", "tab-delete", "tab-duplicate", "tab-group-delete", "tab-group-rename",
    "tab-group", "tab", "table-graph", "table-grid", "tacho-round", "temperature-liquid", "temperature",
    "test-flask", "test", "theme", "thermometer", "throttle", "tick", "time-report", "timer", "timing-wheel",
    "toggle-button", "toggle-off", "toggle-on", "toolbox", "tools", "track", "traction-control", "trails",
    "trim", "turbo", "undo", "ungroup", "units-user", "units", "update", "upgrade", "upload-file", "upload-go",
    "upload", "usage-stats", "user-view", "user", "valve-engine", "valve", "vertical-expand", "vertical-tabs",
    "video", "view-explorer", "view-sidebar", "vitals", "warning-overlay", "warning", "warningmsg", "water",
    "weather-cloudy-partial", "weather-cloudy", "weather-fog", "weather-ice", "weather-lightning",
    "weather-rain-heavy", "weather-rain-light", "weather-snow", "weather-sunny", "web", "windows", "wizard-list",
    "wizard", "wrench", "xy-plot", "z-lower", "z-raise", "z-to-back", "z-to-front", "zero-clear", "zero",
    "zoom-in", "zoom-out"
    };
    // Not a subset of the table above: power and question appear only here, so a name for both
    // sizes must be entered in both tables.
    static const std::vector<const char*> dialog{
    "app-update", "cog", "connect", "ecu", "error", "folder-open", "go", "info", "lock", "power", "question",
    "search", "tab", "tick", "units", "usage-stats", "warning"
    };
    // Any size other than IconSizeDialog gets the long table, including values no one has planned
    // for.
    return size == IconSizeDialog ? dialog : small;
}

}  // namespace vorn
