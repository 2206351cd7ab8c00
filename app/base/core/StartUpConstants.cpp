#include "app/base/core/StartUpConstants.h"

namespace vorn {

StartUpTexts::StartUpTexts()
    : paletteFilter(String("Palettes (*.%0)|*.%1").arg(paletteExtension).arg(paletteExtension)) {}

const StartUpTexts& startUpTexts() {
    static const StartUpTexts texts;
    return texts;
}

const Uuid& ungroupedTabGroupId() {
    static const Uuid id("00000000-0000-0000-0000-000000000001");
    return id;
}

namespace {
[[maybe_unused]] const StartUpTexts& g_startUpTexts = startUpTexts();
[[maybe_unused]] const Uuid& g_ungrouped = ungroupedTabGroupId();
}  // namespace

}  // namespace vorn
