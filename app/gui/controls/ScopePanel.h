#pragma once
// The oscilloscope view ("ScopePanel") of a work page: a Scope drawing
// panel filling the view and a polling model with one row per channel, whose
// live values, stamped with the time they were read, go into the scope's
// sweep. Polling runs only while the view's window is shown. Its properties
// edit channel 0 and the scope's settings; the configuration dialog (one
// per view) edits the whole channel list, and each refreshes the other.
// Layouts keep the channel list in "channels". GUI thread only.

#include "app/base/tables/ParameterGridModel.h"
#include "app/gui/docking/DockCaption.h"
#include "app/gui/instruments/IScopeView.h"
#include "app/gui/instruments/ScopeChannelInfo.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <wx/weakref.h>

#include <cstdint>
#include <vector>

namespace vorncom {
class MetaObject;
class Parameter;
}  // namespace vorncom

namespace vorn {

class Scope;
class ScopeConfigDialog;
class ScopePanel;

// The polling model: row i is channel i; every value it receives goes to
// the view's scope as a sample of that channel.
class ScopeParamModel : public ParameterGridModel {
public:
    explicit ScopeParamModel(ScopePanel* panel) : m_panel(panel) {}

protected:
    void valueReceived(int row, vorncom::Parameter* channel, const vorncom::Var& value, uint64_t timeUs) override;

private:
    ScopePanel* m_panel;
};

// The class of the view in that script context, made once: "Scope" with
// the methods "clear" and "putData" (channel, time in microseconds, value).
ScriptClassTemplatePtr scopeClassTemplate(jscript::JScriptContext& context);

class ScopePanel : public AppViewPanel, public ICreatedView, public IScopeView, public IWorkPageViewHooks {
public:
    using ParameterId = TMetaObjectID<vorncom::Parameter>;

    explicit ScopePanel(wxWindow* parent);
    ~ScopePanel() override;

    // ---- the channels ----
    // Channel 0 takes the parameter when its object differs: its range from
    // the object's limits; the title and properties follow.
    void setParameter(const ParameterId& id);
    void setParameterObject(vorncom::MetaObject* object);
    ParameterId parameter() const;
    void putSample(uint32_t channel, uint64_t timeUs, const vorncom::Var& value);
    void clear();
    void applyAmplitudeOffset();

    // ---- property accessors (a setter given the present value does nothing) ----
    double amplitude() const { return m_amplitude; }
    void setAmplitude(double value);
    double offset() const { return m_offset; }
    void setOffset(double value);
    // Channel 0's ends: 0.0 and 1.0 without channels.
    double minimum() const;
    void setMinimum(double value);
    double maximum() const;
    void setMaximum(double value);
    double msPerDiv() const;
    bool drawAxes() const;
    bool drawLegend() const;
    int axisFontSize() const;
    ScopeType scopeType() const;

    // ---- IScopeView ----
    Scope* scope() override { return m_scope; }
    Session* scopeSession() override { return session(); }
    // The list to the scope, then one polling row per channel.
    void setChannels(const std::vector<ScopeChannelInfo>& channels) override;
    void setDrawAxes(bool on) override;
    void setDrawLegend(bool on) override;
    // Clears the samples.
    void setScopeType(ScopeType type) override;
    void setAxisFontSize(int points) override;
    void setMsPerDiv(double milliseconds) override;

    // ---- ICreatedView ----
    void setChannel(vorncom::MetaObject* channel) override { setParameterObject(channel); }

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    void serialize(Archive& ar) override;
    void setSession(Session* session) override;
    // "%1 : Scope" after channel 0's object (or its key), else "Scope".
    String defaultTitle() override;
    gui::wx::Icon icon() const override;
    // Opens the configuration dialog beside the view, or raises the open one.
    void configure() override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void dockedWindowChanged(DockedWindow* dockedWindow, DockedWindowInfo* info) override;
    vorncom::MetaObject* currentObject() override;
    void refresh() override;
    // Polls while shown.
    bool Show(bool show = true) override;
    ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override {
        return scopeClassTemplate(context);
    }

    // ---- IWorkPageViewHooks ----
    // The channels' objects, in channel order.
    void collectLoggingObjects(std::vector<vorncom::MetaObject*>& out) override;

    ScopeConfigDialog* configDialog() const;
    ScopeParamModel& paramModel() { return m_paramModel; }

private:
    // The common end of every property change: the layout is modified, and
    // an open dialog and the properties panel show the change.
    void propertyChanged();
    // setChannels without the change notices (layouts being read).
    void replaceChannels(const std::vector<ScopeChannelInfo>& channels);
    void setChannelEnd(bool upper, double value);
    void resolve(ParameterId& id) const;
    void rebindChannels();

    Scope* m_scope = nullptr;
    double m_amplitude = 1.0;
    double m_offset = 0.0;
    ScopeParamModel m_paramModel;
    wxWeakRef<wxWindow> m_dialog;
    RCPtr<DockButton> m_configButton;
    SignalConnection m_definitionConnection;
};

}  // namespace vorn
