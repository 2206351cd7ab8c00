#include "ecu/definition/PinUsage.h"

#include "framework/core/Translator.h"

#include <cmath>

namespace vorncom {

uint32_t contrastingTextColour(uint32_t background) {
    const double r = background & 0xFF, g = (background >> 8) & 0xFF, b = (background >> 16) & 0xFF;
    return 0.299 * r + 0.587 * g + 0.114 * b > 127 ? kColourBlack : kColourWhite;
}

void PinUsage::reset() {
    resolved = false;
    shared = false;
    pullUpOhms = 0;
    pullUpText = vorn::String();
    usedBy = vorn::String();
    errorText = vorn::String();
    colour = 0;
}

vorn::String PinUsage::pullUpTextFor(double ohms, bool hasFormula) {
    if (ohms == 0) return hasFormula ? vorn::tr("Disabled") : vorn::String();
    const double magnitude = std::fabs(ohms);
    // Beyond 32 bits no resistor is meant; such values show as no text.
    if (!(magnitude < 4294967296.0)) return vorn::String();
    const uint32_t whole = static_cast<uint32_t>(magnitude);
    if (whole < 1000) return vorn::String();
    const vorn::String sign = ohms > 0 ? vorn::String(L"\u2191PU") : vorn::String(L"\u2193PD");
    if (whole % 1000 == 0) return vorn::String(vorn::tr(vorn::String(L"%0k\u2126 ")).arg(whole / 1000)) + sign;
    vorn::String text = vorn::tr(vorn::String(L"%0\u2126")).arg(whole / 1000.0);
    text.replaceAll(vorn::String(L"."), vorn::String(L"k"));
    return text + L" " + sign;
}

uint32_t PinUsage::colourFor(bool hasErrors, int userCount, int32_t direction) {
    if (hasErrors) return kPinColourError;
    if (userCount <= 1) return 0;
    return direction == kPinOutput || direction == kPinInputOutput ? kPinColourSharedOutput : kPinColourSharedInput;
}

}  // namespace vorncom
