#pragma once
// Opening a log file in an external log-analysis program or in the
// program's own log playback. The external programs are found through the
// registry, where their installers record them, and started from an
// argument vector (the program, then the log path), never through a shell.
// Kinds: 1 the Wux analyser, 2 the Pro analyser, 3 the analyser, 4 the
// data logger, 5 the own log playback.

#include "framework/core/String.h"

#include <functional>
#include <vector>

namespace vorn {

inline constexpr int kLogTargetWux = 1;
inline constexpr int kLogTargetAnalyserPro = 2;
inline constexpr int kLogTargetAnalyser = 3;
inline constexpr int kLogTargetLogger = 4;
inline constexpr int kLogTargetPlayback = 5;

// Where the program of a kind (1 to 4) is registered below the local
// machine's hive, and the value naming it; empty texts for other kinds.
struct LogAnalyserRegistration {
    String key;
    String value;
};
LogAnalyserRegistration logAnalyserRegistration(int kind);
LogAnalyserRegistration velkLoggerRegistration();

// The registered program of a kind (1 to 4): the 64-bit view first, then
// the 32-bit view; empty when neither names one.
String findLogAnalyser(int kind);
String findVelkLogger();

// What a log can be opened in now: 2, 3 and 4 when found, 5 always.
std::vector<int> availableLogTargets();

// Opens the log: kinds 1 to 4 start the registered program with the path,
// 5 hands it to the log playback; other kinds, and programs that are not
// registered, do nothing. True when the log was handed on. A program that
// fails to start is reported and false comes back.
bool openLogIn(const String& path, int kind);
bool openLogInVelkProgram(const String& path);

// Where kind 5 goes (the application's log playback).
void setLogPlaybackOpener(std::function<void(const String& path)> opener);
// Told the program and the system's text when a program fails to start
// (the application shows an error box). Without one the failure is logged.
using LogLaunchFailureReporter = std::function<void(const String& program, const String& errorText)>;
void setLogLaunchFailureReporter(LogLaunchFailureReporter reporter);
// The message of that report.
String logLaunchFailureText(const String& program, const String& errorText);

}  // namespace vorn
