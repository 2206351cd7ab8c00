#include "app/base/core/AppCommandHistory.h"

namespace vorn {

CommandHistory& commandHistory() {
    static CommandHistory history;
    return history;
}

}  // namespace vorn
