#pragma once
// The node kinds the user places besides ECU objects: operators (a label
// with junctions; nothing is evaluated), notes with an editable text,
// sub-modules owning a nested graph, and jumps leading into another graph of
// the same tree. Registered by class name at start-up. GUI thread only.

#include "app/base/audit/AuditGraph.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <wx/bitmap.h>

#include <cstdint>
#include <optional>

class wxWindow;
class Session;

namespace vorncom {
class MetaObject;
}

namespace vorn {

namespace gui::wx {
class RichTextEdit;
}

class AuditNodeConfigDialog;
class AuditPainter;

// A host that also gives the window that node dialogs and embedded windows
// live in: the view's drawing window.
class AuditWindowHost : public AuditHost {
public:
    virtual wxWindow* graphWindow() = 0;
    // The session whose ECU object nodes show; null without one.
    virtual Session* auditSession() { return nullptr; }
    // The object picker with current preselected: the chosen object, current
    // when cancelled, null without a definition.
    virtual vorncom::MetaObject* pickObject(vorncom::MetaObject* current) { return nullptr; }
    // A node's own content changed (a live value): repaints only while the
    // graph is the one shown, without counting as a layout change.
    virtual void contentChanged(AuditGraph& graph) {}
};

// The graph's host when it has windows, or null.
AuditWindowHost* auditWindowHost(const AuditGraph* graph);

// The graph's drawing window, or null outside a view.
wxWindow* auditGraphWindow(const AuditGraph* graph);

// The kinds that open a configuration dialog keep it here, so that at most
// one is open per node; the node's end closes it.
class AuditConfigurableNode : public AuditNode {
public:
    ~AuditConfigurableNode() override;
    bool isConfigurable() const override { return true; }
    // Creates the dialog once and shows it; null outside a view.
    void configure() override;
    AuditNodeConfigDialog* dialog() const { return m_dialog.get(); }

protected:
    void closeDialog();
    // The kind's dialog in configure mode.
    virtual AuditNodeConfigDialog* createDialog(wxWindow* parent) = 0;

private:
    GuardedPtr<AuditNodeConfigDialog> m_dialog;
};

class AuditNodeOperator : public AuditConfigurableNode {
public:
    AuditNodeOperator();
    String text;
    String name() const override { return text; }
    void setText(const String& value);
    void serialize(Archive& archive) override;
    void draw(AuditPainter& painter) override;
    // Always the dialog, navigation mode or not.
    void activate() override { configure(); }
    void attached() override;

protected:
    AuditNodeConfigDialog* createDialog(wxWindow* parent) override;
};

class AuditNodeNotes : public AuditNode {
public:
    AuditNodeNotes();
    ~AuditNodeNotes() override;
    // The note's plain text, from the editor once there is one.
    String text() const;
    void setText(const String& value);
    String title() const override;
    void serialize(Archive& archive) override;
    void draw(AuditPainter& painter) override;
    // Shows or hides the editor; a paint places it over the content.
    void setWindowsShown(bool on) override;
    void attached() override;
    // Made on the graph's window when first needed; null outside a view.
    gui::wx::RichTextEdit* editor();

private:
    String m_text;
    GuardedPtr<gui::wx::RichTextEdit> m_edit;
};

class AuditNodeSubmodule : public AuditConfigurableNode {
public:
    AuditNodeSubmodule();
    ~AuditNodeSubmodule() override;
    String name() const override { return m_name; }
    // Renames the child graph too, so the module bar follows.
    void setName(const String& name);
    AuditGraph* subGraph() override { return m_graph.get(); }
    bool isModule() const override { return true; }
    bool canNavigate() const override { return true; }
    void navigate() override;
    void serialize(Archive& archive) override;
    void afterRead(Archive& archive) override;
    void draw(AuditPainter& painter) override;
    void setNavigationMode(bool on) override;
    void setWindowsShown(bool on) override;
    void attached() override;

protected:
    AuditNodeConfigDialog* createDialog(wxWindow* parent) override;

private:
    String m_name;
    std::unique_ptr<AuditGraph> m_graph;
};

class AuditNodeJumpModule : public AuditConfigurableNode {
public:
    AuditNodeJumpModule();
    AuditGraph* jumpTarget() const override { return m_target.get(); }
    void setTarget(AuditGraph* target);
    String name() const override { return title(); }
    // The target's name, or "<none>" once it is gone.
    String title() const override;
    bool isModule() const override { return true; }
    bool canNavigate() const override { return true; }
    // Into the target; a lost target is reported and nothing changes.
    void navigate() override;
    void serialize(Archive& archive) override;
    void afterRead(Archive& archive) override;
    void draw(AuditPainter& painter) override;
    void attached() override;

protected:
    AuditNodeConfigDialog* createDialog(wxWindow* parent) override;

private:
    GuardedPtr<AuditGraph> m_target;
    std::optional<int32_t> m_pendingTarget;
};

// Size of a new node: side pixels square at the graph's zoom, rounded up to
// its grid.
void setInitialAuditNodeSize(AuditNode& node, double width, double height);
// The icon of a module kind, centred in the body and clipped to the content.
void drawAuditNodeIcon(AuditNode& node, AuditPainter& painter, const wxBitmap& icon);

}  // namespace vorn
