#pragma once
// The program's own name and version in the notes of a downloaded log; here
// with the windows, which know the application, so that the notes document
// builds and reads without it.

namespace qvcore {

class LogNotesDocument;

// "notes/main/application": the program's name and "%1.%2.%3 build %4".
void setApplication(LogNotesDocument& notes);

}  // namespace qvcore
