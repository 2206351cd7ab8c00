/*
 * Opens a processed log, changes the notes text in it and saves the result under the target path.
 * Both functions find the text through notesItem(), so reading and writing use the same item. Each
 * step is checked, and a failure throws before the next one starts.
 */
#include "app/base/intlog/LogNotesRewrite.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Translator.h"
#include "store/corvane5.h"

namespace qvcore {

namespace {

constexpr uint16_t kLogItemTid = 138;
constexpr int kNotesVid = 1135;

Corvane5::Item notesItem(const Corvane5::LegacySession& document) {
    Corvane5::Item root = document.root();
    Corvane5::Item item = root.firstChild(kLogItemTid);
    return item ? item : root;
}

}  // namespace

void rewriteLogNotes(const vorn::String& source, const vorn::String& target, const vorn::String& notesAtStart,
                     const vorn::String& notes) {
    Corvane5::LegacySession document;
    document.check(document.open(source, QX5_FILE_KEEP_IN_SOURCE), vorn::tr("Open log"));
    Corvane5::Item item = notesItem(document);
    vorn::String stored = item.getUtf16(kNotesVid);
    bool replaced = false;
    // With stored "A B", "A" at the start and "C" now, the result is "C B": text around the match
    // survives. Without a match the whole stored text is replaced.
    if (!notesAtStart.empty()) replaced = stored.Replace(notesAtStart, notes, true) > 0;
    if (!replaced) stored = notes;
    document.check(item.setUtf16(kNotesVid, stored), vorn::tr("Write notes"));
    document.check(document.save(target), vorn::tr("Save log"));
}

vorn::String storedLogNotes(const vorn::String& path) {
    Corvane5::LegacySession document;
    document.check(document.open(path, QX5_FILE_KEEP_IN_SOURCE), vorn::tr("Open log"));
    return notesItem(document).getUtf16(kNotesVid);
}

}  // namespace qvcore
