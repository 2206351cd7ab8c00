#pragma once
// The one gate every entry that runs a document's scripts asks first. A
// document's scripts run unasked when it is the program's own (the factory
// and installed layouts) or lies in a folder of this user's (the user's
// layout folders, the working layout): such a file is the user's once saved
// there. Any other file (downloaded, dropped, named on the command line,
// another user's) keeps its scripts but runs them only when the user says
// so: one question per file, "This file contains scripts. Run them?", whose
// answer is remembered under the file's SHA-256 digest in the user settings,
// so a changed file asks again. A script that may not run behaves as an
// empty script. GUI thread.

#include "framework/core/Settings.h"
#include "framework/core/String.h"

#include <functional>
#include <vector>

namespace jscript {

class ScriptTrust {
public:
    // The question's answer: true for "Run Scripts", false for "Don't Run".
    using Question = std::function<bool(const vorn::String& path)>;

    // trustedFolders: the program's and the user's own folders.
    ScriptTrust(vorn::ISettings& settings, std::vector<vorn::String> trustedFolders, Question ask);

    // Whether the scripts of the document at path may run.
    bool mayRun(const vorn::String& path);
    // Whether the file lies in a trusted folder (after resolving "..",
    // links and the like).
    bool isTrustedPlace(const vorn::String& path) const;
    // The settings key a file's answer is kept under; empty when the file
    // cannot be read.
    static vorn::String answerKey(const vorn::String& path);

    static const wchar_t* questionText() { return L"This file contains scripts. Run them?"; }

private:
    vorn::ISettings& m_settings;
    std::vector<vorn::String> m_folders;
    Question m_ask;
};

// The gate in force (not owned); null: scripts run as before the gate.
void setScriptTrust(ScriptTrust* trust);
// What every run entry asks: true when no gate is installed.
bool scriptsMayRun(const vorn::String& documentPath);

// The document being read now (a layout, page, wizard or sequence file), for
// the scripts met while it is read: whoever reads a file holds one around
// the reading, so that the scripts of the views it makes ask for that file.
// The question is asked on the first script met, not for a file without
// scripts, and once per scope. Scopes nest; the innermost counts.
class ScriptDocumentScope {
public:
    explicit ScriptDocumentScope(const vorn::String& documentPath);
    ~ScriptDocumentScope();
    ScriptDocumentScope(const ScriptDocumentScope&) = delete;
    ScriptDocumentScope& operator=(const ScriptDocumentScope&) = delete;

    const vorn::String& documentPath() const { return m_path; }
    // The gate's answer for the document, asked on the first call.
    bool scriptsMayRun();

private:
    vorn::String m_path;
    ScriptDocumentScope* m_outer;
    int m_answer = -1;
};

// Whether a script met now may run: yes outside every document scope (what
// the user types, the program's own settings), else the innermost scope's
// answer. A script that may not run keeps its text and behaves as an empty
// script.
bool scriptsMayRunHere();

}  // namespace jscript
