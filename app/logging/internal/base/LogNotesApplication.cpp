// The program's own identity in log notes, apart from the document so that
// the document builds and reads without the application's libraries.
#include "app/core/base/AppConstants.h"
#include "app/logging/internal/base/LogNotesDocument.h"

namespace qvcore {

void LogNotesDocument::setApplication() {
    setApplication(vorn::appDisplayName(), versionParts(vorn::appVersionText()));
}

}  // namespace qvcore
