// The property set of the 2D table graph, shown in the properties panel
// and archived by the host view under the property keys. The three range
// properties are the model's and are never written by the panel.
#include "app/gui/graphs/TableGraphPanel.h"

#include "app/base/browser/DisplayRange.h"
#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/tables/ScaleMode.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/Translator.h"

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;

namespace {

// E is deduced from the default value, so the constant passed must have the property's own enum
// type: kTableInterpolationLinear yields a policy for TableInterpolationMode. Unless a caller
// passes another save rule, the value is saved only when it differs from this default.
template <class E>
vorn::PropertyPolicyWithDefault<E, vorn::EnumPolicy<E>> panelEnum(E defaultValue,
                                                                   int save = PropertyPolicy::SaveIfChanged) {
    // The default given here is what a saved layout is compared against. It is separate from the
    // member initialisers in the class, so changing one without the other changes what a layout
    // records for an untouched panel.
    return vorn::PropertyPolicyWithDefault<E, vorn::EnumPolicy<E>>(defaultValue, save);
}

const DisplayRange& noRange() {
    // Built once on first use and constant afterwards, so all panels can share it.
    static const DisplayRange record;
    return record;
}

}  // namespace

// Registers a getter and a setter for each setting instead of copying values into the model. A
// getter reads the panel at the moment it is called, so changes made by other routes, such as a
// follow mode set by the host, show up without any synchronisation here.
void TableGraphPanel::defineProperties(vorn::PropertyModel& properties) {
    // The accessors below capture a raw this and may be kept by the property model longer than the
    // panel lives. Each also carries a copy of this guard, which tells whether the panel still
    // exists.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    // Evaluated on each call, not at registration. An accessor must call it before touching any
    // member: a read then falls back to a fixed value and a write is dropped.
    auto live = [alive] { return bool(alive); };

    // Categories have an untranslated key and a translated title. The key identifies the category
    // whatever the interface language, so only the title may go through tr.
    vorn::PropertyCategory* appearance = properties.findOrAddCategory(String("appearance"), tr("Apppearance"));
    vorn::PropertyCategory* selectionCat = properties.findOrAddCategory(String("selection"), tr("Selection"));
    vorn::PropertyCategory* range = properties.findOrAddCategory(String("range"), tr("Range"));
    vorn::PropertyCategory* axes = properties.findOrAddCategory(String("axes"), tr("Axes"));

    // The first argument is the key under which the host archives the value; renaming it would
    // orphan the setting in existing layouts.
    properties.addProperty(vorn::makeFunctionProperty<TableInterpolationMode>(
                               "interp", tr("Interpolation Mode"), tr("Sets the visual interpolation mode of the graph."),
                               panelEnum(kTableInterpolationLinear),
                               [this, live] { return live() ? m_interpolation : kTableInterpolationLinear; },
                               [this, live](const TableInterpolationMode& mode) {
                                   if (live()) setInterpolationMode(mode);
                               }),
                           appearance);

    // This policy is a named variable because its lower bound and range are set after
    // construction, before it is handed to the property.
    vorn::RealPropertyPolicy knob(0.0, PropertyPolicy::SaveIfChanged);
    knob.minimum = 0.0;
    knob.range = 16.0;
    // The key "range" here means the soft selection falloff. It is unrelated to the category of
    // the same key, which holds the limits of the value axis.
    properties.addProperty(vorn::makeFunctionProperty<double>(
                               "range", tr("Soft Selection Range"), tr("Sets the falloff of partially selected points."),
                               knob, [this, live] { return live() ? softSelectionRange() : 0.0; },
                               [this, live](const double& r) {
                                   if (live()) setSoftSelectionRange(r);
                               }),
                           selectionCat);
    // The panel keeps the follow mode as a plain int, so the getter casts it back to the enum the
    // property is typed on.
    properties.addProperty(vorn::makeFunctionProperty<FollowMode>(
                               "follow_mode", tr("Follow ECU Mode"), tr("Follows the current site with the selection."),
                               panelEnum(kFollowDisabled),
                               [this, live] { return live() ? FollowMode(m_followMode) : kFollowDisabled; },
                               [this, live](const FollowMode& mode) {
                                   if (live()) setFollowMode(mode);
                               }),
                           selectionCat);
    properties.addProperty(vorn::makeFunctionProperty<TableBgSelection>(
                               "background_mode", tr("Background Select"),
                               tr("Displays the selected sites with a colour in the background."),
                               panelEnum(kTableBgDefault),
                               [this, live] { return live() ? m_backgroundMode : kTableBgDefault; },
                               [this, live](const TableBgSelection& mode) {
                                   if (live()) setBackgroundMode(mode);
                               }),
                           selectionCat);
    // The mode is stored in the panel's TableInfo, not in a panel member. That object is destroyed
    // with the panel, so the liveness test must precede the call.
    properties.addProperty(vorn::makeFunctionProperty<AxisLookupMode>(
                               "axis_lookup_mode", tr("Axis Lookup Mode"),
                               tr("Lookup mode for the ECU position indicator when online."), panelEnum(kAxisLookupAuto),
                               [this, live] { return live() ? axisLookupMode() : kAxisLookupAuto; },
                               [this, live](const AxisLookupMode& mode) {
                                   if (live()) setAxisLookupMode(mode);
                               }),
                           selectionCat);

    // The explicit return type matters: without it the lambda would return a copy of the
    // DisplayRange on each read.
    auto rangeOf = [this, live]() -> const DisplayRange& { return live() ? m_info->range() : noRange(); };
    // SaveNever keeps the three range settings out of the layout, since they belong to the model
    // and not to this view. Reads come from the TableInfo's range while writes go through the
    // panel's setters to the model.
    properties.addProperty(vorn::makeFunctionProperty<vorn::RangeMode>(
                               "range_mode", tr("Range Mode"), tr(scaleModeHelpText()),
                               panelEnum(vorn::RangeModeDefault, PropertyPolicy::SaveNever),
                               [rangeOf] { return vorn::RangeMode(rangeOf().mode()); },
                               [this, live](const vorn::RangeMode& mode) {
                                   if (live()) setRangeMode(int(mode));
                               }),
                           range);
    properties.addProperty(vorn::makeFunctionProperty<double>(
                               "range_min", tr("Minimum"),
                               tr("Minimum for user defined range.\nRange Mode must be set to \"User\"."),
                               vorn::RealPropertyPolicy(0.0, PropertyPolicy::SaveNever),
                               [rangeOf] { return rangeOf().userMinimum(); },
                               [this, live](const double& v) {
                                   if (live()) setRangeMinimum(v);
                               }),
                           range);
    properties.addProperty(vorn::makeFunctionProperty<double>(
                               "range_max", tr("Maximum"),
                               tr("Maximum for user defined range.\nRange Mode must be set to \"User\"."),
                               vorn::RealPropertyPolicy(0.0, PropertyPolicy::SaveNever),
                               [rangeOf] { return rangeOf().userMaximum(); },
                               [this, live](const double& v) {
                                   if (live()) setRangeMaximum(v);
                               }),
                           range);
    // The recorded default is off while the panel starts with it on, so a
    // layout records the setting while it is on.
    properties.addProperty(vorn::makeFunctionProperty<bool>(
                               "rescale_when_drawing", tr("Rescale When Drawing"),
                               tr("Rescales the axis immediately when drawing with the mouse."),
                               vorn::PropertyPolicyWithDefault<bool, vorn::BoolPropertyPolicy>(
                                   false, PropertyPolicy::SaveIfChanged),
                               [this, live] { return live() && m_rescaleWhenDrawing; },
                               [this, live](const bool& on) {
                                   // Only stores the flag; unlike a colour change, it triggers no
                                   // redraw.
                                   if (live()) setRescaleWhenDrawing(on);
                               }),
                           range);

    // Unlike the value range above, the X scaling belongs to the panel itself, so it is saved with
    // the layout once it differs from the default.
    properties.addProperty(vorn::makeFunctionProperty<ScaleMode>(
                               "mode_x", tr("X Scale Mode"), tr("Defines how the X axis is scaled"),
                               panelEnum(kScaleDefault), [this, live] { return live() ? m_xScaleMode : kScaleDefault; },
                               [this, live](const ScaleMode& mode) {
                                   if (live()) setXScaleMode(mode);
                               }),
                           axes);
    // X and Y precision are held in separate members, so overriding one leaves the other on
    // automatic.
    properties.addProperty(vorn::makeFunctionProperty<vorn::DecimalPlaces>(
                               "decimal_places_x", tr("Decimal Places X"),
                               tr("Overrides automatic decimal places (X-axis).\nDoes not have an effect on integer values."),
                               panelEnum(vorn::DecimalPlacesAuto),
                               [this, live] { return live() ? m_xDecimals : vorn::DecimalPlacesAuto; },
                               [this, live](const vorn::DecimalPlaces& places) {
                                   if (live()) setXDecimalPlaces(places);
                               }),
                           axes);
    properties.addProperty(vorn::makeFunctionProperty<vorn::DecimalPlaces>(
                               "decimal_places_y", tr("Decimal Places Y"),
                               tr("Overrides automatic decimal places (Y-axis).\nDoes not have an effect on integer values."),
                               panelEnum(vorn::DecimalPlacesAuto),
                               [this, live] { return live() ? m_yDecimals : vorn::DecimalPlacesAuto; },
                               [this, live](const vorn::DecimalPlaces& places) {
                                   if (live()) setYDecimalPlaces(places);
                               }),
                           axes);
}
