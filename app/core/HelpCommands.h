#pragma once
// The main frame's Help and Configure commands: the local HTML help and
// its topic pages, the about box, the diagnostics window, the update
// checks and the preferences. Help pages open through the framework's link
// launcher (tests replace it). GUI thread only.

#include "framework/core/String.h"

class DiagnosticsFrame;
class wxWindow;

// "help/index.html" below the program folder; else the same below the
// installed data folder ("<prefix>/share/calvix"), else below the user's
// application data folder; empty when none of them has it.
vorn::String helpIndexPath();
// The page of a help topic, relative to the help folder ("/index.html"
// for any topic without a page of its own).
vorn::String helpTopicPage(int topic);

// Opens the help index; "Help file not found." and false without one. When
// the desktop cannot open it, "Could not open help file." follows, with the
// file's path, once the opener has said so.
bool openHelp(wxWindow* parent);
// Opens a topic's page; "Help file not found." when it is missing, "Could
// not open help file." as above.
void showHelpTopic(int topic, wxWindow* parent = nullptr);

// The about box over parent, modally.
void showAboutBox(wxWindow* parent);
// The one diagnostics window of the main frame: made when none is alive,
// then shown and raised.
DiagnosticsFrame* showDiagnostics(wxWindow* mainFrame);
// The live diagnostics window, or null.
DiagnosticsFrame* diagnosticsWindow();

// "AppMainFrame::onCheckForUpdate" in the log, then the user's check.
void checkForUpdateCommand();
// "AppMainFrame::onCheckForUpdateTest" in the log, then the user's check
// against the testing address (nothing without one).
void checkForUpdateTestCommand();
