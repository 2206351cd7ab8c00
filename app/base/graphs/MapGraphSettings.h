#pragma once
// The settings record of one 3D map graph: camera, axis ranges and scale
// modes, the ECU position, the named colours and the gradient, display
// flags, render options, colour mode, decimal places and the site
// selection. The view owns it and hands it to its canvas, renderer and
// mesh, which read it on every frame; the view's property setters write
// it. GUI thread only.

#include "app/base/graphs/DisplayModes.h"
#include "app/base/tables/WeightedSelection.h"
#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"

#include <array>
#include <cstdint>
#include <functional>

namespace vorn {
class GuardedObject;
}

// The graph's colours, in the order of their preference names.
enum MapGraphColour : int {
    kMapGraphBackground = 0,
    kMapGraphFill,
    kMapGraphWireframe,
    kMapGraphWireNoFill,
    kMapGraphText,
    kMapGraphTextShadow,
    kMapGraphTextX,
    kMapGraphTextY,
    kMapGraphTextZ,
    kMapGraphAxisLine,
    kMapGraphWireframeSelected,
    kMapGraphWireframeNoTexture,
    kMapGraphWireframeSelectedNoTexture,
    kMapGraphBoundingBoxLine,
    kMapGraphColourCount
};

// The preference a colour follows ("Preferences/MapGraphBackground" ..).
const char* mapGraphColourReference(int colour);

class MapGraphSettings {
public:
    explicit MapGraphSettings(vorn::GuardedObject* owner = nullptr);
    MapGraphSettings(const MapGraphSettings&) = delete;
    MapGraphSettings& operator=(const MapGraphSettings&) = delete;

    // The default camera: the translation (3, 2, -55), the default view
    // rotation, and the 4 x 4 model matrix holding that rotation.
    void resetView();
    // The camera resetView sets: rotation (column order) and translation.
    static const std::array<float, 9>& defaultRotation();
    static const std::array<float, 3>& defaultTranslation();
    // Every colour and the gradient tell the observers of changes (the
    // owner's colour and gradient observers); removeObservers undoes it.
    void addObservers(vorn::IColourObserver* colours, vorn::IGradientObserver* gradient);
    void removeObservers(vorn::IColourObserver* colours, vorn::IGradientObserver* gradient);

    const vorn::ColourRgba& colour(int which) const { return colours[std::size_t(which)].value(); }
    bool renderOption(int option) const { return renderOptions[std::size_t(option)]; }

    vorn::GuardedObject* owner;
    WeightedSelection selection;

    // Column order throughout.
    std::array<float, 9> rotation;
    std::array<float, 9> savedRotation;
    std::array<float, 3> translation{0.0f, 0.0f, 0.0f};
    std::array<float, 3> savedTranslation{0.0f, 0.0f, 0.0f};
    std::array<float, 16> modelMatrix;

    int modeX = kScaleDefault;
    int modeY = kScaleDefault;
    double rangeX = 20.0;
    double rangeY = 20.0;
    double rangeZ = 20.0;

    int32_t ecuXIndex = 0;
    double ecuXFraction = 0.0;
    int32_t ecuYIndex = 0;
    double ecuYFraction = 0.0;

    std::array<vorn::SmartColour, kMapGraphColourCount> colours;
    vorn::SmartGradient gradient;

    bool rotateMode = false;
    bool axesValid = false;
    bool showGradientBar = true;
    bool showAxisLegend = true;
    bool showAxisLabels = true;
    bool showValueLabels = true;

    MapRenderOptions renderOptions;
    bool percentChangeActive = false;
    double percentChange = 0.0;
    int colourMode = kColourGraphDefault;
    int decimalPlacesX = -1;
    int decimalPlacesY = -1;
    int decimalPlacesZ = -1;

    // What the view keeps in step for the renderer: its orientation flags
    // (the proxy's), its trail mode, whether the session's ECU is connected,
    // and the trail intensity of a source site (0 without a bound object).
    uint32_t orientation = kModelOrientInvertY;
    int trailMode = kTrailDefault;
    bool ecuConnected = false;
    std::function<double(int column, int row)> trailValue;
};
