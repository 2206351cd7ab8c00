#include "framework/core/KeyboardFind.h"

namespace vorn {

GridKbdFindController::~GridKbdFindController() {
    if (KbdFindGrid* grid = m_grid.get()) grid->unbindCharKeys(this);
}

void GridKbdFindController::setGrid(KbdFindGrid* grid) {
    if (KbdFindGrid* present = m_grid.get()) present->unbindCharKeys(this);
    m_grid = grid;
    if (KbdFindGrid* next = m_grid.get()) next->bindCharKeys(this);
}

bool GridKbdFindController::onCharKey(int keyCode, long long timestamp) {
    if (timestamp < lastKeyTime) lastKeyTime = timestamp;
    // Printable Latin-1 only: controls (C0, DEL, C1) go to the window.
    const bool printable = keyCode >= 0x20 && keyCode <= 0xFF && !(keyCode >= 0x7F && keyCode < 0xA0);
    if (!printable) return false;
    if (timestamp - lastKeyTime > timeout) searchText.clear();
    searchText += static_cast<wchar_t>(keyCode);
    if (find(searchText)) lastKeyTime = timestamp;
    return true;
}

bool GridKbdFindController::find(const String& text) {
    KbdFindGrid* grid = m_grid.get();
    if (!grid) return false;
    const int current = grid->currentRow();
    const int start = current < 0 ? 0 : current + 1;
    if (text.length() == 2 && text[0] == text[1] && find(String(text.substr(0, 1)))) return true;
    // The single-letter search above may have ended the grid.
    grid = m_grid.get();
    if (!grid) return false;
    if (grid->findAndSelect(text, searchColumn, start)) return true;
    return start != 0 && grid->findAndSelect(text, searchColumn, 0);
}

}  // namespace vorn
