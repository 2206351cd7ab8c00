#pragma once
// The main frame's commands, one class a menu. The frame owns one of these
// for its whole life; each class binds its rows of the command table to
// its own members, which reach the frame through its public face. GUI
// thread only.

#include "app/core/commands/EcuMenuCommands.h"
#include "app/core/commands/EditMenuCommands.h"
#include "app/core/commands/FileMenuCommands.h"
#include "app/core/commands/HelpMenuCommands.h"
#include "app/core/commands/LayoutMenuCommands.h"
#include "app/core/commands/LoggingMenuCommands.h"
#include "app/core/commands/ToolsMenuCommands.h"
#include "app/core/commands/ViewMenuCommands.h"

class FrameCommands {
public:
    explicit FrameCommands(AppMainFrame& frame)
        : m_file(frame), m_edit(frame), m_ecu(frame), m_view(frame), m_logging(frame), m_layout(frame),
          m_tools(frame), m_help(frame) {}
    FrameCommands(const FrameCommands&) = delete;
    FrameCommands& operator=(const FrameCommands&) = delete;

    // Every class's rows, then the rows the views answer themselves.
    void registerRows(AppActions& table, bool updateTestAddress);

    FileMenuCommands& file() { return m_file; }
    EditMenuCommands& edit() { return m_edit; }
    EcuMenuCommands& ecu() { return m_ecu; }
    ViewMenuCommands& view() { return m_view; }
    LoggingMenuCommands& logging() { return m_logging; }
    LayoutMenuCommands& layout() { return m_layout; }
    ToolsMenuCommands& tools() { return m_tools; }
    const ToolsMenuCommands& tools() const { return m_tools; }
    HelpMenuCommands& help() { return m_help; }

private:
    FileMenuCommands m_file;
    EditMenuCommands m_edit;
    EcuMenuCommands m_ecu;
    ViewMenuCommands m_view;
    LoggingMenuCommands m_logging;
    LayoutMenuCommands m_layout;
    ToolsMenuCommands m_tools;
    HelpMenuCommands m_help;
};
