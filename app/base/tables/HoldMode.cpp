#include "app/base/tables/HoldMode.h"

#include "framework/core/Translator.h"

vorn::String holdModeButtonText(HoldMode mode) {
    switch (mode) {
        case HoldMode::Off:
            return vorn::tr("Off / Normal");
        case HoldMode::Min:
            return vorn::tr("Min / Low");
        case HoldMode::Max:
            return vorn::tr("Max / High");
    }
    return vorn::String();
}

HoldModeHandler& HoldModeHandler::instance() {
    static HoldModeHandler handler;
    return handler;
}

void HoldModeHandler::setMode(HoldMode mode) {
    if (mode == m_mode) return;
    m_mode = mode;
    if (mode != HoldMode::Off) resetMinMax();
    holdModeChanged(mode);
}

void HoldModeHandler::resetMinMax() { minMaxReset(); }
