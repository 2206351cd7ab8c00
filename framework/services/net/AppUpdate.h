#pragma once
// The application's update check: asks the update service for its
// description of the newest version, downloads the announced installer with
// its detached signature, and checks the installer's SHA-256 digest and
// signature before anyone may offer it for running. This code never runs
// the installer. Everything runs on the GUI thread; status texts and
// completion notices reach the GUI through message delegates.

#include "framework/core/Exception.h"
#include "framework/core/Signal.h"
#include "framework/services/net/HttpClient.h"
#include "framework/services/net/UpdateDescription.h"

#include <cstdint>
#include <map>
#include <memory>

namespace vorn {

class TFileStream;

namespace winhttp {

// A request whose body goes to a file, created (or emptied) when the
// request is made.
class FileDownloadRequest : public Request {
public:
    // Throws WinApiException "Failed to open file '%0'" when the file cannot
    // be created.
    explicit FileDownloadRequest(const String& path);
    ~FileDownloadRequest() override;

    const String& path() const { return m_path; }

protected:
    // Flushes and closes the file first; a file that cannot be completed
    // turns success into kErrorSinkFailed.
    void complete(const Error& error) override;

private:
    String m_path;
    std::unique_ptr<TFileStream> m_stream;
};

}  // namespace winhttp

struct AppUpdateStatus {
    uint64_t transferred = 0;
    uint64_t total = 0;
    uint16_t state = 0;  // low byte: the download has ended
    uint8_t flag = 0;    // the installer was verified
};

// One download, shared by the checker and the GUI.
class AppUpdateProgressShared {
public:
    // On the GUI thread, once the download ended (or was found complete).
    Signal<AppUpdateItem> finished;
    // On the GUI thread, with each status text.
    Signal<String> message;

    std::unique_ptr<winhttp::FileDownloadRequest> request;  // the installer's, while it runs
    AppUpdateItem item;
    AppUpdateStatus status;

    // The status; while the installer's request runs, its byte counts and
    // its end flag.
    AppUpdateStatus currentStatus() const;

private:
    friend class AppUpdateCheckerPrivate;
    std::unique_ptr<winhttp::FileDownloadRequest> m_signatureRequest;
};

class AppUpdateAlreadyInProgressException : public Exception {
public:
    explicit AppUpdateAlreadyInProgressException(const AppUpdateItem& item);
    const AppUpdateItem& item() const { return m_item; }

private:
    AppUpdateItem m_item;
};

class AppUpdateCheckerPrivate : public GuardedObject, public std::enable_shared_from_this<AppUpdateCheckerPrivate> {
public:
    AppUpdateCheckerPrivate();
    ~AppUpdateCheckerPrivate() override;

    // Asks url for the update description; ignored while a check runs.
    void check(const String& url, bool interactive);
    // Starts downloading the item's installer to its file_path, or reports a
    // complete and verified file found there. Throws
    // AppUpdateAlreadyInProgressException while the same update (by sha256)
    // is registered, std::logic_error when file_path is empty, Exception when
    // sha256 is missing, WinApiException when the download cannot start.
    std::shared_ptr<AppUpdateProgressShared> downloadAndCheckUpdate(const AppUpdateItem& item);

    Signal<AppUpdateInfo> updateInfoReady;
    Signal<AppUpdateItem> downloadFinished;

    std::unique_ptr<winhttp::MemoryDownloadRequest> request;  // the running check
    std::map<String, std::shared_ptr<AppUpdateProgressShared>> downloads;  // by sha256
    bool interactive = false;
    String checkUrl;
    // What every request of the checker starts from (time limits, trust anchors).
    winhttp::RequestOptions requestOptions;

private:
    void onCheckFinished(winhttp::Error error, winhttp::Request* finishedRequest);
    void onDownloadFinished(winhttp::Error error, winhttp::Request* finishedRequest);
    void startSignatureDownload(const std::shared_ptr<AppUpdateProgressShared>& progress);
    void endDownload(const String& key, const std::shared_ptr<AppUpdateProgressShared>& progress, bool verified,
                     const String& statusText);
    void failDownload(const String& key, const std::shared_ptr<AppUpdateProgressShared>& progress,
                      const String& errorText);
};

// The check's texts for a failed request: "Request error: HTTP Status %0"
// or "Request error: %0" with the system's text for the code.
String requestErrorText(const winhttp::Error& error);

// The SHA-256 digest of a file as 64 lower-case hexadecimal digits; empty
// when the file cannot be read.
std::string fileSha256Hex(const String& path);

}  // namespace vorn
