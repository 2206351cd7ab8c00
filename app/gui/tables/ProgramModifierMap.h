#pragma once
// Programming a modifier channel (a live trim of one map) into its map: the
// trim is folded into the map at the site where the engine runs now (read
// live from the map's axis input channels), and the trim goes back to zero.
// The site must be close to one breakpoint on each axis and not locked.
//
// programModifierMap checks the context and hands an EcuProgramMap to the
// session's ECU mediator, which runs it and shows its refusals. The
// programming knob editor is the in-place editor of such channels: a knob
// edit with a button that programs the map.
//
// GUI thread only.

#include "app/base/tables/GridDelegates.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "ecu/operations/EcuTransaction.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <wx/panel.h>

#include <functional>

class IMetaObjectModel;
class Session;

namespace vorncom {
class EcuObject;
class Map;
class MetaObject;
class Parameter;
}  // namespace vorncom

namespace vorn::gui::wx {
class AbstractKnobEdit;
class BitmapButton;
}  // namespace vorn::gui::wx

class EcuProgramMap : public vorncom::EcuTransaction {
public:
    // The result codes besides success (0).
    static constexpr vorncom::EcuError kRefused = 17;
    static constexpr vorncom::EcuError kReadNotQueued = 15;
    static constexpr vorncom::EcuError kNoMapOrEcu = 0x10000000;
    // How close to a breakpoint the engine must run on each axis.
    static constexpr double kSiteTolerance = 0.25;

    // For one modifier channel in the session; the trim is read now.
    EcuProgramMap(vorncom::Parameter* channel, Session* session);
    ~EcuProgramMap() override;

    bool onStart() override;

    const vorncom::Var& trim() const { return m_trim; }

private:
    // Reads the input of the map's axis (0 X, 1 Y), from the calibration
    // when it holds that memory, else from the ECU; then goes on.
    void readAxis(int axis);
    void onAxisRead(int axis, const vorncom::EcuOperation& op);
    void program();
    void refuse(const vorn::String& message);

    vorn::GuardedPtr<vorncom::MetaObject> m_channel;
    vorn::GuardedPtr<vorncom::MetaObject> m_map;
    IMetaObjectModel* m_mapModel = nullptr;
    vorncom::Var m_trim;
    vorncom::Var m_values[2];
    vorn::GuardedPtr<vorncom::MetaObject> m_sources[2];
};

// Starts programming the channel's map through the session's mediator;
// failures of the context ("Invalid ECU.", "Invalid Session", "Channel is
// not a modifier", "Channel modifier map is not valid") are shown in an
// error box. The session is the program's current one when none is given.
// Whether the transaction was handed over.
bool programModifierMap(vorncom::Parameter* channel, Session* session = nullptr);

// What the programming knob editor's Program button runs for its channel;
// programModifierMap until replaced (an empty runner restores it).
using ProgramMapRunner = std::function<bool(vorncom::Parameter* channel)>;
void setProgramMapRunner(ProgramMapRunner runner);
bool runProgramMap(vorncom::Parameter* channel);

// The in-place editor of a modifier channel: the knob value editor and a
// button that programs the channel's map. Its text operations are the
// knob's field's.
class ProgrammingKnobEditor : public wxPanel, public vorn::GuardedObject {
public:
    ProgrammingKnobEditor(vorncom::Parameter* parameter, wxWindow* parent, const vorncom::SiteIndex& site,
                          IEditorChangeNotify* notify, uint32_t flags, const vorn::String& initialText, long style);

    vorn::gui::wx::AbstractKnobEdit* knobEdit() const { return m_edit; }
    vorn::gui::wx::BitmapButton* programButton() const { return m_program; }

    vorn::String text() const;
    void setText(const vorn::String& text);

private:
    vorn::GuardedPtr<vorncom::Parameter> m_parameter;
    vorn::gui::wx::AbstractKnobEdit* m_edit = nullptr;
    vorn::gui::wx::BitmapButton* m_program = nullptr;
};
