#pragma once
// The search for definition files that fit an ECU: a worker thread walks
// the folders in order, gathers the VYN (or, for an A2L identity, the A2L)
// files and the packed definitions, and keeps those whose identity fits.
// The folders after the first one with a match are not walked. Every signal
// reaches its receivers on the GUI thread, through posted delegates that
// hold only weak references to the signals.
//
// Also here: the record of one found file and the list model over the found
// files, whose "Date modified" column sorts by the file time.

#include "ecu/definition/files/EcuInstall.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/ListModel.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/services/threads/Thread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace qvcore {

// A file time from std::filesystem on the 1601-based 100 ns scale; 0 when
// the file's time cannot be read.
uint64_t fileTimeOf(const vorn::String& path);

// The identity's "FileSha1", else the SHA-1 of the file in lower-case hex.
std::string definitionDigest(const vorncom::EcuInstallation& record);

struct VynSearchResult {
    VynSearchResult() = default;
    // Never fails: what cannot be read stays empty.
    explicit VynSearchResult(const vorn::String& path);

    vorncom::EcuInstallation installed;
    vorn::String dateText;
    uint64_t modified = 0;
    std::string digest;
};

struct VynSearchResultTraits : vorn::FieldTraits<VynSearchResultTraits, VynSearchResult> {
    enum { columnName = 0, columnDate = 1, columnPath = 2 };
    VynSearchResultTraits();
    vorn::String getDisplayText(const VynSearchResult& result, int column) const;
};

class VynSearchResultsModel : public vorn::DequeModel<VynSearchResult, VynSearchResultTraits> {
public:
    // Appends and announces one row at the end.
    void append(const VynSearchResult& result);
    // "Date modified" by the time; the other columns by their texts.
    void sort(const vorn::Model* view, std::vector<int>& order, int column, vorn::ModelSortMode mode) const override;
};

class InstallEcuSearch : public vorn::Thread {
public:
    InstallEcuSearch() : Thread(vorn::String("EcuSearch Thread")) {}
    ~InstallEcuSearch() override;

    // Stops a running search first.
    void start(const std::vector<vorn::String>& folders, const vorncom::EcuIdentity& identity, bool recursive);
    void start(const vorn::String& folder, const vorncom::EcuIdentity& identity, bool recursive);
    // Ends the walk and the checks at the next file and waits.
    void stop() { stopAndJoin(); }

    // -1 while gathering, else the share of gathered files checked.
    double progress() const;
    vorn::String currentFile() const;
    std::vector<vorn::String> matches() const;

    vorn::Signal<bool> finished;
    vorn::Signal<vorn::String> status;
    vorn::Signal<vorn::String> error;
    vorn::Signal<vorn::String> matchFound;

protected:
    void run() override;
    void stopRequest() override { m_stopped = true; }
    // Whether the file fits the identity; a file that cannot be read does
    // not. A seam for tests that must hold the worker at a file.
    virtual bool fits(const vorn::String& path, const vorncom::EcuIdentity& identity);
    bool stopRequested() const { return m_stopped; }

private:
    using vorn::Thread::start;
    bool search();
    void setBusy();

    mutable std::mutex m_mutex;
    bool m_recursive = false;
    vorncom::EcuIdentity m_identity;
    std::vector<vorn::String> m_folders;
    std::vector<vorn::String> m_matches;
    double m_progress = 0;
    vorn::String m_currentFile;
    std::atomic<bool> m_stopped{false};
};

}  // namespace qvcore
