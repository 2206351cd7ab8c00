/*
 * Builds the settings record with its colours bound to their preferences, and provides the default
 * camera. A new record has identity rotations and zero translations; the default view is there
 * only after resetView(). The name table, the colour array and MapGraphColour share one numbering.
 */
#include "app/base/graphs/MapGraphSettings.h"

#include <utility>

namespace {

// Entry i names the preference of colour i, so the order must match the enum. A colour added to
// the enum without a name here would leave a null pointer at the end.
constexpr const char* kColourReferences[kMapGraphColourCount] = {
    "Preferences/MapGraphBackground",
    "Preferences/MapGraphFill",
    "Preferences/MapGraphWireframe",
    "Preferences/MapGraphWireNoFill",
    "Preferences/MapGraphText",
    "Preferences/MapGraphTextShadow",
    "Preferences/MapGraphTextX",
    "Preferences/MapGraphTextY",
    "Preferences/MapGraphTextZ",
    "Preferences/MapGraphAxisLine",
    "Preferences/MapGraphWireframeSelected",
    "Preferences/MapGraphWireframeNoTexture",
    "Preferences/MapGraphWireframeSelectedNoTexture",
    "Preferences/MapGraphBoundingBoxLine",
};

constexpr std::array<float, 9> kIdentity3{1, 0, 0, 0, 1, 0, 0, 0, 1};
constexpr std::array<float, 9> kDefaultRotation{0.782907f, 0.25635f,  -0.56687f, -0.622136f, 0.325395f,
                                                -0.712085f, 0.00191339f, 0.910166f, 0.414239f};

// Expands to one constructor call per name, so the array starts out bound and its length follows
// the enum.
template <std::size_t... I>
std::array<vorn::SmartColour, kMapGraphColourCount> boundColours(std::index_sequence<I...>) {
    return {vorn::SmartColour(kColourReferences[I])...};
}

}  // namespace

const char* mapGraphColourReference(int colour) {
    return colour >= 0 && colour < kMapGraphColourCount ? kColourReferences[colour] : nullptr;
}

MapGraphSettings::MapGraphSettings(vorn::GuardedObject* owner_)
    : owner(owner_),
      rotation(kIdentity3),
      savedRotation(kIdentity3),
      modelMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
      colours(boundColours(std::make_index_sequence<kMapGraphColourCount>())),
      renderOptions(defaultMapRenderOptions()) {
    vorn::parseSmartGradient(vorn::String("Preferences/MapGraph"), gradient);
}

const std::array<float, 9>& MapGraphSettings::defaultRotation() { return kDefaultRotation; }

const std::array<float, 3>& MapGraphSettings::defaultTranslation() {
    static constexpr std::array<float, 3> kDefaultTranslation{3.0f, 2.0f, -55.0f};
    return kDefaultTranslation;
}

void MapGraphSettings::resetView() {
    translation = defaultTranslation();
    savedTranslation = {0.0f, 0.0f, 0.0f};
    // The saved camera goes back to identity and zero, not to the default view.
    savedRotation = kIdentity3;
    rotation = kDefaultRotation;
    modelMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Copies the rotation into the upper left 3 x 3 of the matrix: column 1, row 2 moves from
    // element 5 to element 6. The matrix's own translation stays 0, as the camera's is kept in
    // translation.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            modelMatrix[std::size_t(column * 4 + row)] = rotation[std::size_t(column * 3 + row)];
}

// Either observer may be null, which leaves out its part.
void MapGraphSettings::addObservers(vorn::IColourObserver* colourObserver, vorn::IGradientObserver* gradientObserver) {
    if (colourObserver)
        for (auto& c : colours) c.addObserver(colourObserver);
    if (gradientObserver) gradient.addObserver(gradientObserver);
}

void MapGraphSettings::removeObservers(vorn::IColourObserver* colourObserver, vorn::IGradientObserver* gradientObserver) {
    if (colourObserver)
        for (auto& c : colours) c.removeObserver(colourObserver);
    if (gradientObserver) gradient.removeObserver(gradientObserver);
}
