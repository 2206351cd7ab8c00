/*
 * Reads and writes a docking layout through an Archive, with the same functions serving both
 * directions by asking isLoading(). An area archives its shared keys, its content and its floating
 * components. Each component element names a class, from which loading makes the component, gives
 * it parent and area and lets it read itself, so sizers recurse into their children. Docked
 * windows add their views, which pass through the one installed window archiver. A component that
 * throws while loading becomes a warning, and its siblings are still read.
 */
#include "app/gui/docking/DockLayoutArchive.h"

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/FloatFrame.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/shell/Geometry.h"

#include <exception>
#include <string>
#include <utility>

namespace vorn {

namespace {

// Made on first use, so an archiver can be installed during static initialisation, whatever the
// order of the source files.
DockWindowArchiver& windowArchiver() {
    static DockWindowArchiver archiver;
    return archiver;
}

void serializeState(Archive& ar, const wchar_t* name, DockState& state) {
    if (ar.isBinary()) {
        int number = static_cast<int>(state);
        archiveIntAttribute(ar, name, number);
        // A number outside the enum falls back to Docked: 3 is cast as it is, 7 becomes Docked.
        if (ar.isLoading()) state = number >= 0 && number <= 4 ? static_cast<DockState>(number) : DockState::Docked;
        return;
    }
    String text = ar.isLoading() ? String() : dockStateName(state);
    // When the attribute is not read, state keeps what the caller put in, so callers set their
    // default beforehand.
    if (archiveStringAttribute(ar, name, text) && ar.isLoading()) state = dockStateFromName(text);
}

void serializeAxis(Archive& ar, const wchar_t* name, DockAxis& axis) {
    ArchiveElement element(ar, name);
    if (!element) return;
    // Only the fractions are reset on loading; the other fields keep their present value when
    // their attribute is not read. Without the element the function has already returned and the
    // whole axis stays untouched.
    if (ar.isLoading()) axis.frac1 = axis.frac2 = 0.0;
    int value = 0;
    for (auto [key, field] : {std::pair{L"position", &axis.position}, std::pair{L"size", &axis.size},
                              std::pair{L"min", &axis.min}, std::pair{L"max", &axis.max},
                              std::pair{L"autohide", &axis.autohide}, std::pair{L"best", &axis.best}}) {
        value = *field;
        if (archiveIntAttribute(ar, key, value) && ar.isLoading()) *field = value;
    }
    archiveDoubleAttribute(ar, L"frac1", axis.frac1);
    archiveDoubleAttribute(ar, L"frac2", axis.frac2);
    value = axis.priority;
    if (archiveIntAttribute(ar, L"priority", value) && ar.isLoading()) axis.priority = value;
}

}  // namespace

// ---- the keys every component shares ----

void DockComponent::serialize(Archive& ar) { serializeCommon(ar); }

void DockComponent::serializeCommon(Archive& ar) {
    const bool loading = ar.isLoading();
    DockState readState = DockState::Docked;
    if (loading) {
        // Saving leaves out states that are Docked and a false fill_parent, so loading has to
        // start from those values. Otherwise a component loaded over an earlier layout would keep,
        // say, its old unhidden state.
        m_state = m_unhiddenState = m_settledState = DockState::Docked;
        m_fillParent = false;
    }
    {
        ArchiveElement size(ar, L"size");
        if (size) {
            int priority = m_layout.priority;
            if (archiveIntAttribute(ar, L"priority", priority) && loading) m_layout.priority = priority;
            serializeAxis(ar, L"horz", m_layout.horz);
            serializeAxis(ar, L"vert", m_layout.vert);
        }
    }
    if (loading) {
        // The state goes into a local first. m_state stays Docked until the sizes, the style and
        // fill_parent are in, and stateChanged below then sees a real change away from Docked.
        serializeState(ar, L"state", readState);
        serializeState(ar, L"unhidden", m_unhiddenState);
    } else {
        if (m_state != DockState::Docked) serializeState(ar, L"state", m_state);
        if (m_unhiddenState != DockState::Docked) serializeState(ar, L"unhidden", m_unhiddenState);
    }
    if (loading || m_styleSheet.size() > 0) {
        ArchiveElement style(ar, L"style");
        if (style) m_styleSheet.serialize(ar);
    }
    if (loading || m_fillParent) archiveBoolAttribute(ar, L"fill_parent", m_fillParent);
    if (!loading) return;

    m_settledState = readState;
    if (readState != DockState::Docked) {
        m_state = readState;
        // If stateChanged destroys this component, the guard turns null and no member may be
        // touched after that.
        GuardedPtr<DockComponent> alive(this);
        stateChanged(readState, DockState::Docked);
        if (!alive) return;
        // stateChanged may have moved on to another state, so m_state is looked at again. If it is
        // Dragging, the settled state remains the one read from the archive.
        if (m_state != DockState::Dragging) m_settledState = m_state;
    }
    if (m_state == DockState::Hidden) setVisible(false);
}

// ---- components, single children and lists ----

bool serializeComponent(Archive& ar, RefCountedGuardedPtr<DockComponent>& slot, DockArea* area,
                        DockComponent* parent) {
    if (!ar.isLoading()) {
        String name = slot ? dockClassName(*slot) : String();
        archiveStringAttribute(ar, L"class", name);
        if (DockComponent* component = slot.get()) component->serialize(ar);
        return true;
    }
    String name;
    RefCountedGuardedPtr<DockComponent> made;
    try {
        archiveStringAttribute(ar, L"class", name);
        made = createDockComponent(name);
        if (DockComponent* component = made.get()) {
            // Parent and area come before serialize because reading depends on them: a sizer hands
            // its area() on to the children it loads.
            component->setParent(parent);
            component->setArea(area);
            component->serialize(ar);
            component->updateFlags();
        }
    } catch (const std::exception& error) {
        // The name is still empty when reading the class attribute itself failed, so the warning
        // then goes without it.
        const String message = name.empty()
                                   ? String(tr("Failed to read component: %1").arg(exceptionText(error)))
                                   : String(tr("Failed to read component '%1': %2").arg(name).arg(exceptionText(error)));
        // Gives up the half-read component. The slot has not been assigned yet, so the caller
        // still has what it passed in.
        made = nullptr;
        ar.reportWarning(message);
        return false;
    }
    // A null component also counts as read when creating it did not throw: the slot becomes null
    // and the result is true.
    slot = made;
    return true;
}

bool serializeComponentElement(Archive& ar, RefCountedGuardedPtr<DockComponent>& slot, DockArea* area,
                               DockComponent* parent) {
    if (!ar.isLoading()) {
        // A component of an unregistered class would be written without one.
        if (!slot || dockClassName(*slot).empty()) return true;
        ArchiveElement element(ar, L"component");
        return serializeComponent(ar, slot, area, parent);
    }
    // A missing element is no failure: the slot stays as it was and the result is true. False is
    // kept for a component that threw while loading.
    if (!ar.hasChild(L"component")) return true;
    ArchiveElement element(ar, L"component");
    if (!element) return true;
    return serializeComponent(ar, slot, area, parent);
}

void serializeComponentList(Archive& ar, std::vector<RefCountedGuardedPtr<DockComponent>>& list, DockArea* area,
                            DockComponent* parent) {
    if (!ar.isLoading()) {
        for (RefCountedGuardedPtr<DockComponent>& entry : list) {
            if (!entry || dockClassName(*entry).empty()) continue;
            ArchiveElement element(ar, L"component");
            serializeComponent(ar, entry, area, parent);
        }
        return;
    }
    list.clear();
    ArchiveElementIterator elements(ar, String("component"));
    while (elements.next()) {
        RefCountedGuardedPtr<DockComponent> entry;
        // A failed entry is skipped without ending the loop: of three components whose second
        // throws, the first and third end up in the list, in that order.
        if (serializeComponent(ar, entry, area, parent)) list.push_back(entry);
    }
}

// ---- the view windows of docked windows ----

void installDockWindowArchiver(DockWindowArchiver archiver) { windowArchiver() = std::move(archiver); }

bool hasDockWindowArchiver() { return bool(windowArchiver()); }

bool archiveDockWindow(Archive& ar, wxWindow*& window) {
    if (DockWindowArchiver& archiver = windowArchiver()) return archiver(ar, window);
    // Writing a view nobody can read back would drop it from the layout
    // without a word.
    if (!ar.isLoading() && window)
        throw ArchiveException(tr("Views cannot be written: the view archive is not installed."));
    // On loading, window stays as the caller set it. serializeInfo passes null, so without an
    // archiver it drops the view.
    return false;
}

// ---- areas and sizers ----

void DockArea::serialize(Archive& ar) {
    serializeCommon(ar);
    // Loading works on a copy, so that new content enters through setContent and a failed read
    // falls back to the content the area already has.
    RefCountedGuardedPtr<DockComponent> content = m_content;
    const bool read = serializeComponentElement(ar, content, this, this);
    if (ar.isLoading()) setContent(read ? content : m_content);
    ArchiveElement floating(ar, L"floating");
    if (!floating) return;
    if (!ar.isLoading()) {
        serializeComponentList(ar, m_floating, this, this);
        return;
    }
    // The new floating components are read in full before the old list is cleared, and each enters
    // through addFloating instead of being put into m_floating directly. Without a floating
    // element the present list is kept.
    std::vector<RefCountedGuardedPtr<DockComponent>> list;
    serializeComponentList(ar, list, this, this);
    m_floating.clear();
    for (RefCountedGuardedPtr<DockComponent>& entry : list) addFloating(entry);
}

void DockSizer::serialize(Archive& ar) {
    serializeCommon(ar);
    String text = m_titleText;
    if (archiveStringAttribute(ar, L"title", text) && ar.isLoading()) m_titleText = text;
    ArchiveElement components(ar, L"components");
    if (!components) return;
    if (!ar.isLoading()) {
        serializeComponentList(ar, m_children, area(), this);
        return;
    }
    std::vector<RefCountedGuardedPtr<DockComponent>> list;
    serializeComponentList(ar, list, area(), this);
    // Taken as read: inserting would show the children, and a hidden one
    // must stay hidden.
    takeChildren();
    // An entry may be null even though it was read without an error, and such entries are kept out
    // of the children.
    for (RefCountedGuardedPtr<DockComponent>& entry : list)
        if (entry) m_children.push_back(entry);
}

// ---- docked windows ----

namespace {

struct AttributeName {
    int32_t bit;
    const char* name;
};
// A flag needs a row here to survive a text archive, since bits without a name are not written
// there. Binary archives store the whole number and do not use the table.
constexpr AttributeName kAttributeNames[] = {
    {DockedWindowNonDestructiveClose, "DockedWindowNonDestructiveClose"},
};

void serializeAttributes(Archive& ar, int32_t& attributes) {
    if (ar.isBinary()) {
        int number = attributes;
        archiveIntAttribute(ar, L"attributes", number);
        if (ar.isLoading()) attributes = number;
        return;
    }
    if (!ar.isLoading()) {
        String text;
        for (const AttributeName& entry : kAttributeNames)
            if (attributes & entry.bit) text += (text.empty() ? String() : String("|")) + String(entry.name);
        archiveStringAttribute(ar, L"attributes", text);
        return;
    }
    String text;
    if (!archiveStringAttribute(ar, L"attributes", text)) return;
    // Cleared only once the attribute has been read, so the names in the text replace the old
    // flags instead of adding to them; empty text gives no flags.
    attributes = DockedWindowAttributesNone;
    // The '\0' turns off wxSplit's escape character. Spaces around a name are ignored, and so are
    // names that are not in the table.
    for (const wxString& piece : wxSplit(text, '|', '\0')) {
        const wxString name = wxString(piece).Trim(true).Trim(false);
        for (const AttributeName& entry : kAttributeNames)
            if (name == entry.name) attributes |= entry.bit;
    }
}

// Null when the info ends up without a view.
RCPtr<DockedWindowInfo> serializeInfo(Archive& ar, RCPtr<DockedWindowInfo> info) {
    const bool loading = ar.isLoading();
    // Loading ignores the info passed in and fills a fresh one, so callers may pass null then.
    // Saving needs a valid info.
    if (loading) info = RCPtr<DockedWindowInfo>(new DockedWindowInfo(nullptr, String(), gui::wx::Icon(), 0));
    archiveStringAttribute(ar, L"title", info->title);
    String id = String::FromUTF8(info->id);
    if (archiveStringAttribute(ar, L"id", id) && loading) info->id = std::string(id.utf8_str());
    serializeAttributes(ar, info->attributes);
    archiveBoolAttribute(ar, L"hidden", info->hidden);
    wxWindow* window = loading ? nullptr : info->window();
    archiveDockWindow(ar, window);
    // The view becomes reachable through info->window() only by way of a target, and the check at
    // the end relies on that.
    if (loading && window) info->target = RCPtr<DockedWindowTarget>(new DockedWindowTargetWindow(window));
    {
        ArchiveElement icon(ar, L"icon");
        if (icon) info->icon.serialize(ar);
    }
    {
        ArchiveElement best(ar, L"best_size");
        if (best) {
            int width = info->bestWidth, height = info->bestHeight;
            archiveIntAttribute(ar, L"width", width);
            archiveIntAttribute(ar, L"height", height);
            info->bestWidth = width;
            info->bestHeight = height;
        }
    }
    if (loading && !info->window()) return RCPtr<DockedWindowInfo>();
    return info;
}

void serializeList(Archive& ar, DockedWindowList& list) {
    if (!ar.isLoading()) {
        // A single view is written as a bare info element without an active mark, since loading
        // activates the first view read when none is marked. Two or more go inside a windows
        // element, where the active one carries active = 1.
        if (list.size() == 1) {
            ArchiveElement element(ar, L"info");
            serializeInfo(ar, list.infos().front());
        } else if (list.size() > 1) {
            ArchiveElement windows(ar, L"windows");
            for (const RCPtr<DockedWindowInfo>& info : list.infos()) {
                ArchiveElement element(ar, L"info");
                if (info.get() == list.active()) {
                    int active = 1;
                    archiveIntAttribute(ar, L"active", active);
                }
                serializeInfo(ar, info);
            }
        }
        return;
    }
    std::vector<RCPtr<DockedWindowInfo>> read;
    RCPtr<DockedWindowInfo> toActivate;
    const auto readOne = [&] {
        int active = 0;
        archiveIntAttribute(ar, L"active", active);
        RCPtr<DockedWindowInfo> info = serializeInfo(ar, RCPtr<DockedWindowInfo>());
        if (!info) return;
        read.push_back(info);
        // If several views are marked active, the last one read wins. A marked view that could not
        // be restored never gets here.
        if (active != 0) toActivate = info;
    };
    if (ar.hasChild(L"windows")) {
        ArchiveElement windows(ar, L"windows");
        if (windows) {
            ArchiveElementIterator infos(ar, String("info"));
            while (infos.next()) readOne();
        }
    } else if (ar.hasChild(L"info")) {
        ArchiveElement element(ar, L"info");
        if (element) readOne();
    }
    while (!list.empty()) list.remove(list.infos().front().get());
    // Adding activates, which clears the hidden mark: the marks read are put
    // back on every view but the one made active.
    std::vector<bool> hidden;
    // Copied before the first add, which already changes the marks. With A hidden, B active and C
    // hidden this holds true, false, true; after B is activated, A and C are hidden again and B is
    // passed over.
    for (const RCPtr<DockedWindowInfo>& info : read) hidden.push_back(info->hidden);
    for (const RCPtr<DockedWindowInfo>& info : read) list.add(info);
    // With nothing read the list stays empty, and read.front() below must not be reached.
    if (read.empty()) return;
    list.setActive(toActivate ? toActivate : read.front());
    for (size_t i = 0; i < read.size(); ++i)
        if (read[i].get() != list.active()) read[i]->hidden = hidden[i];
}

}  // namespace

void DockedWindow::serialize(Archive& ar) {
    const bool loading = ar.isLoading();
    archiveBoolAttribute(ar, L"show_title_bar", m_titleBarShown);
    archiveBoolAttribute(ar, L"show_border", m_borderShown);
    serializeCommon(ar);
    // The panel has to exist before the views are read, because the scope below hands it to the
    // archive for that time.
    if (loading && !m_panel) createPanel();
    if (m_panel) {
        WindowArchiveScope parentScope(ar, static_cast<wxWindow*>(m_panel));
        serializeList(ar, m_windows);
    } else {
        serializeList(ar, m_windows);
    }
    if (!loading) {
        serializeFloatGeometry(ar);
        return;
    }
    adoptWindows(m_windows);
    applyDecorations();
    updateSizeHints();
    if (!m_contentsBuilt && !m_windows.empty()) buildPanelContents();
    DockLayoutRecord& record = layout();
    // Raises a stored size to the minimum, where a negative minimum sets no limit. A stored 80 x
    // 200 with minimums 120 and -1 becomes 120 x 200, and setGeometry runs only because the width
    // changed.
    int width = record.horz.size, height = record.vert.size;
    if (record.horz.min >= 0 && width < record.horz.min) width = record.horz.min;
    if (record.vert.min >= 0 && height < record.vert.min) height = record.vert.min;
    if (width != record.horz.size || height != record.vert.size)
        setGeometry(record.horz.position, record.vert.position, width, height, 0);
    // The frame may already exist from the state change in serializeCommon, hence the check. It
    // must be there before serializeFloatGeometry, which does nothing without a frame.
    if (state() == DockState::Floating && !m_floatFrame) createFloatFrame();
    updateStyleFallback();
    serializeFloatGeometry(ar);
}

void DockedWindow::serializeFloatGeometry(Archive& ar) {
    FloatFrame* frame = m_floatFrame.get();
    // A layout without the element leaves the frame where it is, and a window without a frame
    // writes no element.
    if (!frame || (ar.isLoading() && !ar.hasChild(L"float_geometry"))) return;
    ArchiveElement element(ar, L"float_geometry");
    if (element) gui::wx::archiveGeometry(frame, ar);
}

}  // namespace vorn
