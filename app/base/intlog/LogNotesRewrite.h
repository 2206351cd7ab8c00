#pragma once
// Saves a processed internal log under another name with the user's notes.
// The log is opened with its values left in the file, so that memory does
// not grow with the log; the notes live in the text value 1135 of the log
// item (type 138 below the root, or the root itself).

#include "framework/core/String.h"

namespace qvcore {

// Where notesAtStart is not empty, each of its occurrences in the stored
// notes becomes notes; when it is empty or not found, the stored notes
// become notes. Throws Corvane5::Exception (a vorn::Exception) when the log
// cannot be read or the target cannot be written; source is left as it was.
void rewriteLogNotes(const vorn::String& source, const vorn::String& target, const vorn::String& notesAtStart,
                     const vorn::String& notes);

// The notes stored in a processed log; throws as above.
vorn::String storedLogNotes(const vorn::String& path);

}  // namespace qvcore
