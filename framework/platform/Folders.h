#pragma once
// The user's and the system's standard folders, the freedesktop (XDG) way.
// Nothing here creates a folder; callers decide. Environment variables are
// read at each call, so tests can point HOME and XDG_* at a temporary tree.

#include <string>

namespace vorn::platform {

// $HOME, else the password database's home folder; empty when neither.
std::string homeFolder();
// $XDG_CONFIG_HOME when absolute, else ~/.config.
std::string configHome();
// $XDG_DATA_HOME when absolute, else ~/.local/share.
std::string dataHome();
// $XDG_CACHE_HOME when absolute, else ~/.cache.
std::string cacheHome();
// The user's documents and downloads folders: the XDG user directory
// ($XDG_DOCUMENTS_DIR / $XDG_DOWNLOAD_DIR from the environment, then from
// user-dirs.dirs in configHome), else ~/Documents and ~/Downloads.
std::string documentsFolder();
std::string downloadsFolder();
// $TMPDIR when set, else /tmp; without a trailing slash.
std::string tempFolder();
// Full path of the running executable; empty when it cannot be read.
std::string executablePath();
// The install prefix's shared-data folder, <prefix>/share, where <prefix> is
// the parent of the executable's folder; empty when the executable is unknown.
std::string installDataFolder();

}  // namespace vorn::platform
