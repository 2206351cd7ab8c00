#pragma once
// Text with its diacritics taken off, as canonical decomposition with the
// combining marks dropped gives it: "Druckmessumformer Ä" becomes
// "Druckmessumformer A". Covers the Latin letters with diacritics (Latin-1
// Supplement, Latin Extended-A and -B, Latin Extended Additional) and drops
// combining marks wherever they stand; every other character is kept.

#include "framework/core/String.h"

namespace vorn {

String foldDiacritics(const String& text);

}  // namespace vorn
