/*
 * Keeps one table of help records and connects it to windows and actions. load parses help XML,
 * builds a record from each item and hands it to merge, so several texts can add to the same id.
 * AssignHelpId and applyHelpId look ids up in that table, which therefore has to be filled before
 * they run. AssignHelpId also binds a handler on the window, and helpIdOf later sends an event to
 * that handler to read the id back.
 */
#include "framework/gui/shell/HelpIds.h"

#include "framework/core/Dom.h"
#include "framework/core/FromString.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/XmlReader.h"
#include "framework/gui/controls/Action.h"

#include <wx/window.h>

namespace vorn {

wxDEFINE_EVENT(EVT_GET_HELP_ID, GetHelpIdEvent);

HelpIdNotFoundException::HelpIdNotFoundException(const std::string& id)
    : Exception(String("Help ID not found: %0").arg(DecodeString(id, 65001))) {}

GetHelpIdEvent::GetHelpIdEvent(int id) : wxEvent(id, EVT_GET_HELP_ID) {}

HelpIds& HelpIds::instance() {
    static HelpIds table;
    return table;
}

// operator[] inserts a blank record for an unknown id, and the blank id field is the sign that it
// still has to be filled in. The reference stays valid as other ids are added, because std::map
// does not move its nodes.
HelpIdData& HelpIds::ensure(const std::string& id) {
    HelpIdData& record = m_records[id];
    if (record.id.empty()) record.id = id;
    return record;
}

const HelpIdData* HelpIds::find(const std::string& id) const {
    const auto it = m_records.find(id);
    return it == m_records.end() ? nullptr : &it->second;
}

const HelpIdData& HelpIds::get(const std::string& id) const {
    if (const HelpIdData* record = find(id)) return *record;
    throw HelpIdNotFoundException(id);
}

// A new id is copied whole. For a known one, an incoming record with just a tip changes the tip
// and leaves title, status, help and context alone; a merge therefore cannot clear a text.
void HelpIds::merge(const HelpIdData& record) {
    const auto it = m_records.find(record.id);
    if (it == m_records.end()) {
        m_records.emplace(record.id, record);
        return;
    }
    HelpIdData& known = it->second;
    if (!record.title.empty()) known.title = record.title;
    if (!record.tip.empty()) known.tip = record.tip;
    if (!record.status.empty()) known.status = record.status;
    if (!record.help.empty()) known.help = record.help;
    if (record.context >= 0) known.context = record.context;
}

namespace {

// Text nodes as they are, "br" as a line break, other elements by their own text.
void appendPlainText(const DomNode& node, String& out) {
    // A node that is not a composite has no children to visit and adds nothing.
    for (const DomNode* child = node.asComposite() ? node.asComposite()->firstChild() : nullptr; child;
         child = child->nextSibling()) {
        if (const DomText* text = child->asText())
            out += text->text();
        else if (const DomCDATA* data = child->asCDATA())
            out += data->text();
        else if (const DomElement* element = child->asElement()) {
            // "a<br/>b" gives a, a line break, b.
            if (element->name() == L"br")
                out += L"\n";
            else
                appendPlainText(*element, out);
        }
    }
}

// The writer keeps spaces as "&nbsp;" unless told otherwise; markup keeps
// them as written.
void keepPlainSpaces(DomNode& node) {
    if (DomText* text = node.asText()) text->preserveSpaces = false;
    if (DomComposite* composite = node.asComposite())
        for (DomNode* child = composite->firstChild(); child; child = child->nextSibling()) keepPlainSpaces(*child);
}

String plainText(const DomElement& element) {
    String out;
    appendPlainText(element, out);
    return out;
}

}  // namespace

void HelpIds::load(const char* begin, const char* end) {
    Dom document;
    const XmlParseResult parsed =
        Dom::parse(document, DecodeString(begin, static_cast<std::size_t>(end - begin), 65001));
    if (!parsed.ok)
        throw Exception(String("Failed to parse help xml line %0 col %1").arg(parsed.line).arg(parsed.column));
    const DomElement* resources = document.documentNode().firstChildElement(String("resources"));
    if (!resources) throw Exception(String("Failed to parse help xml: resources section not found"));
    // Texts are translated unless the root element's translate attribute turns it off.
    bool translate = true;
    bool found = false;
    const String& translateText = resources->attribute(String("translate"), &found);
    if (found) translate = toBool(translateText);
    // An empty text bypasses tr and stays empty, which merge takes as not given.
    auto field = [translate](const String& text) { return translate && !text.empty() ? tr(text) : text; };

    for (const DomNode* node = resources->firstChild(); node; node = node->nextSibling()) {
        const DomElement* item = node->asElement();
        // Text between items and elements of other names are passed over.
        if (!item || item->name() != L"item") continue;
        bool hasId = false;
        const String& id = item->attribute(String("id"), &hasId);
        if (!hasId) throw Exception(String("Help system parse error: <item> is missing id attibute"));
        HelpIdData record;
        record.id = toUtf8(id);
        for (const DomNode* part = item->firstChild(); part; part = part->nextSibling()) {
            const DomElement* element = part->asElement();
            if (!element) continue;
            const String& name = element->name();
            if (name == L"title")
                record.title = field(plainText(*element));
            else if (name == L"tip")
                record.tip = field(plainText(*element));
            else if (name == L"status")
                record.status = field(plainText(*element));
            else if (name == L"help") {
                // The flag is changed on the nodes of the local document, which is not const
                // itself, and must be set before childrenToXml writes them out.
                keepPlainSpaces(const_cast<DomElement&>(*element));
                String markup;
                // Unlike the other texts, help keeps its child elements as markup.
                element->childrenToXml(markup);
                record.help = field(markup);
            } else if (name == L"context") {
                bool ok = false;
                const int value = fromString<int>(plainText(*element).Strip(wxString::both), &ok);
                // A context that does not read as an integer leaves -1, so merge keeps the value
                // already known.
                if (ok) record.context = value;
            }
        }
        merge(record);
    }
}

// The tool tip is set even when empty, replacing an earlier one, while an empty title leaves the
// window's label as it was.
void AssignHelpId(const HelpIdData& record, wxWindow* window) {
    if (!window) return;
    window->SetToolTip(record.tip);
    if (!record.title.empty()) window->SetLabel(record.title);
    // The handler owns a copy of the id, so it does not depend on the record's lifetime.
    const std::string id = record.id;
    // The handler does not call Skip, so the search ends here. A later assignment to the same
    // window wins, since the toolkit tries the newest binding first.
    window->Bind(EVT_GET_HELP_ID, [id](GetHelpIdEvent& event) { event.helpId = id; });
}

// The lookup runs before the window is tested, so an unknown id throws even for a null window.
void AssignHelpId(const std::string& id, wxWindow* window) { AssignHelpId(HelpIds::instance().get(id), window); }

// Tip and status text are set when they differ from the action's own, which spares it needless
// changes; an unknown id throws before the action is touched.
void applyHelpId(const std::string& id, gui::wx::Action& action) {
    const HelpIdData& record = HelpIds::instance().get(id);
    if (action.tip() != record.tip) action.setTip(record.tip);
    if (action.statusText() != record.status) action.setStatusText(record.status);
    action.setHelpId(record.id);
}

// ProcessEvent runs the handlers before it returns, so the answer can be read from the local
// event. A plain wxEvent does not travel up to parent windows: a child with no handler of its own
// yields an empty id, even if its parent has one.
std::string helpIdOf(wxWindow* window) {
    if (!window) return std::string();
    GetHelpIdEvent event(window->GetId());
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
    return event.helpId;
}

}  // namespace vorn
