#pragma once
// The display modes that the map and table views offer in their property
// panels, each with its process-wide text table. The texts are stored in
// layouts untranslated and read back by exact comparison, so they are a
// file format: never change one. An unknown text reads as the table's
// default value.
//
// Default stands for a user preference in some of them; the resolve
// functions below give the behaviour in force. GUI thread only.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/String.h"

#include <array>
#include <cstdint>

enum SelectionLinkMode : int { kSelectionLinkDefault = 0, kSelectionLinkEnabled = 1, kSelectionLinkDisabled = 2 };
enum FollowMode : int { kFollowDisabled = 0, kFollowHardSelection = 1, kFollowSoftSelection = 2 };
enum TrailMode : int { kTrailDefault = 0, kTrailYes = 1, kTrailNo = 2 };
enum PositionBoxMode : int { kPositionBoxDefault = 0, kPositionBoxShow = 1, kPositionBoxHide = 2 };
enum TextContrastMode : int { kTextContrastDefault = 0, kTextContrastAuto = 1, kTextContrastDisabled = 2 };
enum UserTextAlign : int { kTextAlignLeft = 0, kTextAlignCenter = 1, kTextAlignRight = 2 };

// How a graph places the points of one axis.
enum ScaleMode : int { kScaleDefault = 0, kScaleFit = 1, kScaleEvenSpace = 2, kScaleNonLinear = 3 };

// How the 3D map graph colours its surface. Default is Gradient and
// consults no preference.
enum ColourGraphMode : int {
    kColourGraphDefault = 0,
    kColourGraphSolid = 1,
    kColourGraphState = 2,
    kColourGraphGradient = 3,
    kColourGraphStateAndGradient = 4,
};

// Orientation flags of a map view; the same bits as the model proxy's.
enum ModelOrient : uint32_t {
    kModelOrientNormal = 0,
    kModelOrientSwapped = kOrientTransposed,
    kModelOrientInvertX = kOrientMirrorColumns,
    kModelOrientInvertY = kOrientMirrorRows,
};

// The display flags of the 3D map graph, by index; each is a boolean
// property whose key is mapRenderOptionKey(index).
enum MapRenderOption : int {
    kRenderLighting = 0,
    kRenderPerspective,
    kRenderFill,
    kRenderWireframe,
    kRenderBoundingBox,
    kRenderShadow,
    kRenderColour,
    kRenderSmoothShading,
    kRenderAntialiasing,
    kRenderShowNormals,
    kRenderShowAxes,
    kRenderShowGrid,
    kRenderShowEcuPosition,
    kRenderTranslucentCursor,
    kRenderSpecular,
    kRenderCursorSphere,
    kRenderCursorLines,
    kRenderCursorCross,
    kRenderSelectionLines,
    kRenderTrailsOnFill,
    kMapRenderOptionCount
};
using MapRenderOptions = std::array<bool, kMapRenderOptionCount>;

// The property key of a render option ("lighting" .. "trails_on_fill");
// null outside 0..19.
const char* mapRenderOptionKey(int option);
// The defaults of the twenty options.
const MapRenderOptions& defaultMapRenderOptions();

namespace vorn {

// The decimal places a view shows: Auto keeps the object's own.
enum DecimalPlaces : int { DecimalPlacesAuto = -1, DecimalPlacesMost = 8 };

template <>
EnumTable<DecimalPlaces>& EnumRegistry<DecimalPlaces>::instance();
template <>
EnumTable<SelectionLinkMode>& EnumRegistry<SelectionLinkMode>::instance();
template <>
EnumTable<FollowMode>& EnumRegistry<FollowMode>::instance();
template <>
EnumTable<TrailMode>& EnumRegistry<TrailMode>::instance();
template <>
EnumTable<PositionBoxMode>& EnumRegistry<PositionBoxMode>::instance();
template <>
EnumTable<TextContrastMode>& EnumRegistry<TextContrastMode>::instance();
template <>
EnumTable<UserTextAlign>& EnumRegistry<UserTextAlign>::instance();
template <>
EnumTable<ScalingMode>& EnumRegistry<ScalingMode>::instance();
template <>
EnumTable<ScaleMode>& EnumRegistry<ScaleMode>::instance();
template <>
EnumTable<ColourGraphMode>& EnumRegistry<ColourGraphMode>::instance();
template <>
EnumTable<ModelOrient>& EnumRegistry<ModelOrient>::instance();

}  // namespace vorn

// The "orient" text of a set of orientation flags: the names of the set
// flags in ascending bit order joined by "|"; bits without a name are left
// out, and no flag gives the empty text.
vorn::String modelOrientText(uint32_t flags);
// Splits at "|", trims each part and ors the flags of the known names.
uint32_t modelOrientFromText(const vorn::String& text);

// ---- the behaviour in force, Default resolved through the user settings ----
bool selectionLinked(int mode);                // "enable_link_selection"
bool trailsShown(int mode);                    // "enable_grid_trails"
bool textContrastAutomatic(int mode);          // "text_contrast_auto"
bool positionBoxShown(int mode);               // no preference
int effectiveColourMode(int mode);             // "grid_colour_mode"
// The two YesNoDefault grid switches; a preference holding Default counts
// as on.
bool autoSizeGridsOn(int mode);                // "auto_size_grids"
bool autoStretchGridAxesOn(int mode);          // "auto_stretch_grid_axes"
