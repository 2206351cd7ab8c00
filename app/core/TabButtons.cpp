/*
 * Opens the stored path through the main frame, if one exists.
 */
#include "app/core/TabButtons.h"

#include "app/core/AppMainFrame.h"

void TabButtonActor::operator()() const {
    if (AppMainFrame* frame = AppMainFrame::instance()) frame->openTabFile(m_path);
}
