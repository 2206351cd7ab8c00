#pragma once
// The main frame's side of the tab buttons (app/gui/workspace/TabButtons.h
// holds the list): the action slot that opens one button's file.

#include "app/gui/workspace/TabButtons.h"
#include "framework/core/String.h"

// The file name of a definition's tab buttons: "tab_buttons." + the name
// without surrounding blanks + "." + the version (nothing without a
// version) + ".vtb".
vorn::String tabButtonsFileName(const vorn::String& definitionName, const vorn::String& version);

// The slot of one tab button's action: asks the main frame to open its path.
class TabButtonActor {
public:
    explicit TabButtonActor(vorn::String path) : m_path(std::move(path)) {}
    void operator()() const;
    const vorn::String& path() const { return m_path; }

private:
    vorn::String m_path;
};
