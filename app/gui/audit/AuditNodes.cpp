/*
 * Implements the operator, notes, sub-module and jump nodes of an audit graph, with shared helpers
 * for windows, initial size and icons. Class names are registered at start-up with factories for
 * these kinds and for the object node. Nodes own no window at first: dialogs and the note editor
 * are made on demand on the window that the graph's host supplies, and are destroyed with their
 * node. The same serialize() reads and writes, and a jump finishes its reading in afterRead(),
 * when its target graph can be looked up.
 */
#include "app/gui/audit/AuditNodes.h"

#include "app/gui/audit/AuditDialogs.h"
#include "app/gui/audit/AuditObjectNode.h"
#include "app/gui/audit/AuditPainter.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/StaticRegistration.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// The factory default-constructs the node, so a kind must work before it belongs to a graph;
// anything that needs the graph waits for attached().
template <class Kind>
void registerKind(const char* name) {
    auditNodeRegistry().registerClass(typeid(Kind), String(name), [] { return new Kind; });
}

wxBitmap iconFor(const char* name, const AuditGraph* graph) {
    return gui::wx::findPngSilently(String(name)).bitmap(auditGraphWindow(graph));
}

}  // namespace

// In the order the kinds are offered.
CALVIX_REGISTER(registerKind<AuditNodeOperator>("AuditNodeOperator"))
CALVIX_REGISTER(registerKind<AuditNodeMetaObject>("AuditNodeMetaObject"))
CALVIX_REGISTER(registerKind<AuditNodeNotes>("AuditNodeNotes"))
CALVIX_REGISTER(registerKind<AuditNodeSubmodule>("AuditNodeSubmodule"))
CALVIX_REGISTER(registerKind<AuditNodeJumpModule>("AuditNodeJumpModule"))

AuditWindowHost* auditWindowHost(const AuditGraph* graph) {
    return graph ? dynamic_cast<AuditWindowHost*>(graph->host()) : nullptr;
}

// Null covers a missing graph, a host without windows and a host that returns none. Callers treat
// them alike: no window can be made now.
wxWindow* auditGraphWindow(const AuditGraph* graph) {
    if (!graph) return nullptr;
    auto* host = dynamic_cast<AuditWindowHost*>(graph->host());
    return host ? host->graphWindow() : nullptr;
}

// The size is given for zoom 1 and rounded up twice, to whole pixels and then to the grid: 64 at
// zoom 0.33 is 21.12, so 22 goes to roundUpToGrid(). Without a graph the size stays as it was.
void setInitialAuditNodeSize(AuditNode& node, double width, double height) {
    AuditGraph* graph = node.graph();
    if (!graph) return;
    const double zoom = graph->zoom();
    const auto [w, h] = graph->roundUpToGrid(int(std::ceil(zoom * width)), int(std::ceil(zoom * height)));
    node.setSizePx(w, h);
}

// The node's rectangles don't include scrolling, so it is added here. A 32 pixel icon in a body at
// x 10 and 100 wide starts at 10 + 34 = 44 plus scrollX(). An icon larger than the body gets a
// negative offset and sticks out on both sides, where the clip cuts it.
void drawAuditNodeIcon(AuditNode& node, AuditPainter& painter, const wxBitmap& icon) {
    if (!icon.IsOk()) return;
    const AuditRect body = node.bodyRectPx();
    const AuditRect content = node.contentRectPx();
    const int x = body.x + (body.w - icon.GetWidth()) / 2 + painter.scrollX();
    const int y = body.y + (body.h - icon.GetHeight()) / 2 + painter.scrollY();
    painter.setClip(content.x + painter.scrollX(), content.y + painter.scrollY(),
                    content.x + content.w + painter.scrollX(), content.y + content.h + painter.scrollY());
    painter.drawBitmap(icon, x, y);
    painter.resetClip();
}

// ---- configurable kinds -------------------------------------------------------------------------

AuditConfigurableNode::~AuditConfigurableNode() { closeDialog(); }

// The pointer is cleared at once because wxWidgets can delay the deletion of a top-level window;
// configure() then makes a new dialog instead of raising a dying one.
void AuditConfigurableNode::closeDialog() {
    if (AuditNodeConfigDialog* open = m_dialog.get()) open->Destroy();
    m_dialog = nullptr;
}

void AuditConfigurableNode::configure() {
    if (!m_dialog) {
        wxWindow* parent = auditGraphWindow(graph());
        if (!parent) return;
        m_dialog = createDialog(parent);
    }
    // Tested again because the dialog may have been open already, have just been made, or be null
    // if createDialog() made none.
    if (AuditNodeConfigDialog* open = m_dialog.get()) {
        open->Show();
        open->Raise();
    }
}

// ---- operator ------------------------------------------------------------------------------------

AuditNodeOperator::AuditNodeOperator() { noTitle = true; }

void AuditNodeOperator::attached() {
    // 0 by 0 stands for not yet sized; a node with either dimension set keeps its size.
    if (w == 0 && h == 0) setInitialAuditNodeSize(*this, 64, 64);
}

void AuditNodeOperator::setText(const String& value) {
    if (value == text) return;
    text = value;
    invalidate();
}

void AuditNodeOperator::serialize(Archive& archive) {
    serializeGeometry(archive);
    serializeJunctions(archive);
    archiveStringAttribute(archive, L"text", text);
}

void AuditNodeOperator::draw(AuditPainter& painter) { drawAuditNodeFrame(*this, painter, text, String()); }

AuditNodeConfigDialog* AuditNodeOperator::createDialog(wxWindow* parent) {
    return new AuditOperatorDialog(parent, this, false);
}

// ---- notes ---------------------------------------------------------------------------------------

AuditNodeNotes::AuditNodeNotes() = default;

AuditNodeNotes::~AuditNodeNotes() {
    // The editor is a child of the graph's window, not of this node, so it would stay on the
    // screen if the node didn't destroy it.
    if (gui::wx::RichTextEdit* edit = m_edit.get()) edit->Destroy();
}

void AuditNodeNotes::attached() {
    if (w == 0 && h == 0) setInitialAuditNodeSize(*this, 64, 64);
}

gui::wx::RichTextEdit* AuditNodeNotes::editor() {
    if (m_edit) return m_edit.get();
    wxWindow* parent = auditGraphWindow(graph());
    if (!parent) return nullptr;
    auto* edit = new gui::wx::RichTextEdit(parent, wxString(), 0x20);
    // From here on the editor holds the current text. Typing doesn't reach m_text, which keeps the
    // value of the last setText().
    edit->SetValue(wxString(m_text.ToStdWstring()));
    edit->Show(graph() && graph()->windowsShown());
    m_edit = edit;
    return edit;
}

String AuditNodeNotes::text() const {
    if (const gui::wx::RichTextEdit* edit = m_edit.get()) return String(edit->GetValue().ToStdWstring());
    return m_text;
}

void AuditNodeNotes::setText(const String& value) {
    m_text = value;
    if (gui::wx::RichTextEdit* edit = m_edit.get()) edit->SetValue(wxString(value.ToStdWstring()));
}

String AuditNodeNotes::title() const { return tr("Notes"); }

void AuditNodeNotes::serialize(Archive& archive) {
    // Goes through a local because the text may live in the editor: text() fetches it for writing,
    // and setText() puts a loaded value in both places.
    String value = text();
    archiveStringAttribute(archive, L"text", value);
    if (archive.isLoading()) setText(value);
    serializeGeometry(archive);
}

void AuditNodeNotes::setWindowsShown(bool on) {
    if (gui::wx::RichTextEdit* edit = m_edit.get()) {
        if (edit->IsShown() != on) edit->Show(on);
    } else if (on) {
        editor();
    }
}

void AuditNodeNotes::draw(AuditPainter& painter) {
    drawAuditNodeFrame(*this, painter, title(), String());
    // A paint means the graph is shown: its notes' editors come back.
    gui::wx::RichTextEdit* edit = editor();
    if (!edit) return;
    const AuditRect content = contentRectPx();
    // Without room for content the editor is hidden, since it would otherwise stay at its last
    // place over the drawing.
    if (content.w <= 0 || content.h <= 0) {
        if (edit->IsShown()) edit->Hide();
        return;
    }
    const wxRect place(content.x + painter.scrollX(), content.y + painter.scrollY(), content.w, content.h);
    // Moved only when the place differs, so that an ordinary repaint doesn't cause a resize.
    if (edit->GetRect() != place) edit->SetSize(place);
    if (!edit->IsShown()) edit->Show();
}

// ---- sub-module ----------------------------------------------------------------------------------

AuditNodeSubmodule::AuditNodeSubmodule() : m_graph(std::make_unique<AuditGraph>()) {}

AuditNodeSubmodule::~AuditNodeSubmodule() {
    // The dialog goes first because it works on this node, then the child graph, while its parent
    // node is still a complete object. Left to member destruction, the graph would go after this
    // body has ended.
    closeDialog();
    m_graph.reset();
}

void AuditNodeSubmodule::attached() {
    m_graph->setParent(graph(), this);
    m_graph->setName(m_name);
    if (w == 0 && h == 0) setInitialAuditNodeSize(*this, 64, 64);
}

void AuditNodeSubmodule::setName(const String& name) {
    if (name != m_name) {
        m_name = name;
        invalidate();
    }
    // Done even when the node's own name is unchanged, so a child graph with a differing name is
    // brought back in line.
    m_graph->setName(name);
}

void AuditNodeSubmodule::navigate() {
    if (AuditGraph* own = graph())
        if (AuditHost* host = own->host()) host->showGraph(*m_graph);
}

void AuditNodeSubmodule::serialize(Archive& archive) {
    serializeGeometry(archive);
    serializeJunctions(archive);
    archiveStringAttribute(archive, L"text", m_name);
    // The child graph is nested in its own element, so sub-modules inside it are stored by
    // recursion. If the element is absent on reading, the child is left as it is.
    ArchiveElement element(archive, L"graph");
    if (element) m_graph->serialize(archive);
    // The node's name is applied last and so wins over whatever the child's serialize() left
    // there.
    if (archive.isLoading()) m_graph->setName(m_name);
}

// Passed down so that jumps inside nested graphs resolve their targets too.
void AuditNodeSubmodule::afterRead(Archive& archive) { m_graph->afterRead(archive); }

void AuditNodeSubmodule::setNavigationMode(bool on) { m_graph->setNavigationMode(on); }

// The child graph's windows stay hidden until it is shown itself.
void AuditNodeSubmodule::setWindowsShown(bool on) {
    if (!on) m_graph->setWindowsShown(false);
}

void AuditNodeSubmodule::draw(AuditPainter& painter) {
    drawAuditNodeFrame(*this, painter, m_name, String());
    drawAuditNodeIcon(*this, painter, iconFor("audit.png", graph()));
}

AuditNodeConfigDialog* AuditNodeSubmodule::createDialog(wxWindow* parent) {
    return new AuditSubmoduleDialog(parent, this, false);
}

// ---- jump ----------------------------------------------------------------------------------------

AuditNodeJumpModule::AuditNodeJumpModule() = default;

void AuditNodeJumpModule::attached() {
    if (w == 0 && h == 0) setInitialAuditNodeSize(*this, 64, 64);
}

void AuditNodeJumpModule::setTarget(AuditGraph* target) {
    if (target == m_target.get()) return;
    m_target = target;
    invalidate();
}

String AuditNodeJumpModule::title() const {
    if (const AuditGraph* target = m_target.get()) return target->name();
    return tr("<none>");
}

void AuditNodeJumpModule::navigate() {
    AuditGraph* own = graph();
    AuditHost* host = own ? own->host() : nullptr;
    if (!host) return;
    if (AuditGraph* target = m_target.get())
        host->showGraph(*target);
    else
        host->showMessage(tr("Connection to the target module has been lost."));
}

void AuditNodeJumpModule::serialize(Archive& archive) {
    serializeGeometry(archive);
    serializeJunctions(archive);
    if (!archive.isLoading()) {
        AuditGraph* target = m_target.get();
        serializePointer(archive, target, L"jumpref", false);
        return;
    }
    // Targets may be read after this node: resolved once the tree is in.
    const int32_t id = detail::transferTrackedId(archive, 0, L"jumpref");
    m_target = nullptr;
    if (id != 0) m_pendingTarget = id;
}

void AuditNodeJumpModule::afterRead(Archive& archive) {
    // Second half of the loading. If a jump with id 7 is read before graph 7, serialize() keeps 7
    // and this looks it up in the same archive. The pending id is cleared first, so a repeated
    // call changes nothing.
    if (!m_pendingTarget) return;
    const int32_t id = *m_pendingTarget;
    m_pendingTarget.reset();
    m_target = findPointer<AuditGraph>(archive, id);
}

void AuditNodeJumpModule::draw(AuditPainter& painter) {
    drawAuditNodeFrame(*this, painter, title(), String());
    drawAuditNodeIcon(*this, painter, iconFor("audit-go.png", graph()));
}

AuditNodeConfigDialog* AuditNodeJumpModule::createDialog(wxWindow* parent) {
    return new AuditJumpModuleDialog(parent, this, false);
}

}  // namespace vorn
