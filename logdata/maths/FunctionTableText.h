#pragma once
// Raw-to-real function tables as text, to exchange them with spreadsheets
// through the clipboard: a "Raw<TAB>Real" header, then one line of two
// numbers per entry. The table editors copy and paste in this form.

#include "ecu/definition/FunctionTable.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

namespace yev {

// The header line, then every entry's raw and real value as doubles in
// the general number format.
vorn::String functionTableText(const vorncom::FunctionTable& table);

// Lines split at CR and LF; up to four leading lines that do not begin with
// a digit are skipped as headers. Every further line holds a raw integer
// and a real value separated by commas, tabs or blanks. Any line that does
// not read, or a fifth header line, gives an empty table. With realKeys
// the first value is a real number too (sensor points such as 0.5 V) and a
// line may begin with a sign or a point.
vorn::RCPtr<vorncom::FunctionTable> parseFunctionTable(const vorn::String& text, bool realKeys = false);

}  // namespace yev
