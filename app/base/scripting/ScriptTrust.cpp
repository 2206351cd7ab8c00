/*
 * Decides whether a document's scripts may run and carries that decision through nested file
 * reads. A path is matched against the folder list first; failing that, the answer stored for the
 * file's contents is used, and only without one is the question callback called. scriptsMayRunHere
 * goes through the innermost ScriptDocumentScope, which asks the installed ScriptTrust and keeps
 * the reply.
 */
#include "app/base/scripting/ScriptTrust.h"

#include "framework/core/FsPath.h"
#include "framework/services/crypto/Digests.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace jscript {

namespace {

std::filesystem::path resolved(const vorn::String& path) {
    std::error_code error;
    const std::filesystem::path given = vorn::toFsPath(path);
    // Resolves links in the part of the path that exists and normalises the rest, so a path not
    // yet on disk can still be compared.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(given, error);
    return error ? given.lexically_normal() : canonical;
}

// Whether inner lies in outer, by whole path components.
bool within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        // Comparing components instead of characters keeps /a/layouts2 out of /a/layouts: the last
        // component differs although the text begins alike.
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

ScriptTrust*& current() {
    static ScriptTrust* trust = nullptr;
    return trust;
}

ScriptDocumentScope*& innermostScope() {
    static ScriptDocumentScope* scope = nullptr;
    return scope;
}

}  // namespace

ScriptTrust::ScriptTrust(vorn::ISettings& settings, std::vector<vorn::String> trustedFolders, Question ask)
    : m_settings(settings), m_folders(std::move(trustedFolders)), m_ask(std::move(ask)) {}

bool ScriptTrust::isTrustedPlace(const vorn::String& path) const {
    const std::filesystem::path file = resolved(path);
    for (const vorn::String& folder : m_folders)
        if (!folder.isEmpty() && within(file, resolved(folder))) return true;
    return false;
}

// The key comes from the file's bytes alone, so a renamed or copied file shares the answer already
// given.
vorn::String ScriptTrust::answerKey(const vorn::String& path) {
    std::ifstream in(vorn::toFsPath(path), std::ios::binary);
    if (!in) return vorn::String();
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint8_t digest[vorn::kSha256Size];
    vorn::sha256(bytes.data(), bytes.size(), digest);
    static const char* const hex = "0123456789abcdef";
    std::string text = "ScriptTrust/f";
    for (uint8_t b : digest) {
        // High half first: the byte 0xA7 adds "a" (10) and then "7".
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return vorn::String(text.c_str());
}

bool ScriptTrust::mayRun(const vorn::String& path) {
    if (isTrustedPlace(path)) return true;
    const vorn::String key = answerKey(path);
    // A file that cannot be read has no scripts to run from it.
    if (key.isEmpty()) return false;
    const vorn::Variant remembered = m_settings.value(key);
    // Only a stored Bool counts as an answer; anything else leads on to the question.
    if (remembered.type() == vorn::Variant::Bool) return remembered.toBool();
    const bool run = m_ask && m_ask(path);
    m_settings.setValue(key, vorn::Variant(run));
    return run;
}

void setScriptTrust(ScriptTrust* trust) { current() = trust; }

bool scriptsMayRun(const vorn::String& documentPath) {
    ScriptTrust* trust = current();
    return !trust || trust->mayRun(documentPath);
}

ScriptDocumentScope::ScriptDocumentScope(const vorn::String& documentPath)
    : m_path(documentPath), m_outer(innermostScope()) {
    // Scopes form a stack linked through m_outer, so they must end in the reverse order of their
    // creation, as local variables do.
    innermostScope() = this;
}

ScriptDocumentScope::~ScriptDocumentScope() { innermostScope() = m_outer; }

bool ScriptDocumentScope::scriptsMayRun() {
    // m_answer is -1 until the gate is asked, then 0 or 1. The jscript:: prefix is needed because
    // this member hides the free function of the same name.
    if (m_answer < 0) m_answer = jscript::scriptsMayRun(m_path) ? 1 : 0;
    return m_answer == 1;
}

bool scriptsMayRunHere() {
    ScriptDocumentScope* scope = innermostScope();
    return !scope || scope->scriptsMayRun();
}

}  // namespace jscript
