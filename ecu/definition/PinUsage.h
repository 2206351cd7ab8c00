#pragma once
// What is known of one connector pin against a calibration: who uses it,
// its pull-up or pull-down and the warning colour of a pin used twice. The
// pin-out model and the pin models keep one per row; it is filled lazily and
// reset on every calibration change.
//
// Colours are 32-bit framework colours with red in the low byte and alpha in
// the high byte; alpha 0 means no colour.

#include "framework/core/String.h"

#include <cstdint>

namespace vorncom {

// Directions of a connector pin, as the definition extension words them.
enum PinDirection : int32_t {
    kPinInput = 0,
    kPinOutput = 1,
    kPinInputOutput = 2,
    kPinDirectionNotGiven = 3,
};

inline constexpr uint32_t kPinColourError = 0xFF0000FFu;   // red
inline constexpr uint32_t kPinColourSharedOutput = 0xFF007FFFu;  // orange
inline constexpr uint32_t kPinColourSharedInput = 0xFF00FFFFu;   // yellow
inline constexpr uint32_t kColourBlack = 0xFF000000u;
inline constexpr uint32_t kColourWhite = 0xFFFFFFFFu;

// Black on a light background, white on a dark one (luma above 127 is light).
uint32_t contrastingTextColour(uint32_t background);
// Whether a colour is set (alpha not 0).
inline bool hasColour(uint32_t colour) { return colour >= 0x01000000u; }

struct PinUsage {
    bool resolved = false;
    // Two or more users.
    bool shared = false;
    // Positive a pull-up, negative a pull-down, 0 none.
    double pullUpOhms = 0;
    vorn::String pullUpText;
    // The users, joined by ", ".
    vorn::String usedBy;
    // Errors of the pin's formulas, one per line.
    vorn::String errorText;
    uint32_t colour = 0;

    void reset();

    // The display form of a pull-up: "4k7Ω ↓PD", "4kΩ ↑PU"; empty below
    // 1 kΩ; "Disabled" for 0 when the pull-up is a formula.
    static vorn::String pullUpTextFor(double ohms, bool hasFormula);
    // Red for formula errors; for a pin with more than one user orange when
    // it drives (output, input and output), yellow otherwise; else none.
    static uint32_t colourFor(bool hasErrors, int userCount, int32_t direction);
};

}  // namespace vorncom
