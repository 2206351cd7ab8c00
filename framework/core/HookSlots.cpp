/*
 * Keeps one process-wide list that each slot joins when constructed and leaves when destroyed. The
 * queries walk that list and call each slot's test function afresh, so an answer holds only for
 * the moment of asking.
 */
#include "framework/core/HookSlots.h"

#include "framework/core/Logger.h"

#include <algorithm>

namespace vorn {

namespace {

// Built on first use: slots register from static initialisers of other
// objects, in no fixed order.
std::vector<const HookSlot*>& slotList() {
    static std::vector<const HookSlot*> slots;
    return slots;
}

}  // namespace

HookSlot::HookSlot(const char* name, FilledQuery filled) : m_name(name), m_filled(filled) {
    slotList().push_back(this);
}

HookSlot::~HookSlot() {
    std::vector<const HookSlot*>& slots = slotList();
    slots.erase(std::remove(slots.begin(), slots.end(), this), slots.end());
}

std::vector<const HookSlot*> hookSlots() { return slotList(); }

std::vector<String> emptyHookSlots() {
    std::vector<String> names;
    for (const HookSlot* slot : slotList())
        if (!slot->filled()) names.emplace_back(slot->name());
    std::sort(names.begin(), names.end());
    // Only neighbouring duplicates are dropped, so the sort must come first. Two empty slots of
    // the same name are reported and counted once.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

int logEmptyHookSlots() {
    const std::vector<String> names = emptyHookSlots();
    for (const String& name : names) logging::debug(String("Hook slot empty: ") + name);
    return int(names.size());
}

}  // namespace vorn
