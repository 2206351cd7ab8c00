#pragma once
// The GUI names of the window-free types that core holds for the GUI
// subsystems: the theme colours and gradients, the splitter state, the
// keyboard search of the grids and the CAN identifier format live in
// namespace vorn below the GUI layer, and the GUI layer gives them their
// names in vorn::gui::wx here.

#include "framework/core/CanId.h"
#include "framework/core/ColourGroups.h"
#include "framework/core/Gradient.h"
#include "framework/core/KeyboardFind.h"
#include "framework/core/SmartColour.h"
#include "framework/core/SmartGradient.h"
#include "framework/core/SplitterState.h"

namespace vorn::gui::wx {

// SmartColour.h
using vorn::blendColour;
using vorn::CircularReferenceError;
using vorn::ColourSourceCustomBase;
using vorn::ColourSourcePreference;
using vorn::ColourSourceStatic;
using vorn::ColourSourceSystem;
using vorn::ColourSourceTint;
using vorn::ColourSubscriptions;
using vorn::colourHexText;
using vorn::IColourObserver;
using vorn::IColourSource;
using vorn::invalidColourSource;
using vorn::InvalidColourSource;
using vorn::kOpaqueBlack;
using vorn::namedSourceForColour;
using vorn::packRgba;
using vorn::parseHexColour;
using vorn::parseNumericColour;
using vorn::parseSmartColour;
using vorn::preferenceColour;
using vorn::SmartColour;
using vorn::SmartColourBase;
using vorn::smartColourFromText;
using vorn::tintColour;
using vorn::unpackRgba;

// ColourGroups.h
using vorn::classicSystemColour;
using vorn::ColourGroup;
using vorn::ColourGroupCustomBase;
using vorn::ColourGroupPreferences;
using vorn::ColourGroupStatic;
using vorn::ColourGroupSystem;
using vorn::definePreference;
using vorn::findGroup;
using vorn::group;
using vorn::groupCount;
using vorn::namedGroup;
using vorn::platformSystemColour;
using vorn::preferencesGroup;
using vorn::setDefaultFromNamedOrHex;
using vorn::setDefaultFromSystem;
using vorn::setDefaultFromText;
using vorn::setDefaultRgb;
using vorn::setSystemColourOverride;
using vorn::setSystemColourReader;
using vorn::systemColoursChanged;
using vorn::SystemColourReader;
using vorn::systemGroup;

// Gradient.h and SmartGradient.h
using vorn::addGradientGroup;
using vorn::defineGradient;
using vorn::definePredefinedGradients;
using vorn::definePreferenceGradient;
using vorn::findGradientGroup;
using vorn::Gradient;
using vorn::GradientDefinition;
using vorn::GradientDefinitionStop;
using vorn::GradientGroup;
using vorn::gradientGroup;
using vorn::gradientGroupCount;
using vorn::GradientGroupCustom;
using vorn::GradientGroupCustomBase;
using vorn::GradientGroupPreferences;
using vorn::GradientSourceCustom;
using vorn::GradientSourceCustomBase;
using vorn::GradientSourcePreference;
using vorn::IGradientObserver;
using vorn::IGradientSource;
using vorn::invalidGradientSource;
using vorn::InvalidGradientSource;
using vorn::parseSmartGradient;
using vorn::preferencesGradientGroup;
using vorn::SmartGradient;
using vorn::SmartGradientBase;

// SplitterState.h, KeyboardFind.h, CanId.h
using vorn::CanIdFormat;
using vorn::formatCanId;
using vorn::GridKbdFindController;
using vorn::KbdFindGrid;
using vorn::readSplitterState;
using vorn::splitterStateSetting;
using vorn::splitterStateText;

}  // namespace vorn::gui::wx
