#pragma once
// The File commands that write an enciphered copy of a calibration file and
// read one back into a plain file. Their key comes from the environment
// variable "QVV4_CAL_ENCRYPT_KEY" each time a command runs; without it the
// commands do nothing and the File menu leaves them out.
//
// The cipher (Blowfish over zero-padded 8-byte blocks, the key used as it
// stands) is weak protection by design: it is kept because files written by
// earlier versions must still open, not to keep anything secret.
//
// GUI thread only.

#include "framework/core/String.h"

#include <functional>
#include <string>

class wxWindow;

namespace cal_encryption {

// The key's bytes: the variable's text in the ANSI code page; empty when the
// variable is absent or empty.
std::string encryptionKey();
// Whether the commands are offered at all.
bool commandsAvailable();

// The fixed access key, a setting of the build (CALVIX_CAL_ACCESS_KEY);
// empty when the build sets none, and then no key is taken for it.
const std::string& fixedAccessKey();

// The proposed name of the enciphered copy of path: the path with "sec"
// appended, or, when the key is the access key byte for byte, the file's
// name without folder and last extension followed by ".zcalsec".
vorn::String proposedEncryptedName(const vorn::String& path, const std::string& key, const std::string& accessKey);
// The proposed plain name of an enciphered file (cases compared exactly):
// stem + ".ZolTune" for ".ZolTunesec", stem + the extension without its
// last three letters for any other extension ending in "sec", otherwise
// stem + ".decrypted" + the extension.
vorn::String proposedDecryptedName(const vorn::String& path);

// How the commands ask for the source calibration; by default the
// calibration browser. Returns the chosen path or the empty text.
using CalibrationBrowser = std::function<vorn::String(wxWindow* parent, const vorn::String& title)>;
// Installs browser (empty restores the default) and returns the previous one.
CalibrationBrowser setCalibrationBrowser(CalibrationBrowser browser);

// "actions/encryptCalibration" and "actions/decryptCalibration", with parent
// as the dialogs' parent.
void encryptCalibrationCommand(wxWindow* parent);
void decryptCalibrationCommand(wxWindow* parent);

}  // namespace cal_encryption
