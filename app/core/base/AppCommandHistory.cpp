#include "app/core/base/AppCommandHistory.h"

namespace vorn {

CommandHistory& commandHistory() {
    static CommandHistory history;
    return history;
}

}  // namespace vorn
