/*
 * Stamps the running program's display name and split version text into a notes document.
 */
#include "app/gui/intlog/LogNotesIdentity.h"

#include "app/base/core/AppConstants.h"
#include "app/base/intlog/LogNotesDocument.h"

namespace qvcore {

void setApplication(LogNotesDocument& notes) {
    notes.setApplication(vorn::appDisplayName(), versionParts(vorn::appVersionText()));
}

}  // namespace qvcore
