/*
 * Stamps the log notes with the application's display name and its version text split into parts.
 */
#include "app/logging/internal/LogNotesIdentity.h"

#include "app/core/base/AppConstants.h"
#include "app/logging/internal/base/LogNotesDocument.h"

namespace qvcore {

void setApplication(LogNotesDocument& notes) {
    notes.setApplication(vorn::appDisplayName(), versionParts(vorn::appVersionText()));
}

}  // namespace qvcore
