#pragma once
// The choices the channel grid offers per row: the simulated waveform's
// shape as an enumeration with its process-wide name table, and the
// update-rate texts with the way a picked or typed text maps back to a
// rate. Window-free.

#include "app/base/tables/ChannelWaveform.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/String.h"

#include <cstdint>
#include <utility>
#include <vector>

enum SimWaveformShape : int32_t {
    SimWaveNone = kWaveNone,
    SimWaveSine = kWaveSine,
    SimWaveSawUp = kWaveSawUp,
    SimWaveSawDown = kWaveSawDown,
    SimWaveTriangle = kWaveTriangle,
    SimWaveSquare = kWaveSquare,
    SimWaveRandom = kWaveRandom,
};

namespace vorn {
template <>
EnumTable<SimWaveformShape>& EnumRegistry<SimWaveformShape>::instance();
}  // namespace vorn

// The shape of a name as layouts hold it; an unknown name gives "None".
SimWaveformShape waveShapeFromName(const vorn::String& name);
// The names with their values, ordered by name without regard to case
// ("None", "Random", "Saw Down", ...): the order the shape combo lists.
std::vector<std::pair<vorn::String, SimWaveformShape>> waveShapeChoices();

// The rate entries in table order (0 to 7) with their texts.
std::vector<std::pair<vorn::String, int>> updateRateChoices();
// The text of a rate; empty for -1 (mixed or no selection) and any other
// value outside 0 to 7.
vorn::String updateRateText(int rate);
// The rate of a text by exact comparison with the table's texts; a text
// that matches none gives 0.
int updateRateFromText(const vorn::String& text);
