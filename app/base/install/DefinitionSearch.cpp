/*
 * Searches folders for matching definition files on a worker thread and prepares the found files
 * for display. start stores the request and launches run, which calls search and reports its
 * outcome through posted signals. The request, the matches and the progress are shared with the
 * callers under m_mutex, while the atomic m_stopped ends the work early. VynSearchResult reads one
 * file's details, and the traits and model show and sort those rows.
 */
#include "app/base/install/DefinitionSearch.h"

#include "ecu/definition/FileHash.h"
#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Model.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/system/DateTime.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace qvcore {

namespace fs = std::filesystem;

namespace {

// Seconds from 1601-01-01 to 1970-01-01, the start of the system clock.
constexpr int64_t kUnixEpochIn100ns = 116444736000000000LL;

template <class... A>
void post(const vorn::Signal<A...>& signal, A... arguments) {
    // The lambda captures a proxy instead of the signal, as the delegate may run after the search
    // object is gone.
    vorn::postDelegate([proxy = vorn::SignalProxy<A...>(signal)](A... values) { proxy(values...); }, arguments...);
}

}  // namespace

uint64_t fileTimeOf(const vorn::String& path) {
    std::error_code error;
    const auto time = fs::last_write_time(vorn::toFsPath(path), error);
    if (error) return 0;
    // The epoch of file_clock is left to the implementation, so the time goes through the system
    // clock first.
    const auto system = std::chrono::file_clock::to_sys(time);
    // One second after the start of 1970 is 1,000,000,000 ns, or 10,000,000 units; with the offset
    // added that gives 116444736010000000.
    const int64_t units = std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch()).count() / 100;
    // A time before 1601 would be negative and wrap to a huge unsigned value, so it becomes 0, the
    // same as an unreadable time.
    return units + kUnixEpochIn100ns > 0 ? static_cast<uint64_t>(units + kUnixEpochIn100ns) : 0;
}

std::string definitionDigest(const vorncom::EcuInstallation& record) {
    // A stored digest avoids reading the whole file and is returned exactly as the identity spells
    // it.
    if (const auto sha1 = record.identity.text("FileSha1"); sha1 && !sha1->empty()) return *sha1;
    std::string hex = vorncom::fileSha1Hex(record.originalPath);
    for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

VynSearchResult::VynSearchResult(const vorn::String& path) {
    // Set before anything can throw, so that even an unreadable file keeps its path in the list.
    installed.fileName = path;
    installed.originalPath = path;
    try {
        installed.identity = vorncom::readIdentityFromFile(path);
        modified = fileTimeOf(path);
        installed.fileTime = modified;
        dateText = modified ? vorn::fileTimeText(modified) : vorn::String();
        // Must come last: definitionDigest uses both the identity and the original path filled in
        // above.
        digest = definitionDigest(installed);
    } catch (const std::exception&) {
        // What was read so far stays; the row shows the rest empty.
    }
}

// The columns are addressed by position, so they must be added in the order of the enum: name,
// date, path.
VynSearchResultTraits::VynSearchResultTraits() {
    auto& name = addColumn(vorn::tr("Name"));
    name.displayTextFunction = [](const VynSearchResult& r) { return r.installed.identity.displayNameOrUnknown(); };
    auto& date = addColumn(vorn::tr("Date modified"));
    date.displayTextFunction = [](const VynSearchResult& r) { return r.dateText; };
    // Gives sorting the raw time, since the order of the displayed date texts need not be the
    // order in time.
    date.roleData[vorn::SortRole] = [](const VynSearchResult& r) { return vorn::Variant(static_cast<int64_t>(r.modified)); };
    auto& path = addColumn(vorn::tr("Path"));
    path.displayTextFunction = [](const VynSearchResult& r) { return r.installed.originalPath; };
    // The found files are only chosen, never edited in place.
    for (auto& column : columns)
        column.flagsFunction = [](const VynSearchResult&) { return uint32_t(vorn::ItemSelectable | vorn::ItemEnabled); };
}

vorn::String VynSearchResultTraits::getDisplayText(const VynSearchResult& result, int column) const {
    if (column < 0 || column >= static_cast<int>(columns.size())) return vorn::String();
    return columns[static_cast<std::size_t>(column)].displayTextFunction(result);
}

void VynSearchResultsModel::append(const VynSearchResult& result) { insert(count(), result); }

// The date column compares the stored times directly; the other columns use the base class. For a
// mode that is neither ascending nor descending, the date column leaves order as it was.
void VynSearchResultsModel::sort(const vorn::Model* view, std::vector<int>& order, int column,
                                 vorn::ModelSortMode mode) const {
    if (column != VynSearchResultTraits::columnDate) {
        DequeModel::sort(view, order, column, mode);
        return;
    }
    if (mode != vorn::SortAscending && mode != vorn::SortDescending) return;
    auto timeOf = [&](int viewRow) {
        // order holds rows of the view, which may be arranged differently from the model, so each
        // is mapped before items is read. A row without a counterpart counts as time 0 and sorts
        // as the oldest.
        const vorn::ModelIndex mapped = view->mapToModel(view->index(viewRow, column, vorn::rootIndex()), this);
        return mapped.row() < 0 || mapped.row() >= count() ? uint64_t{0} : items[mapped.row()].modified;
    };
    // Files with equal times keep their relative order in both directions, because descending has
    // its own comparison instead of reversing the ascending result.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return mode == vorn::SortAscending ? timeOf(a) < timeOf(b) : timeOf(a) > timeOf(b);
    });
}

// The worker uses this class's members and virtual methods, so it has to end before they are
// destroyed. A subclass that overrides fits must stop the search in its own destructor, as its
// part is already gone here.
InstallEcuSearch::~InstallEcuSearch() { stopAndJoin(); }

void InstallEcuSearch::start(const std::vector<vorn::String>& folders, const vorncom::EcuIdentity& identity,
                             bool recursive) {
    stopAndJoin();
    {
        std::lock_guard lock(m_mutex);
        m_folders = folders;
        m_identity = identity;
        m_recursive = recursive;
    }
    // Cleared only after the old worker has been joined, which could otherwise miss its stop, and
    // before the new one starts, which would otherwise quit at once.
    m_stopped = false;
    vorn::Thread::start();
}

void InstallEcuSearch::start(const vorn::String& folder, const vorncom::EcuIdentity& identity, bool recursive) {
    start(std::vector<vorn::String>{folder}, identity, recursive);
}

double InstallEcuSearch::progress() const {
    std::lock_guard lock(m_mutex);
    return m_progress;
}

vorn::String InstallEcuSearch::currentFile() const {
    std::lock_guard lock(m_mutex);
    return m_currentFile;
}

std::vector<vorn::String> InstallEcuSearch::matches() const {
    std::lock_guard lock(m_mutex);
    return m_matches;
}

void InstallEcuSearch::setBusy() {
    std::lock_guard lock(m_mutex);
    m_progress = -1;
}

// finished is posted last in each outcome handled here: true for a completed search, even with no
// match, and false after a stop or a caught exception.
void InstallEcuSearch::run() {
    setBusy();
    bool result = false;
    try {
        result = search();
    } catch (const vorn::Exception& e) {
        post(error, e.message());
    } catch (const std::exception& e) {
        post(error, vorn::fromUtf8(std::vector<char>(e.what(), e.what() + std::strlen(e.what()))));
    }
    post(finished, result);
}

bool InstallEcuSearch::fits(const vorn::String& path, const vorncom::EcuIdentity& identity) {
    try {
        return vorncom::fileMatchesIdentity(path, identity);
    } catch (const std::exception&) {
        // Without this, one damaged file would throw into run and end the whole search.
        return false;
    }
}

bool InstallEcuSearch::search() {
    std::vector<vorn::String> folders;
    vorncom::EcuIdentity identity;
    bool recursive = false;
    {
        // Copies the request, so that the long scan runs without the lock and callers can read
        // progress meanwhile.
        std::lock_guard lock(m_mutex);
        folders = m_folders;
        identity = m_identity;
        recursive = m_recursive;
        m_matches.clear();
    }
    unsigned folderCounter = 0;
    unsigned matchCount = 0;
    vorn::StringList gathered;
    vorn::ScanOptions options;
    options.recursive = recursive;
    options.cancel = &m_stopped;
    // setBusy locks m_mutex, which is not recursive, so scanFolder must never be called with the
    // mutex held.
    options.progress = [this] { setBusy(); };
    options.error = [this](const vorn::String& message) { post(error, message); };
    const vorn::String pattern(identity.isA2l() ? "*.a2l" : "*.vyn");

    for (const vorn::String& folder : folders) {
        {
            // Tested between folders only: the folder that gave the first match is still checked
            // to its end, and the search then finishes as complete.
            std::lock_guard lock(m_mutex);
            if (!m_matches.empty()) break;
        }
        post(status, vorn::String(vorn::tr("Gathering Files in search folder %1...").arg(folderCounter)));
        // Lets the page show each folder's line.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ++folderCounter;
        vorn::scanFolder(gathered, folder, pattern, options);
        // A cancelled scan may leave a partial list, so the flag is tested before the list is
        // used.
        if (m_stopped) return false;
        vorn::scanFolder(gathered, folder, vorn::String("*.ecudef"), options);
        if (m_stopped) return false;

        post(status, vorn::String(vorn::tr("Searching for %1").arg(identity.displayNameOrUnknown())));
        const std::size_t total = gathered.size();
        std::size_t n = 0;
        for (const vorn::String& path : gathered) {
            ++n;
            if (m_stopped) return false;
            bool known = false;
            {
                std::lock_guard lock(m_mutex);
                known = std::find(m_matches.begin(), m_matches.end(), path) != m_matches.end();
            }
            // A file gathered twice (nested folders) is reported once.
            if (!known && fits(path, identity)) {
                ++matchCount;
                {
                    // Stored before the signal is posted, so that a receiver of matchFound already
                    // finds the path in matches().
                    std::lock_guard lock(m_mutex);
                    m_matches.push_back(path);
                }
                post(matchFound, path);
            }
            std::lock_guard lock(m_mutex);
            // With 8 gathered files, the second one checked gives 0.25. The next folder's scan
            // sets the value back to -1.
            m_progress = static_cast<double>(n) / static_cast<double>(total);
            m_currentFile = path;
        }
    }
    post(status, vorn::String(vorn::tr("Complete.  Found %1 matches.").arg(matchCount)));
    return true;
}

}  // namespace qvcore
