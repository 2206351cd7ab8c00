// The property set of the 3D map graph: what the properties panel shows and
// what the view's archive stores by key.
#include "app/gui/graphs/MapGraphWin.h"

#include "app/base/browser/DisplayRange.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/graphs/MapCanvas.h"
#include "app/gui/graphs/ScaledRealProperty.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Table.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/core/Translator.h"

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;

namespace {

// E is deduced from the default, so enumPolicy(kFollowDisabled) needs no template argument.
// Callers that leave out the second argument get SaveIfChanged; the range mode passes SaveNever
// because its value lives in the model.
template <class E>
vorn::PropertyPolicyWithDefault<E, vorn::EnumPolicy<E>> enumPolicy(E defaultValue,
                                                                   int save = PropertyPolicy::SaveIfChanged) {
    return vorn::PropertyPolicyWithDefault<E, vorn::EnumPolicy<E>>(defaultValue, save);
}

// The saving rule has no default here, so each yes/no property states its own: SaveAlways for the
// display flags, SaveIfChanged for render options and infinite trails, SaveNever for the two
// inverted axes.
vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy> yesNo(bool defaultValue, int save) {
    return vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>(defaultValue, save);
}

// Builds the policy of a number that starts at zero. With the minimum fixed at 0.0 the range
// equals the maximum, so knob(20.0, 200.0) covers 0 to 200 with a default of 20, and knob(0.0,
// 16.0) covers 0 to 16 with a default of 0.
vorn::RealPropertyPolicy knob(double defaultValue, double maximum) {
    vorn::RealPropertyPolicy policy(defaultValue, PropertyPolicy::SaveIfChanged);
    policy.minimum = 0.0;
    policy.range = maximum;
    return policy;
}

// The graph's colours are stored whatever they follow.
class StoredColourProperty : public vorn::SmartColourProperty {
public:
    using vorn::SmartColourProperty::SmartColourProperty;
    // Answering true whatever the colour holds means a colour equal to its default is stored too.
    bool needsSaving() const override { return true; }
};

const DisplayRange& defaultRange() {
    static const DisplayRange record;
    return record;
}

}  // namespace

// Fills the model with properties whose closures read and write m_settings, m_trails, m_follower,
// m_proxy or the bound model directly. Nothing is copied at definition time, so a getter reports
// the state at the moment it is asked. The keys are what the archive stores, so renaming one loses
// the saved value.
void MapGraphWin::defineGraphProperties(vorn::PropertyModel& model) {
    // The property model can outlive this view, and its closures hold a raw this. Each one carries
    // this guard by value and asks it before touching a member.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    // Test live() first in every closure: a getter then falls back to a constant and a setter does
    // nothing once the view is destroyed.
    auto live = [alive] { return bool(alive); };

    // The id stays fixed while the title goes through tr, so the category is found again under the
    // same id in any language. Both words matter in findOrAddCategory: a category that is already
    // there is reused.
    vorn::PropertyCategory* selectionCat = model.findOrAddCategory(String("selection"), tr("Selection"));
    vorn::PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    vorn::PropertyCategory* orientationCat = model.findOrAddCategory(String("orientation"), tr("Orientation"));

    // A settings flag whose change runs the modified hook.
    auto flag = [&](const char* key, const char* label, const char* help, bool MapGraphSettings::*member) {
        // The helper itself may capture by reference, as it runs only inside this function. The
        // closures it creates must capture this, live and the member pointer by value, since they
        // are called long after key, label and the helper have gone.
        model.addProperty(vorn::makeFunctionProperty<bool>(
                              key, tr(label), tr(help), yesNo(true, PropertyPolicy::SaveAlways),
                              [this, live, member] { return live() ? m_settings.*member : true; },
                              [this, live, member](const bool& on) {
                                  // Writing back the value already held returns early, so it
                                  // neither redraws nor marks the layout as modified.
                                  if (!live() || m_settings.*member == on) return;
                                  m_settings.*member = on;
                                  modified();
                              }),
                          appearance);
    };
    flag("show_gradientbar", "Show Gradient Bar", "Display the gradient bar.", &MapGraphSettings::showGradientBar);
    flag("show_axis_legend", "Show Axis Legend", "Display the axis legend.", &MapGraphSettings::showAxisLegend);
    flag("show_axis_labels", "Show Axis Labels", "Display axis labels.", &MapGraphSettings::showAxisLabels);
    flag("show_value_labels", "Show Value Labels", "Display value labels.", &MapGraphSettings::showValueLabels);

    // The map is looked at once, while the properties are defined. Without a model, without an
    // object, or with an object that is not a Map, the pointer is null and the scaling mode is
    // left out.
    IMetaObjectModel* bound = this->model();
    auto* map = bound && bound->object() ? dynamic_cast<vorncom::Map*>(bound->object()) : nullptr;
    if (map && map->isFuelMap()) {
        model.addProperty(vorn::makeFunctionProperty<ScalingMode>(
                              "scaling_mode", tr("Scaling Mode"), tr("Scaling mode of the fuel map."),
                              enumPolicy(kScalingNormal),
                              [this, live] {
                                  // Asks for the model again instead of using the pointer found
                                  // above, because the view may have been bound to another model,
                                  // or to none, since the properties were defined.
                                  IMetaObjectModel* m = live() ? this->model() : nullptr;
                                  return m ? ScalingMode(m->scalingMode()) : kScalingNormal;
                              },
                              [this, live](const ScalingMode& mode) {
                                  IMetaObjectModel* m = live() ? this->model() : nullptr;
                                  // The scaling mode belongs to the model, not to this view's
                                  // settings, so the setter passes it on there. An equal mode
                                  // stops here, before the rebuild and the modified mark.
                                  if (!m || m->scalingMode() == int(mode)) return;
                                  m->setScalingMode(int(mode));
                                  requestRebuild();
                                  markLayoutModified();
                              }),
                          appearance);
    }

    // The setter changes m_trails alone. Copying the mode into m_settings and asking for new
    // trails is the work of the handler that the constructor connects to m_trails.changed.
    model.addProperty(vorn::makeFunctionProperty<TrailMode>(
                          "motion_trails", tr("Show Trails"),
                          tr("Display trails of where the site position has been over time when online."),
                          enumPolicy(kTrailDefault), [this, live] { return live() ? m_trails.mode() : kTrailDefault; },
                          [this, live](const TrailMode& mode) {
                              if (live() && mode != m_trails.mode()) m_trails.setMode(mode);
                          }),
                      appearance);
    // The fallback of 2.0 seconds in the getter repeats the policy's default; change the two
    // together, or a closed view would report a time that is not the default.
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "motion_trail_time", tr("Trail Time [s]"),
                          tr("Time that motion trails display for when online, in seconds."),
                          vorn::RealPropertyPolicy(2.0, PropertyPolicy::SaveIfChanged),
                          [this, live] { return live() ? m_trails.time() : 2.0; },
                          [this, live](const double& seconds) {
                              // The comparison is exact: 2.0 set over 2.0 is dropped, while the
                              // smallest real difference reaches setTime.
                              if (live() && seconds != m_trails.time()) m_trails.setTime(seconds);
                          }),
                      appearance);
    model.addProperty(vorn::makeFunctionProperty<bool>(
                          "motion_trail_infinite", tr("Trails Infinite Time"), tr("Motion trails set to infinite time."),
                          yesNo(false, PropertyPolicy::SaveIfChanged),
                          [this, live] { return live() ? m_trails.infinite() : true; },
                          [this, live](const bool& on) {
                              if (live() && on != m_trails.infinite()) m_trails.setInfinite(on);
                          }),
                      appearance);

    // This key is the plain word "range" but holds the falloff of the selection. The limits of the
    // displayed values use range_mode, range_min and range_max further down.
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "range", tr("Soft Selection Range"), tr("Sets the falloff range of partially selected points."),
                          knob(0.0, 16.0), [this, live] { return live() ? softSelectionRange() : 0.0; },
                          [this, live](const double& r) {
                              // No comparison is needed here, since setSoftSelectionRange returns
                              // early on an equal range. It also turns 0 and below into
                              // WeightedSelection::kHardRange.
                              if (live()) setSoftSelectionRange(r);
                          }),
                      selectionCat);
    model.addProperty(vorn::makeFunctionProperty<FollowMode>(
                          "follow_mode", tr("Follow ECU Mode"), tr("Follows the current site with the selection."),
                          enumPolicy(kFollowDisabled),
                          [this, live] { return live() ? m_follower.followMode() : kFollowDisabled; },
                          [this, live](const FollowMode& mode) {
                              // setFollowMode takes the follower's word on whether the mode
                              // changed, so an equal mode ends there without a new follow pass.
                              if (live()) setFollowMode(mode);
                          }),
                      selectionCat);

    vorn::PropertyCategory* axes = model.findOrAddCategory(String("axes"), tr("Axes"));
    // One helper serves both axes: the pointer to member picks modeX or modeY. The settings hold
    // the mode as a plain int, hence the casts on the way in and out.
    auto scaleMode = [&](const char* key, const char* label, const char* help, int MapGraphSettings::*member) {
        model.addProperty(vorn::makeFunctionProperty<ScaleMode>(
                              key, tr(label), tr(help), enumPolicy(kScaleDefault),
                              [this, live, member] { return live() ? ScaleMode(m_settings.*member) : kScaleDefault; },
                              [this, live, member](const ScaleMode& mode) {
                                  if (!live() || m_settings.*member == int(mode)) return;
                                  m_settings.*member = int(mode);
                                  // A repaint would not do, because the scale mode changes how the
                                  // axis is laid out; the canvas is asked to rebuild.
                                  requestRebuild();
                                  markLayoutModified();
                              }),
                          axes);
    };
    scaleMode("mode_x", "X Scale Mode", "Defines how the X axis is scaled", &MapGraphSettings::modeX);
    scaleMode("mode_y", "Y Scale Mode", "Defines how the Y axis is scaled", &MapGraphSettings::modeY);
    // The getter's fallback and the policy default are both 20.0 and must stay equal. Under
    // SaveIfChanged a changed default also changes what an archive without the key means.
    auto axisRange = [&](const char* key, const char* label, const char* help, double MapGraphSettings::*member) {
        model.addProperty(vorn::makeFunctionProperty<double>(
                              key, tr(label), tr(help), knob(20.0, 200.0),
                              [this, live, member] { return live() ? m_settings.*member : 20.0; },
                              [this, live, member](const double& v) {
                                  // Exact comparison of the doubles, so setting 20.0 over 20.0
                                  // does not rebuild the map.
                                  if (!live() || m_settings.*member == v) return;
                                  m_settings.*member = v;
                                  requestRebuild();
                                  markLayoutModified();
                              }),
                          axes);
    };
    axisRange("range_x", "X Range", "Sets the size of the X axis.", &MapGraphSettings::rangeX);
    axisRange("range_y", "Y Range", "Sets the size of the Y axis.", &MapGraphSettings::rangeY);
    axisRange("range_z", "Z Range", "Sets the size of the Z axis.", &MapGraphSettings::rangeZ);
    // The last argument tells the axis that shows the map's values, Z, from the two site axes. It
    // decides whether the proxy's precision changes along with the setting.
    auto places = [&](const char* key, const char* label, const char* help, int MapGraphSettings::*member, bool values) {
        model.addProperty(vorn::makeFunctionProperty<vorn::DecimalPlaces>(
                              key, tr(label), tr(help), enumPolicy(vorn::DecimalPlacesAuto),
                              [this, live, member] {
                                  return live() ? vorn::DecimalPlaces(m_settings.*member) : vorn::DecimalPlacesAuto;
                              },
                              [this, live, member, values](const vorn::DecimalPlaces& v) {
                                  if (!live() || m_settings.*member == int(v)) return;
                                  m_settings.*member = int(v);
                                  // Only Z reaches the proxy, which formats the values. For X and
                                  // Y the number stays in m_settings: decimal_places_x set to two
                                  // places changes decimalPlacesX and leaves the proxy's precision
                                  // alone.
                                  if (values) m_proxy->setPrecision(int(v));
                                  // The qualified name calls the base version on purpose of scope:
                                  // MapGraphWin::refreshView, with its canvas rebuild, is not run
                                  // from here.
                                  MetaModelView::refreshView();
                                  markLayoutModified();
                              }),
                          axes);
    };
    places("decimal_places_x", "Decimal Places X",
           "Overrides automatic decimal places (X-axis).\nDoes not have an effect on integer values.",
           &MapGraphSettings::decimalPlacesX, false);
    places("decimal_places_y", "Decimal Places Y",
           "Overrides automatic decimal places (Y-axis).\nDoes not have an effect on integer values.",
           &MapGraphSettings::decimalPlacesY, false);
    places("decimal_places_z", "Decimal Places Z",
           "Overrides automatic decimal places (Z-axis).\nDoes not have an effect on integer values.",
           &MapGraphSettings::decimalPlacesZ, true);

    vorn::PropertyCategory* advanced = model.findOrAddCategory(String("advanced"), tr("Advanced"));
    // The index does three jobs: it gives the archive key through mapRenderOptionKey, the default,
    // and the slot to read and write. A row with the wrong index would therefore be saved under
    // another option's key.
    auto option = [&](int index, const char* label, const char* help, vorn::PropertyCategory* category) {
        model.addProperty(vorn::makeFunctionProperty<bool>(
                              mapRenderOptionKey(index), tr(label), tr(help),
                              yesNo(defaultRenderOption(index), PropertyPolicy::SaveIfChanged),
                              [this, live, index] { return live() ? renderOption(index) : defaultRenderOption(index); },
                              [this, live, index](const bool& on) {
                                  // The comparison belongs here, because setRenderOption marks the
                                  // layout as modified even when the value stays the same.
                                  if (live() && on != renderOption(index)) setRenderOption(index, on);
                              }),
                          category);
    };
    option(kRenderLighting, "Lighting", "Enable / Disable directional lighting", appearance);
    option(kRenderPerspective, "Perspective", "Change the projection mode (Perspective / Orthographic)", appearance);
    option(kRenderFill, "Fill", "Display a filled surface on the map", appearance);
    option(kRenderWireframe, "Wireframe", "Display lines between each site n the map", appearance);
    option(kRenderBoundingBox, "Bounding Box", "Display a box around the extents of the map", appearance);
    option(kRenderShadow, "Shadow", "Display a shadow at the base of the map", appearance);
    option(kRenderColour, "Colour", "Enable colour mapping of site or overlay site value", appearance);
    // Sits between the render options so that it is added right after the Colour switch. Unlike
    // those, it is an int in m_settings and not a slot of renderOptions.
    model.addProperty(vorn::makeFunctionProperty<ColourGraphMode>(
                          "colour_mode", tr("Colour Mode"), tr("Control how colours are displayed for this object."),
                          enumPolicy(kColourGraphDefault),
                          [this, live] { return live() ? ColourGraphMode(m_settings.colourMode) : kColourGraphDefault; },
                          [this, live](const ColourGraphMode& mode) {
                              if (!live() || m_settings.colourMode == int(mode)) return;
                              m_settings.colourMode = int(mode);
                              // The rebuild is for the canvas; the base refreshView that follows
                              // is for the rest of the view. Calling this class's own refreshView
                              // would ask the canvas for a second rebuild.
                              requestRebuild();
                              MetaModelView::refreshView();
                              markLayoutModified();
                          }),
                      appearance);
    option(kRenderSmoothShading, "Smooth Shading", "Enable smooth Gouraud shading (only works if lighting enabled)",
           appearance);
    option(kRenderAntialiasing, "Antialiasing", "Enable anti-aliased lines (smooths out jagged edges)", appearance);
    option(kRenderShowAxes, "Show Axes", "Display X, Y and Z axes and labels", appearance);
    option(kRenderShowGrid, "Show Grid", "Display grid lines for axes", appearance);
    option(kRenderShowEcuPosition, "Show ECU Position",
           "When online, display the current 'position' of the ECU based on the axis input channel(s) for the viewed "
           "object",
           appearance);
    option(kRenderTranslucentCursor, "Translucent Cursor", "Draw translucent planes through the cursor axes", appearance);
    option(kRenderCursorSphere, "Cursor Sphere", "Draw a sphere at the cursor position", appearance);
    option(kRenderCursorLines, "Cursor Lines", "Draw lines at the cursor position", appearance);
    option(kRenderCursorCross, "Cursor Cross", "Draw a cross at the cursor position", appearance);
    option(kRenderTrailsOnFill, "Trails on Fill", "Draw map trails on the fill rather than on the wireframe",
           appearance);
    option(kRenderSelectionLines, "Selection Lines", "Draw thick lines around selected sites", selectionCat);

    vorn::PropertyCategory* colours = model.findOrAddCategory(String("colours"), tr("Colours"));
    model.addProperty(vorn::RCPtr<vorn::Property>(new vorn::SmartGradientProperty(
                          String("gradient_graph"), tr("Graph Gradient"), &m_settings.gradient,
                          tr("Gradient used for the map surface"))),
                      colours);
    // Each row names its slot through the constant in its last column, so rows can be moved or
    // inserted without shifting a colour. Two rows with the same constant would edit the same
    // colour.
    const struct {
        const char* key;
        const char* label;
        const char* help;
        int colour;
    } colourRows[] = {
        {"colour_bg", "Background", "Background colour for the map", kMapGraphBackground},
        {"colour_solid", "Solid Fill", "Solid fill colour for the map", kMapGraphFill},
        {"colour_wire", "Wire", "Wireframe colour for the map", kMapGraphWireframe},
        {"colour_text", "Text", "Text colour for the map", kMapGraphText},
        {"colour_text_shadow", "Text Shadow", "Text shadow colour for the map", kMapGraphTextShadow},
        {"colour_wire_no_fill", "Wire (No Fill)", "Wireframe colour for the map when fill is disabled",
         kMapGraphWireNoFill},
        {"colour_wire_selected", "Wire Selected", "Wireframe colour for the map when selected",
         kMapGraphWireframeSelected},
        {"colour_wire_no_texture", "Wire (No Texture)", "Wireframe colour for the map when texture is disabled",
         kMapGraphWireframeNoTexture},
        {"colour_wire_selected_no_texture", "Wire Selected (No Texture)",
         "Wireframe colour for the map when selected and texture is disabled", kMapGraphWireframeSelectedNoTexture},
    };
    // The property is given the address of the colour in m_settings, not a pair of closures, so an
    // edit lands in the settings the canvas was built with.
    for (const auto& row : colourRows)
        model.addProperty(vorn::RCPtr<vorn::Property>(new StoredColourProperty(
                              String(row.key), tr(row.label), &m_settings.colours[std::size_t(row.colour)], tr(row.help))),
                          colours);

    addOverlayProperty(model);

    vorn::PropertyCategory* range = model.findOrAddCategory(String("range"), tr("Range"));
    // The text is shared by name only with range_mode; the minimum and maximum carry their own
    // help, which says that they count in the "User" mode.
    const String rangeHelp =
        tr("Changes the axis scale limits:\n\nPreferred: Like 'Fixed', switches to 'Auto' if there are out of range "
           "values.\nNone: Uses the full range.\nAuto: Scales to fit.\nFixed: The default value, fixed at the range "
           "defined in the VYN file, or the full range if not defined.\nUser: User defined minimum and maximum.\n");
    // The return type is spelled out because a deduced one would drop the reference and copy the
    // whole record on each read. The getters below capture this closure by value, since the local
    // is gone when they run.
    auto rangeOf = [this, live]() -> const DisplayRange& {
        IMetaObjectModel* m = live() ? this->model() : nullptr;
        return m ? m->displayRange() : defaultRange();
    };
    // The three range properties use SaveNever: the range is kept by the model, and this view only
    // shows and edits it.
    model.addProperty(vorn::makeFunctionProperty<vorn::RangeMode>(
                          "range_mode", tr("Range Mode"), rangeHelp,
                          enumPolicy(vorn::RangeModeDefault, PropertyPolicy::SaveNever),
                          [rangeOf] { return vorn::RangeMode(rangeOf().mode()); },
                          [this, live](const vorn::RangeMode& mode) {
                              IMetaObjectModel* m = live() ? this->model() : nullptr;
                              if (!m) return;
                              // Goes to the model without comparing first, so choosing the mode
                              // already in force still rebuilds and marks the layout as modified.
                              m->setDisplayRangeMode(int(mode));
                              requestRebuild();
                              markLayoutModified();
                          }),
                      range);
    // Shows the user's own minimum whatever the mode is, so in "Auto" this number can differ from
    // the limit in use.
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "range_min", tr("Minimum"), tr("Minimum for user defined range.\nRange Mode must be set to \"User\"."),
                          vorn::RealPropertyPolicy(0.0, PropertyPolicy::SaveNever),
                          [rangeOf] { return rangeOf().userMinimum(); },
                          [this, live](const double& v) {
                              IMetaObjectModel* m = live() ? this->model() : nullptr;
                              if (!m) return;
                              // The model takes its limits as Var, so the double is wrapped here;
                              // the maximum below does the same.
                              m->setDisplayMinimum(vorncom::Var(v));
                              requestRebuild();
                              markLayoutModified();
                          }),
                      range);
    model.addProperty(vorn::makeFunctionProperty<double>(
                          "range_max", tr("Maximum"), tr("Maximum for user defined range.\nRange Mode must be set to \"User\"."),
                          vorn::RealPropertyPolicy(0.0, PropertyPolicy::SaveNever),
                          [rangeOf] { return rangeOf().userMaximum(); },
                          [this, live](const double& v) {
                              IMetaObjectModel* m = live() ? this->model() : nullptr;
                              if (!m) return;
                              m->setDisplayMaximum(vorncom::Var(v));
                              requestRebuild();
                              markLayoutModified();
                          }),
                      range);

    option(kRenderShowNormals, "Show Normals", "Display normal vectors from verticies on the map (development use)",
           advanced);
    option(kRenderSpecular, "Specular", "Enable specular lighting", advanced);
    // The index is all the property needs to find its MapParameter. The order in the panel is thus
    // the order of kParameterRows, from the first light's row to the material ones.
    for (int i = 0; i < kParameterCount; ++i)
        model.addProperty(vorn::RCPtr<vorn::Property>(new MapParameterProperty(this, i)), advanced);

    // A table of orientation bits, each shown as its own yes/no property. SaveNever keeps them out
    // of the stored properties because serialize writes the whole set of flags as the "orient"
    // attribute.
    const struct {
        const char* key;
        const char* label;
        const char* help;
        uint32_t bit;
    } bits[] = {{"invert_x", "Invert X", "Inverts the X axis.", kModelOrientInvertX},
                {"invert_y", "Invert Y", "Inverts the Y axis.", kModelOrientInvertY}};
    for (const auto& b : bits) {
        // Copies the mask into a local so that the closures hold the number itself and nothing
        // that refers to the table, which ends with this function.
        const uint32_t bit = b.bit;
        model.addProperty(vorn::makeFunctionProperty<bool>(
                              b.key, tr(b.label), tr(b.help), yesNo(false, PropertyPolicy::SaveNever),
                              [this, live, bit] { return live() && (m_proxy->orientation() & bit) != 0; },
                              [this, live, bit](const bool& on) {
                                  // Sets or clears this one bit and passes the others on
                                  // unchanged: with Y inverted, turning X on gives both bits, and
                                  // turning X off again leaves Y alone. An unchanged result ends
                                  // at the first test of setOrientation.
                                  if (live()) setOrientation(on ? (m_orientation | bit) : (m_orientation & ~bit));
                              }),
                          orientationCat);
    }
}
