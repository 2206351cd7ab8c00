/*
 * Builds an HTML page about one definition object and shows it in a panel with Back, Forward and
 * Code Path tools. The page comes from descriptionHtml and its helpers, which keep no state; what
 * lasts sits in the panel's members, the static hook store and g_descriptionsPanel. Control
 * normally enters through the session: its currentObjectChanged signal calls showObject, which
 * renders the page and records a history entry. Object links and history steps set the session's
 * current object and let that signal come round. So a session has to be set before object links
 * lead anywhere, because openLink looks names up in the session's definition.
 */
#include "app/gui/workspace/DescriptionsPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "app/base/core/DescriptionLinks.h"
#include "app/base/session/Session.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/workspace/A2LMessagesPanel.h"
#include "ecu/definition/Category.h"
#include "ecu/definition/ComType.h"
#include "ecu/definition/EcuItemCollection.h"
#include "ecu/definition/EcuObject.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/VynItem.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/TextHelpers.h"

#include <wx/clipbrd.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>
#include <set>

namespace vorn {

namespace {

// Holds the first panel constructed while the pointer is null. The destructor clears it only when
// that same panel goes, so a second panel neither takes the place over nor empties it.
DescriptionsPanel* g_descriptionsPanel = nullptr;

// The store is a function-local static, so it is constructed at first use and hooks can be set
// during static initialisation of another source file.
DescriptionsPanelHooks& descriptionHookStore() {
    static DescriptionsPanelHooks hooks;
    return hooks;
}

// Read at the first source link and as the start folder of the folder dialog; written when the
// user picks a folder.
constexpr const wchar_t* kCodePathSetting = L"DescriptionsPanel/codePath";

// One table serves both directions of the link mapping, so a scheme written by objectLink is
// understood by openLink. Kind 10 gives "vmap", and "vmap" gives 10 again.
struct SchemeKind {
    const wchar_t* scheme;
    int kind;
};
// The one-letter prefix "v" and the kind's short name, as the description
// texts of definitions spell their object elements.
constexpr SchemeKind kSchemes[] = {
    {L"vparam", 8},   {L"voption", 7},        {L"vmap", 10},        {L"vtable", 9},
    {L"vlogmap", 17}, {L"vlogmaptarget", 19}, {L"vparamtable", 15},
};

String colourText(const wxColour& colour) { return String(colour.GetAsString(wxC2S_HTML_SYNTAX)); }

// The cast makes the argument match the %llX format whatever type uint64_t is on the platform.
// Digits are not padded: 255 gives 0xFF.
String hex(uint64_t value) { return String(wxString::Format("0x%llX", static_cast<unsigned long long>(value))); }

// The -1 for objects that are not a VynItem matches no row of kSchemes, so objectLink shows them
// as plain text. The const_cast is there because asVynItem is called on a non-const object;
// nothing is changed through it.
int kindOf(const vorncom::MetaObject* object) {
    auto* item = const_cast<vorncom::MetaObject*>(object)->asVynItem();
    return item ? item->objectId() : -1;
}

String longName(const vorncom::MetaObject* object) {
    auto* item = const_cast<vorncom::MetaObject*>(object)->asVynItem();
    return item ? item->longIdentifier() : String();
}

String objectLink(const vorncom::MetaObject* object) {
    const String name = object->name();
    String text = htmlEscape(name) + String(L" ") + htmlEscape(longName(object));
    const String scheme = descriptionLinkScheme(kindOf(object));
    if (scheme.empty()) return text;
    return String(L"<a href=\"") + scheme + String(L"://") + htmlEscape(name) + String(L"\">") + text +
           String(L"</a>");
}

// Collects direct dependencies in their own order, leaving out nulls, repeats and the object
// itself. Dependencies A, B, A and the object itself give A, B. Both the References lists and the
// search for referrers rest on this.
std::vector<vorncom::MetaObject*> referencesOf(const vorncom::MetaObject* object) {
    std::vector<vorncom::MetaObject*> out;
    const int count = object->dependencyCount();
    for (int i = 0; i < count; ++i)
        if (vorncom::MetaObject* d = object->dependency(i); d && d != object &&
                                                             std::find(out.begin(), out.end(), d) == out.end())
            out.push_back(d);
    return out;
}

// Every object of the definition's lists, in list order.
std::vector<vorncom::MetaObject*> definitionObjects(const vorncom::Vyn& definition) {
    std::vector<vorncom::MetaObject*> out;
    // The order of these lists is the order in which the "Referenced By" entries appear on the
    // page.
    for (const vorncom::EcuItemCollection* list :
         {&definition.options(), &definition.channels(), &definition.tables(), &definition.maps(),
          &definition.userScalars(), &definition.ecuStrings(), &definition.logMaps(), &definition.channelTables()})
        for (int i = 0; i < list->count(); ++i)
            if (vorncom::MetaObject* o = list->at(i)) out.push_back(o);
    return out;
}

// An undefined value gives an empty string and so a blank table cell. The result is already
// escaped; callers must not escape it again.
String valueText(const vorncom::MetaObject& object, const vorncom::Var& real) {
    if (!real.isDefined()) return String();
    String text;
    object.realToText(text, real, vorncom::SiteIndex::empty(), -1, nullptr);
    return htmlEscape(text);
}

// Adds a two-row table of lower and upper bounds. The stored and the extended bounds are raw
// values and go through the same conversion to real values before they are printed.
void appendLimits(String& html, const vorncom::EcuObject& object) {
    vorncom::Var lower, upper;
    object.storedLimits(&lower, &upper);
    // A bound that is not defined is replaced by the object's own minReal or maxReal. The isUpper
    // flag matters only in that case; a defined bound is converted the same way on either side.
    const auto real = [&object](const vorncom::Var& raw, bool isUpper) {
        if (!raw.isDefined()) return isUpper ? object.maxReal() : object.minReal();
        return object.realFromRaw(raw, vorncom::SiteIndex::empty(), nullptr);
    };
    const auto row = [&](const wchar_t* label, const vorncom::Var& lo, const vorncom::Var& hi) {
        html += String(L"<tr><td>") + tr(label) + String(L"</td><td>") + valueText(object, real(lo, false)) +
                String(L"</td><td>") + valueText(object, real(hi, true)) + String(L"</td></tr>");
    };
    html += String(L"<table border=\"1\" cellspacing=\"0\" style=\"border:1px solid black;border-collapse: "
                   L"collapse;\"><tr><th></th><th>") +
            tr("Lower") + String(L"</th><th>") + tr("Upper") + String(L"</th></tr>");
    row(L"Limits", lower, upper);
    row(L"Extended Limits", object.extendedLower(), object.extendedUpper());
    html += String(L"</table>");
}

// The width is a minimum chosen by magnitude: 0x5 prints as 0x05, 0x1234 stays 0x1234 and 0x12345
// becomes 0x00012345. Addresses beyond eight digits print in full.
String translatedAddress(uint64_t address) {
    const int digits = address < 0x100 ? 2 : address < 0x10000 ? 4 : 8;
    return String(wxString::Format("0x%0*llX", digits, static_cast<unsigned long long>(address)));
}

// Adds one line per fact and drops those that say nothing: a zero mask, a zero shift, an empty
// equate name, a byte order outside 1 to 4. Scaling lines appear only for objects that have a
// ComType.
void appendTechnical(String& html, const vorncom::EcuObject& object) {
    const auto line = [&html](const String& text) { html += text + String(L"<br />"); };
    const vorncom::EcuDataRef& ref = object.baseDataRef();
    html += String(L"<b>") + tr("Super-user Information") + String(L"</b><br />");
    line(tr("Address: ") + hex(ref.address));
    line(tr("Base Size: ") + hex(ref.size));
    if (object.mask() != 0) line(tr("Mask: ") + hex(object.mask()));
    if (auto* scaled = const_cast<vorncom::EcuObject&>(object).asComType()) {
        // The sign of the shift picks the direction and the number is printed without it: 4 is
        // shown as a left shift by 4, -4 as a right shift by 4.
        const int shift = object.bitShift();
        if (shift > 0) line(tr("Shift << ") + String(wxString::Format("%d", shift)));
        if (shift < 0) line(tr("Shift >> ") + String(wxString::Format("%d", -shift)));
        line(tr("Multiplier: ") + htmlEscape(scaled->scaleFactor().toString()));
        if (scaled->divisor().isDefined()) line(tr("Divisor: ") + htmlEscape(scaled->divisor().toString()));
        line(tr("Offset: ") + htmlEscape(scaled->scaleOffset().toString()));
    }
    // Unlike the equate name, a missing code name still gets its line, with an italic
    // "unavailable" in its place.
    const String& code = object.codeName();
    line(tr("Code Name: ") + (code.empty() ? String(L"<i>") + tr("unavailable") + String(L"</i>") : htmlEscape(code)));
    if (!object.equateName().empty()) line(tr("EQU: ") + htmlEscape(object.equateName()));
    line(tr("Type: ") + String(vorncom::dataTypeName(object.dataType())));
    switch (object.effectiveByteOrder()) {
    case 2: line(tr("Byte Order: MSB_FIRST (Big Endian)")); break;
    case 1: line(tr("Byte Order: MSB_LAST (Little Endian)")); break;
    case 3: line(tr("Endian: MSB_FIRST_MSW_LAST")); break;
    case 4: line(tr("Endian: MSB_LAST_MSW_FIRST")); break;
    default: break;
    }
    if (vorncom::Region* region = object.region()) {
        line(tr("Region: ") + htmlEscape(region->name()));
        // The object's offset within its region is carried over to the region's second base
        // address. With the object at 0x80001200, the region starting at 0x80000000 and the second
        // base at 0x4000, the line shows 0x5200. A region whose second address is kNoEcuAddress
        // gets no such line.
        const vorncom::EcuDataRef& translated = region->secondRef();
        if (translated.address != vorncom::kNoEcuAddress)
            line(tr("Translated Address: ") +
                 translatedAddress(uint64_t(ref.address) - region->start().address + translated.address));
    }
}

}  // namespace

// Replaces the whole set at once: a hook left unset in the new set goes back to the built-in
// behaviour even if it was set before.
void setDescriptionsPanelHooks(DescriptionsPanelHooks hooks) { descriptionHookStore() = std::move(hooks); }

String descriptionLinkScheme(int kind) {
    for (const SchemeKind& s : kSchemes)
        if (s.kind == kind) return String(s.scheme);
    return String();
}

int descriptionLinkKind(const String& scheme) {
    for (const SchemeKind& s : kSchemes)
        if (scheme == String(s.scheme)) return s.kind;
    return -1;
}

// Appends the sections in a fixed order and leaves out those with no content. Text from the
// definition is escaped on its way in, except the description, which carries markup. The page is
// built afresh on each call, so it reflects the definition at that moment.
String descriptionHtml(vorncom::MetaObject* object, const DescriptionColours& colours) {
    String html = String(L"<html><body bgcolor=\"") + colourText(colours.background) + String(L"\" text=\"") +
                  colourText(colours.text) + String(L"\" link=\"") + colourText(colours.link) + String(L"\">");
    if (!object) {
        html += String(L"<font color=\"#777777\">") + tr("No object selected.") + String(L"</font>");
        return html + String(L"</body></html>");
    }
    // Either view of the object may be null. Without a VynItem there is no source link and the
    // description comes from an attribute; without an EcuObject the limits, aliases and technical
    // data are left out.
    vorncom::VynItem* item = object->asVynItem();
    vorncom::EcuObject* memory = object->asEcuObject();
    const auto section = [&html] { html += String(L"<br /><br />"); };

    html += String(L"<h2>") + htmlEscape(object->name()) + String(L"&nbsp;<font color=\"#777777\">") +
            htmlEscape(longName(object)) + String(L"</font></h2>");
    String categories;
    for (int i = 0; i < object->categoryCount(); ++i)
        if (vorncom::Category* category = object->category(i)) {
            if (!categories.empty()) categories += String(L", ");
            categories += htmlEscape(category->name());
        }
    if (!categories.empty()) html += String(L"<h4>") + categories + String(L"</h4>");

    // The description is markup of its own: its object elements become
    // links, the rest passes as written.
    String description = item ? item->description() : String();
    // The "comment" attribute stands in both when the object is not a VynItem and when its
    // description is empty.
    if (description.empty()) description = object->getAttribute(String(L"comment"));
    if (!description.empty()) {
        section();
        // The apos entity comes from XML and is not defined in HTML 4, so it is turned into a
        // plain apostrophe before the text joins the page.
        description.Replace(L"&apos;", L"'");
        html += String(L"<p>") + convertDescriptionLinks(description) + String(L"</p>");
    }

    if (memory && memory->asComType()) {
        section();
        appendLimits(html, *memory);
    }

    if (memory) {
        // Overlap alone does not make an alias; the start address must be equal. For an object at
        // 0x100, another one at 0x100 of a different size is listed, while one at 0x102 that
        // overlaps it is not.
        std::vector<vorncom::EcuObject*> aliases;
        for (vorncom::EcuObject* other : memory->overlappingObjects())
            if (other != memory && other->baseDataRef().address == memory->baseDataRef().address)
                aliases.push_back(other);
        if (!aliases.empty()) {
            section();
            html += String(L"<b>") + tr("Aliases") + String(L"</b><br /><ul>");
            for (vorncom::EcuObject* alias : aliases) {
                html += String(L"<li>") + objectLink(alias);
                // Bit fields that share an address are told apart by their masks, shown as [0x1]
                // or [0x2] after the name.
                if (alias->mask() != 0) html += String(L" [") + hex(alias->mask()) + String(L"]");
                html += String(L"</li>");
            }
            html += String(L"</ul>");
        }
    }

    if (object->oldNameCount() > 0) {
        section();
        html += String(L"<b>") + tr("Old Names") + String(L"</b><br /><ul>");
        for (int i = 0; i < object->oldNameCount(); ++i)
            html += String(L"<li>") + htmlEscape(object->oldName(i)) + String(L"</li>");
        html += String(L"</ul>");
    }

    // Goes exactly two levels deep: the object's references and the direct references of each.
    // Nothing recurses, so objects that refer to each other cannot cause an endless walk; the
    // object itself may then turn up in an inner list.
    const std::vector<vorncom::MetaObject*> references = referencesOf(object);
    if (!references.empty()) {
        section();
        html += String(L"<b>") + tr("References") + String(L"</b><br /><ul>");
        for (vorncom::MetaObject* reference : references) {
            html += String(L"<li>") + objectLink(reference);
            const std::vector<vorncom::MetaObject*> inner = referencesOf(reference);
            if (!inner.empty()) {
                html += String(L"<ul>");
                for (vorncom::MetaObject* next : inner) html += String(L"<li>") + objectLink(next) + String(L"</li>");
                html += String(L"</ul>");
            }
            html += String(L"</li>");
        }
        html += String(L"</ul>");
    }

    // Referrers are found by searching forwards: the dependencies of each listed object are
    // collected and checked for this one. The cost grows with the size of the definition and is
    // paid each time a page is built. An object without a definition gets no such section.
    if (vorncom::Vyn* definition = object->vyn()) {
        std::vector<vorncom::MetaObject*> referrers;
        for (vorncom::MetaObject* other : definitionObjects(*definition)) {
            if (other == object) continue;
            const std::vector<vorncom::MetaObject*> refs = referencesOf(other);
            if (std::find(refs.begin(), refs.end(), object) != refs.end()) referrers.push_back(other);
        }
        if (!referrers.empty()) {
            section();
            html += String(L"<b>") + tr("Referenced By") + String(L"</b><br /><ul>");
            for (vorncom::MetaObject* other : referrers) html += String(L"<li>") + objectLink(other) + String(L"</li>");
            html += String(L"</ul>");
        }
    }

    if (memory) {
        section();
        appendTechnical(html, *memory);
    }

    String file;
    int line = -1;
    if (item && item->sourceLocation(file, line)) {
        String target = file;
        target.Replace(L"\\", L"/");
        html += String(L"<a href=\"code:///") + htmlEscape(target) + String(L"?line=") +
                String(wxString::Format("%d", line)) + String(L"\">") + htmlEscape(file) + String(L"</a><br />");
    }
    return html + String(L"</body></html>");
}

// ---- the panel ----

DescriptionsPanel::DescriptionsPanel(wxWindow* parent) : AppViewPanel(parent, "DescriptionsPanel") {
    if (!g_descriptionsPanel) g_descriptionsPanel = this;
    m_toolBar = new gui::wx::AuiToolBar(this, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND);
    auto* art = new gui::wx::AuiToolbarArt();
    // A wxAuiToolBar takes ownership of its art provider, which is why the panel never deletes it.
    m_toolBar->SetArtProvider(art);
    m_toolBar->SetBackgroundColour(gui::wx::themeColour(15));
    m_toolBar->SetForegroundColour(gui::wx::themeColour(18));
    using gui::wx::findThemedPng;
    m_toolBar->AddTool(BackTool, tr("Back"), findThemedPng(String("arrow-back.png")).bundle(), tr("Go back to previous."));
    m_toolBar->AddTool(ForwardTool, tr("Forward"), findThemedPng(String("arrow-forward.png")).bundle(), tr("Go forward."));
    m_toolBar->AddTool(CodePathTool, tr("Code Path"), findThemedPng(String("folder-open.png")).bundle(),
                       tr("Select code path for opening source files."));
    // Has to follow the AddTool calls, since it computes the layout from the tools present at that
    // point.
    m_toolBar->Realize();
    m_toolBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { back(); }, BackTool);
    m_toolBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { forward(); }, ForwardTool);
    m_toolBar->Bind(wxEVT_TOOL, [this](wxCommandEvent&) { selectCodePath(); }, CodePathTool);

    m_htmlView = new gui::wx::HtmlView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO,
                                       wxS("htmlWindow"));
    m_htmlView->linkClicked.connect([this](const String& target) { openLink(target); }, this);
    m_htmlView->Bind(wxEVT_RIGHT_UP, &DescriptionsPanel::onHtmlRightUp, this);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_toolBar, 0, wxEXPAND);
    sizer->Add(m_htmlView, 1, wxEXPAND);
    SetSizer(sizer);
    // Puts the "No object selected." page up at once. showObject also records the null as a
    // history entry, so the history and cursor are reset right after it; otherwise Back could lead
    // to an empty page.
    showObject(nullptr);
    m_history.clear();
    m_cursor = -1;
    updateButtons();
}

// Dropping the connection keeps a session that outlives the panel from calling showObject on a
// destroyed object.
DescriptionsPanel::~DescriptionsPanel() {
    if (g_descriptionsPanel == this) g_descriptionsPanel = nullptr;
    m_currentObjectConnection.disconnect();
}

DescriptionsPanel* DescriptionsPanel::instance() { return g_descriptionsPanel; }

// The old connection goes first, so the former session can no longer change the page. The history
// is emptied after the new object is shown, because showObject records an entry; Back therefore
// cannot lead to objects from the previous session.
void DescriptionsPanel::setSession(Session* session) {
    m_currentObjectConnection.disconnect();
    AppView::setSession(session);
    if (session)
        m_currentObjectConnection = session->currentObjectChanged.connect(
            [this](vorncom::MetaObject* object) { showObject(object); }, this);
    showObject(session ? session->currentObject() : nullptr);
    m_history.clear();
    m_cursor = -1;
    updateButtons();
}

// System colours are read on each call, so a changed theme shows at the next page. While goTo is
// running, the call only reports that it happened and leaves the history alone.
void DescriptionsPanel::showObject(vorncom::MetaObject* object) {
    const DescriptionColours colours{wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW),
                                     wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT),
                                     wxSystemSettings::GetColour(wxSYS_COLOUR_HOTLIGHT)};
    m_html = descriptionHtml(object, colours);
    m_htmlView->setPage(m_html);
    if (m_navigating) {
        m_shownWhileNavigating = true;
    } else {
        // With entries A, B, C and the cursor at 1 after one step back, showing D drops C and
        // leaves A, B, D with the cursor at 2.
        if (m_cursor + 1 < int(m_history.size())) m_history.resize(size_t(m_cursor + 1));
        m_history.emplace_back(object);
        m_cursor = int(m_history.size()) - 1;
    }
    updateButtons();
}

// A cursor of -1 means an empty history and 0 the oldest entry; neither leaves anything to go back
// to. With three entries, cursor 0 allows only Forward, 1 allows both and 2 only Back.
bool DescriptionsPanel::canGoBack() const { return m_cursor > 0; }
bool DescriptionsPanel::canGoForward() const { return m_cursor >= 0 && m_cursor + 1 < int(m_history.size()); }

void DescriptionsPanel::back() {
    if (canGoBack()) goTo(m_cursor - 1);
}

void DescriptionsPanel::forward() {
    if (canGoForward()) goTo(m_cursor + 1);
}

// The index must lie within the history; back and forward check that before calling.
void DescriptionsPanel::goTo(int index) {
    m_cursor = index;
    vorncom::MetaObject* object = m_history[size_t(index)].get();
    // Both flags must be set before the session is told, because its signal can call showObject
    // from inside setCurrentObject. That call then raises m_shownWhileNavigating instead of adding
    // an entry.
    m_navigating = true;
    m_shownWhileNavigating = false;
    if (Session* bound = session()) bound->setCurrentObject(object);
    // The session says nothing when the object is current already.
    if (!m_shownWhileNavigating) showObject(object);
    // Cleared only after the direct showObject call above, which would otherwise count as a new
    // visit and cut off the forward entries.
    m_navigating = false;
    updateButtons();
}

void DescriptionsPanel::updateButtons() {
    if (!m_toolBar) return;
    m_toolBar->EnableTool(BackTool, canGoBack());
    m_toolBar->EnableTool(ForwardTool, canGoForward());
    // Enabling a tool only changes its state; the repaint makes the change visible.
    m_toolBar->Refresh();
}

void DescriptionsPanel::copy() {
    String text(m_htmlView->SelectionToText());
    if (text.empty()) {
        // When nothing was selected, the whole page stays selected on screen afterwards.
        m_htmlView->SelectAll();
        text = String(m_htmlView->SelectionToText());
    }
    if (!wxTheClipboard->Open()) return;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

void DescriptionsPanel::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppView::addContextMenuItems(menu, style, event);
    // The menu action may run after the panel has been destroyed, so it tests a guarded pointer
    // before touching this.
    GuardedPtr<GuardedObject> alive(static_cast<GuardedObject*>(this));
    menu.append(tr("Copy"), [this, alive] {
        if (alive) copy();
    });
}

// The click lands in the HTML child window, so it is passed on as a context menu event of the
// panel. A wxContextMenuEvent carries screen coordinates, hence the conversion.
void DescriptionsPanel::onHtmlRightUp(wxMouseEvent& event) {
    wxContextMenuEvent menu(wxEVT_CONTEXT_MENU, GetId(), m_htmlView->ClientToScreen(event.GetPosition()));
    menu.SetEventObject(this);
    onContextMenu(menu);
}

void DescriptionsPanel::openLink(const String& target) {
    const int separator = target.Find(L"://");
    if (separator == wxNOT_FOUND) return;
    const String scheme = target.Left(size_t(separator));
    const String rest = target.Mid(size_t(separator) + 3);
    if (scheme == String(L"code")) {
        openSourceLink(rest);
        return;
    }
    const int kind = descriptionLinkKind(scheme);
    Session* bound = session();
    vorncom::Vyn* definition = bound ? bound->vyn() : nullptr;
    if (kind < 0 || !definition) return;
    // Only the session is changed here; its signal brings the page up and records the visit. A
    // name that is not found leaves the present page in place.
    if (vorncom::VynItem* found = definition->findObject(kind, rest)) bound->setCurrentObject(found);
}

void DescriptionsPanel::openSourceLink(const String& rest) {
    String path = rest;
    String query;
    if (const int mark = rest.Find(L'?'); mark != wxNOT_FOUND) {
        path = rest.Left(size_t(mark));
        query = rest.Mid(size_t(mark) + 1);
    }
    // "code:///" then the file: one slash belongs to the link.
    if (path.StartsWith(L"/")) path = path.Mid(1);
    int line = -1;
    // The null escape character switches off wxSplit's backslash escaping, so backslashes in the
    // query stay as they are.
    for (const wxString& part : wxSplit(query, '&', '\0'))
        if (part.StartsWith(wxS("line="))) {
            long value = 0;
            // A number that does not parse leaves the line at -1, and the file opens without
            // scrolling.
            if (part.Mid(5).ToLong(&value)) line = int(value);
        }
    // The saved folder is read once, at the first source link, and only if no root was given
    // before. The flag keeps an empty setting from being read again each time.
    if (!m_sourceRootRead) {
        m_sourceRootRead = true;
        if (m_sourceRoot.empty()) m_sourceRoot = ::appSettings().user.value(String(kCodePathSetting)).toString();
    }
    wxFileName file(path, wxPATH_UNIX);
    if (file.IsRelative()) {
        // The user is asked only when a relative path has no root to start from. If the dialog is
        // cancelled, the root is still empty and the link is dropped without a message.
        if (m_sourceRoot.empty()) selectCodePath();
        if (m_sourceRoot.empty()) return;
        file.MakeAbsolute(m_sourceRoot);
    }
    const String full(file.GetFullPath());
    const DescriptionsPanelHooks& hooks = descriptionHookStore();
    if (!file.FileExists()) {
        if (hooks.showMessage)
            hooks.showMessage(tr("File not found"));
        else
            appMessageBox(tr("File not found"), wxOK | wxICON_WARNING, this, tr("Descriptions"));
        return;
    }
    // The hook replaces the viewer entirely. It receives -1 as the line when the link named none.
    if (hooks.openSource) {
        hooks.openSource(full, line);
        return;
    }
    // A viewer that shows the file already keeps its place.
    const bool shown = A2LScriptDialog::find(full) != nullptr;
    // The lookup above comes before this call because afterwards a viewer opened just now could
    // not be told from one that was already there.
    A2LScriptDialog* viewer = A2LScriptDialog::open(this, full);
    if (viewer && !shown && line > 0) viewer->goToLine(line - 1);
}

// The dialog starts at the present root or, without one, at the saved folder. A confirmed choice
// takes effect at once and is saved for later runs; Cancel or an empty path changes neither.
void DescriptionsPanel::selectCodePath() {
    String start = m_sourceRoot;
    if (start.empty()) start = ::appSettings().user.value(String(kCodePathSetting)).toString();
    wxDirDialog dialog(this, tr("Select root path for source files"), start);
    if (dialog.ShowModal() != wxID_OK) return;
    const String chosen(dialog.GetPath());
    if (chosen.empty()) return;
    m_sourceRoot = chosen;
    m_sourceRootRead = true;
    ::appSettings().user.setValue(String(kCodePathSetting), Variant(chosen));
}

}  // namespace vorn

// Layouts that name the panel get the one panel, moved under their parent.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::DescriptionsPanel), "DescriptionsPanel",
                                   [](wxWindow* parent) -> wxWindow* {
                                       // The first request constructs the panel, whose constructor
                                       // stores it for instance(). Later requests find it there
                                       // and move it instead of creating another.
                                       vorn::DescriptionsPanel* panel = vorn::DescriptionsPanel::instance();
                                       if (!panel) return new vorn::DescriptionsPanel(parent);
                                       return vorn::adoptView(panel, parent);
                                   }))
