#include "app/core/commands/FrameCommands.h"

void FrameCommands::registerRows(AppActions& table, bool updateTestAddress) {
    m_file.registerRows(table);
    m_edit.registerRows(table);
    m_ecu.registerRows(table);
    m_logging.registerRows(table);
    m_layout.registerRows(table);
    m_tools.registerRows(table);
    m_help.registerRows(table, updateTestAddress);
    m_view.registerRows(table);
}
