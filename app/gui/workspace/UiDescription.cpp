#include "app/gui/workspace/UiDescription.h"

#include "app/base/core/ClassRegistries.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/services/json/JsonWriter.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <algorithm>
#include <typeinfo>

namespace vorn {

namespace {

const char kContextPrefix[] = "actions/context/";

bool reserved(const HelpDescriptionSource& source, int id) {
    return std::find(source.reservedItemIds.begin(), source.reservedItemIds.end(), id) != source.reservedItemIds.end();
}

const char* kindName(const wxMenuItem& item) {
    if (item.GetSubMenu()) return "menu";
    switch (item.GetKind()) {
    case wxITEM_SEPARATOR: return "separator";
    case wxITEM_NORMAL: return "normal";
    case wxITEM_CHECK: return "check";
    case wxITEM_RADIO: return "radio";
    default: return "";
    }
}

void writeItems(JsonWriter& w, const wxMenu& menu, const HelpDescriptionSource& source);

void writeItem(JsonWriter& w, const wxMenuItem& item, const HelpDescriptionSource& source) {
    const auto* framework = dynamic_cast<const gui::wx::MenuItem*>(&item);
    const std::string helpId = framework ? framework->helpId() : std::string();
    const bool isReserved = reserved(source, item.GetId());
    w.beginObject();
    if (isReserved && helpId.empty()) {
        w.endObject();
        return;
    }
    w.putNonEmpty("kind", std::string_view(kindName(item)));
    if (item.IsSeparator()) {
        w.endObject();
        return;
    }
    w.putNonEmpty("label", String(item.GetItemLabel()));
    w.putNonEmpty("labelText", String(item.GetItemLabelText()));
    w.putNonEmpty("help", String(item.GetHelp()));
    w.put("id", item.GetId());
    w.putNonEmpty("helpId", std::string_view(helpId));
    const wxMenu* submenu = item.GetSubMenu();
    if (submenu && submenu != source.skippedSubmenu && !isReserved) {
        w.putKey("items");
        writeItems(w, *submenu, source);
    }
    w.endObject();
}

void writeItems(JsonWriter& w, const wxMenu& menu, const HelpDescriptionSource& source) {
    w.beginArray();
    for (const wxMenuItem* item : menu.GetMenuItems()) writeItem(w, *item, source);
    w.endArray();
}

// The label an action shows for a help title: no mnemonic, nothing from a
// TAB on.
String actionLabelText(const String& title) {
    String text = wxStripMenuCodes(title, wxStrip_Mnemonics);
    const size_t tab = text.find('\t');
    return tab == String::npos ? text : String(text.substr(0, tab));
}

void writeContextMenu(JsonWriter& w) {
    const String context = tr("Context");
    w.beginObject();
    w.put("label", context);
    w.put("labelText", context);
    w.putKey("items");
    w.beginArray();
    const auto& records = HelpIds::instance().records();
    for (auto it = records.lower_bound(kContextPrefix); it != records.end() && it->first.starts_with(kContextPrefix);
         ++it) {
        const HelpIdData& record = it->second;
        w.beginObject();
        w.put("kind", "normal");
        w.putNonEmpty("label", record.title);
        w.putNonEmpty("labelText", actionLabelText(record.title));
        w.putNonEmpty("help", record.tip);
        w.putNonEmpty("helpId", std::string_view(record.id));
        w.endObject();
    }
    w.endArray();
    w.endObject();
}

void writeHelpDocument(JsonWriter& w, const HelpDescriptionSource& source) {
    w.beginObject();
    if (const wxMenuBar* bar = source.menuBar) {
        w.putKey("menu");
        w.beginArray();
        for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
            w.beginObject();
            w.put("label", String(bar->GetMenuLabel(i)));
            w.put("labelText", String(bar->GetMenuLabelText(i)));
            w.putKey("items");
            writeItems(w, *bar->GetMenu(i), source);
            w.endObject();
        }
        writeContextMenu(w);
        w.endArray();
    }
    w.putKey("helpIds");
    w.beginArray();
    for (const auto& [id, record] : HelpIds::instance().records()) {
        w.beginObject();
        w.putNonEmpty("id", std::string_view(record.id));
        w.putNonEmpty("title", record.title);
        w.putNonEmpty("tip", record.tip);
        w.putNonEmpty("status", record.status);
        w.putNonEmpty("help", record.help);
        w.endObject();
    }
    w.endArray();
    w.endObject();
}

void writeRect(JsonWriter& w, const char* key, const wxRect& rect) {
    w.putKey(key);
    w.beginObject();
    w.put("x", rect.x);
    w.put("y", rect.y);
    w.put("w", rect.width);
    w.put("h", rect.height);
    w.endObject();
}

void writeWindow(JsonWriter& w, wxWindow& window) {
    w.beginObject();
    w.put("id", window.GetId());
    w.putNonEmpty("label", String(window.GetLabel()));
    w.putNonEmpty("name", String(window.GetName()));
    w.putNonEmpty("tip", String(window.GetToolTipText()));
    w.put("type", readableTypeName(typeid(window)));
    w.putNonEmpty("helpId", std::string_view(helpIdOf(&window)));
    writeRect(w, "rect", window.GetRect());
    writeRect(w, "screen", window.GetScreenRect());
    writeRect(w, "client", window.GetClientRect());
    const wxWindowList& children = window.GetChildren();
    if (!children.empty()) {
        w.putKey("windows");
        w.beginArray();
        for (wxWindow* child : children) writeWindow(w, *child);
        w.endArray();
    }
    w.endObject();
}

void writeWindowsDocument(JsonWriter& w, wxWindow* mainFrame) {
    w.beginObject();
    w.putKey("windows");
    w.beginArray();
    if (mainFrame) writeWindow(w, *mainFrame);
    w.endArray();
    w.endObject();
}

template <class Write>
void writeFile(const String& path, Write write) {
    ReplacingFileStream stream(toStdWString(path), StreamOpenMode::Create);
    {
        JsonWriter w(stream);
        write(w);
        w.flush();
    }
    stream.commit();
}

}  // namespace

std::string describeHelp(const HelpDescriptionSource& source) {
    std::string out;
    JsonWriter w(out);
    writeHelpDocument(w, source);
    return out;
}

void describeHelp(const HelpDescriptionSource& source, const String& path) {
    writeFile(path, [&](JsonWriter& w) { writeHelpDocument(w, source); });
}

std::string describeWindows(wxWindow* mainFrame) {
    std::string out;
    JsonWriter w(out);
    writeWindowsDocument(w, mainFrame);
    return out;
}

void describeWindows(wxWindow* mainFrame, const String& path) {
    writeFile(path, [&](JsonWriter& w) { writeWindowsDocument(w, mainFrame); });
}

namespace {

struct MainFrameDescription {
    wxWindow* frame = nullptr;
    std::function<HelpDescriptionSource()> source;
};

MainFrameDescription& mainFrameDescription() {
    static MainFrameDescription description;
    return description;
}

HelpDescriptionSource currentHelpSource() {
    const MainFrameDescription& description = mainFrameDescription();
    return description.source ? description.source() : HelpDescriptionSource();
}

template <class Write>
int resultOf(Write write) {
    try {
        write();
        return 0;
    } catch (const WinApiException& error) {
        logging::warning(error.message());
        return error.code() ? int(error.code()) : -1;
    } catch (const Exception& error) {
        logging::warning(error.message());
        return -1;
    }
}

}  // namespace

void setMainFrameDescription(wxWindow* mainFrame, std::function<HelpDescriptionSource()> source) {
    mainFrameDescription() = MainFrameDescription{mainFrame, std::move(source)};
}

wxWindow* describedMainFrame() { return mainFrameDescription().frame; }

std::string generateHelpInfoText() { return describeHelp(currentHelpSource()); }

int saveHelpInfo(const String& path) {
    return resultOf([&] { describeHelp(currentHelpSource(), path); });
}

std::string enumerateWindowsText() { return describeWindows(mainFrameDescription().frame); }

int saveWindowEnumeration(const String& path) {
    return resultOf([&] { describeWindows(mainFrameDescription().frame, path); });
}

}  // namespace vorn
