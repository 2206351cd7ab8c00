/*
 * Fetches the announced update, brings its installer to disk and judges it. A check ends in
 * onCheckFinished, which turns the answer or the failure into an item for updateInfoReady. A
 * download is registered under its digest; onDownloadFinished serves both its transfers, first the
 * installer, then the signature, and then compares the digest and checks the signature. A running
 * download leaves through endDownload, which posts the notices and drops the registration.
 * Handlers recognise a request by its address, so it must stay in its slot until its completion is
 * handled.
 */
#include "framework/services/net/AppUpdate.h"

#include "framework/core/FileStream.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Files.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/net/InstallerSignature.h"

#include <stdexcept>
#include <vector>

namespace vorn {

namespace {

// The text is copied into the delegate, but progress is not kept alive by it: whoever wants the
// message must hold the shared pointer until the delegate has run.
void postMessage(const std::shared_ptr<AppUpdateProgressShared>& progress, const String& text) {
    postDelegate([proxy = SignalProxy<String>(progress->message), text] { proxy(text); });
}

void postItem(const Signal<AppUpdateItem>& signal, const AppUpdateItem& item) {
    postDelegate([proxy = SignalProxy<AppUpdateItem>(signal), item] { proxy(item); });
}

std::string lowerNarrow(const String& text) {
    std::string out = toUtf8(text);
    // Only ASCII letters change, which is enough for hexadecimal digits: "AB12" becomes "ab12",
    // the form fileSha256Hex produces.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

winhttp::RequestOptions withAcceptTypes(winhttp::RequestOptions options, std::vector<String> types) {
    options.acceptTypes = std::move(types);
    return options;
}

}  // namespace

// ---- FileDownloadRequest ----------------------------------------------------

namespace winhttp {

FileDownloadRequest::FileDownloadRequest(const String& path)
    : m_path(path), m_stream(std::make_unique<TFileStream>(toStdWString(path), StreamOpenMode::Create)) {
    setSink(m_stream.get());
}

FileDownloadRequest::~FileDownloadRequest() {
    // The transfer must stop writing before the file goes.
    close();
}

// Runs on the transfer thread. The file is closed before the base posts finished, because the
// receiver hashes it from disk and needs the last bytes there. An earlier error, such as an HTTP
// status, is kept over a failed flush.
void FileDownloadRequest::complete(const Error& error) {
    Error outcome = error;
    try {
        m_stream->flush();
        m_stream->close();
    } catch (const std::exception&) {
        if (!outcome.isSet()) outcome = Error{kErrorSinkFailed, 0};
    }
    Request::complete(outcome);
}

}  // namespace winhttp

// ---- Records ------------------------------------------------------------------

AppUpdateStatus AppUpdateProgressShared::currentStatus() const {
    AppUpdateStatus current = status;
    if (request) {
        const winhttp::RequestProgress p = request->progress();
        current.transferred = p.received;
        current.total = p.contentLength;
        // Replaces the low byte and keeps the high one: state 0x0300 with a completed request
        // gives 0x0301.
        current.state = static_cast<uint16_t>((current.state & 0xFF00) | (p.completed ? 1 : 0));
    }
    return current;
}

AppUpdateAlreadyInProgressException::AppUpdateAlreadyInProgressException(const AppUpdateItem& item)
    : Exception(String(tr("An update for version %0 is already in progress.")).arg(item.version)), m_item(item) {}

String requestErrorText(const winhttp::Error& error) {
    if (error.code == winhttp::kErrorHttpStatus)
        return String(tr("Request error: HTTP Status %0")).arg(error.detail);
    return String(tr("Request error: %0")).arg(winErrorText(error.code));
}

// Reads blocks of 65536 bytes, so a large installer need not fit in memory. A read error gives an
// empty string rather than the digest of the part read, so a broken read cannot pass for a real
// digest.
std::string fileSha256Hex(const String& path) {
    TFileStream stream;
    if (!stream.tryOpen(toStdWString(path), StreamOpenMode::Read)) return std::string();
    Sha256Context context;
    sha256Init(context);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const int32_t n = stream.rawRead(buffer.data(), static_cast<uint32_t>(buffer.size()));
        if (n < 0) return std::string();
        if (n == 0) break;
        sha256Update(context, buffer.data(), static_cast<std::size_t>(n));
    }
    uint8_t digest[kSha256Size];
    sha256Final(context, digest);
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : digest) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    return text;
}

// ---- The checker --------------------------------------------------------------

AppUpdateCheckerPrivate::AppUpdateCheckerPrivate() = default;

// The GUI may still hold a progress object, and with it a request that would run on after the
// checker; closing the requests here ends those transfers now.
AppUpdateCheckerPrivate::~AppUpdateCheckerPrivate() {
    if (request) request->close();
    for (auto& [key, progress] : downloads) {
        if (progress->request) progress->request->close();
        if (progress->m_signatureRequest) progress->m_signatureRequest->close();
    }
}

void AppUpdateCheckerPrivate::check(const String& url, bool interactiveCheck) {
    if (request) return;
    checkUrl = url;
    interactive = interactiveCheck;
    request = std::make_unique<winhttp::MemoryDownloadRequest>();
    request->finished.connect(this, &AppUpdateCheckerPrivate::onCheckFinished);
    const winhttp::RequestOptions options =
        withAcceptTypes(requestOptions, {String(L"application/xml"), String(L"text/*")});
    winhttp::Request* running = request.get();
    winhttp::Error error = request->get(url, options);
    if (!error.isSet()) error = request->start();
    // start reports this failure through its return value, so it is handed on directly;
    // updateInfoReady is then emitted before check returns.
    if (error.isSet()) onCheckFinished(error, running);
}

void AppUpdateCheckerPrivate::onCheckFinished(winhttp::Error error, winhttp::Request* finishedRequest) {
    if (!request || finishedRequest != request.get()) return;  // a stale completion
    AppUpdateItem item;
    item.url = checkUrl;
    if (error.isSet()) {
        item.error = requestErrorText(error);
    } else {
        try {
            readUpdateDescription(request->text(), item);
        } catch (const Exception& e) {
            item.error = e.message();
        } catch (const std::exception& e) {
            item.error = fromAnsi(std::string(e.what()));
        } catch (...) {  // callback boundary: the item carries the error
            item.error = tr("Unexpected exception type");
        }
    }
    // The request is dropped before the signal goes out, so a slot may call check again at once.
    // finishedRequest must not be used after this.
    request->close();
    request.reset();
    updateInfoReady(AppUpdateInfo{{item}, interactive});
}

std::shared_ptr<AppUpdateProgressShared> AppUpdateCheckerPrivate::downloadAndCheckUpdate(const AppUpdateItem& item) {
    if (downloads.count(item.sha256)) throw AppUpdateAlreadyInProgressException(item);
    if (item.file_path.isEmpty()) throw std::logic_error("downloadAndCheckUpdate: must set file_path");
    if (item.sha256.length() < 32) throw Exception(String(L"Update did not have sha256 field set"));

    const String key = item.sha256;
    auto progress = std::make_shared<AppUpdateProgressShared>();
    // Registered before any work, so a second call with this digest is refused. A failure inside
    // the try block removes the entry again.
    downloads[key] = progress;
    progress->item = item;
    progress->item.error.clear();

    try {
        // Spares the transfer when the complete file is already there. sha256 has at least 32
        // characters here, so the empty result of an unreadable file cannot match.
        if (fileExists(item.file_path) && fileSha256Hex(item.file_path) == lowerNarrow(item.sha256)) {
            const uint64_t size = fileSize(item.file_path);
            progress->status = AppUpdateStatus{size, size, 1, 1};
            if (verifyInstallerSignature(item.file_path, progress->item.error)) {
                postMessage(progress, tr("File already downloaded."));
                // Only this download's own signal is posted here, not downloadFinished. Posting
                // lets the caller connect to the returned progress first.
                postItem(progress->finished, progress->item);
                return progress;  // stays registered: the same update is complete
            }
            progress->status = AppUpdateStatus{};
        }

        progress->request = std::make_unique<winhttp::FileDownloadRequest>(item.file_path);
        progress->request->finished.connect(this, &AppUpdateCheckerPrivate::onDownloadFinished);
        winhttp::Error error = progress->request->get(item.installer, withAcceptTypes(requestOptions, {String(L"*")}));
        if (!error.isSet()) error = progress->request->start();
        if (error.isSet()) throw WinApiException(String(L"Failed to open HTTP request to download update."), error.code);
        postMessage(progress, tr("Downloading update..."));
        return progress;
    } catch (...) {  // rethrown once the download is dropped
        // Nothing runs for this update, so it may be asked for again.
        if (progress->request) progress->request->close();
        downloads.erase(key);
        throw;
    }
}

void AppUpdateCheckerPrivate::onDownloadFinished(winhttp::Error error, winhttp::Request* finishedRequest) {
    for (auto it = downloads.begin(); it != downloads.end(); ++it) {
        // key and progress are copies because endDownload erases the map entry while both are
        // still in use. The iterator is invalid after that, hence the returns.
        const String key = it->first;
        std::shared_ptr<AppUpdateProgressShared> progress = it->second;
        if (progress->request && finishedRequest == progress->request.get()) {
            const winhttp::RequestProgress p = progress->request->progress();
            progress->status.transferred = p.received;
            // Without a Content-Length the total takes the received count, so 5000 bytes show as
            // 5000 of 5000. Both are stored before the request that holds them goes.
            progress->status.total = p.contentLength ? p.contentLength : p.received;
            progress->request->close();
            progress->request.reset();
            if (error.isSet())
                failDownload(key, progress, requestErrorText(error));
            else
                startSignatureDownload(progress);
            return;
        }
        if (progress->m_signatureRequest && finishedRequest == progress->m_signatureRequest.get()) {
            progress->m_signatureRequest->close();
            progress->m_signatureRequest.reset();
            const String signature = installerSignaturePath(progress->item.file_path);
            // Only an HTTP status counts as having no signature: a 404 arrives as code 12153 and
            // goes on to the checks, while a timeout or a failed file write ends the download.
            if (error.isSet() && error.code != winhttp::kErrorHttpStatus) {
                failDownload(key, progress, requestErrorText(error));
                return;
            }
            // The service has no signature for this installer.
            if (error.isSet()) deleteFile(signature);

            AppUpdateItem& item = progress->item;
            bool verified = false;
            if (fileSha256Hex(item.file_path) != lowerNarrow(item.sha256))
                item.error = tr("The downloaded installer does not match its announced SHA-256 digest.");
            else
                verified = verifyInstallerSignature(item.file_path, item.error);
            endDownload(key, progress, verified,
                        verified ? tr("Download completed") : tr("Installer could not be verified"));
            return;
        }
    }
}

void AppUpdateCheckerPrivate::startSignatureDownload(const std::shared_ptr<AppUpdateProgressShared>& progress) {
    const String key = progress->item.sha256;
    try {
        // Held locally until it runs, so a failed start leaves m_signatureRequest empty. The
        // completion is posted to this thread and cannot be handled before the slot is filled.
        auto signature =
            std::make_unique<winhttp::FileDownloadRequest>(installerSignaturePath(progress->item.file_path));
        signature->finished.connect(this, &AppUpdateCheckerPrivate::onDownloadFinished);
        winhttp::Error error = signature->get(installerSignatureUrl(progress->item.installer),
                                              withAcceptTypes(requestOptions, {String(L"*")}));
        if (!error.isSet()) error = signature->start();
        if (error.isSet()) {
            signature->close();
            failDownload(key, progress, requestErrorText(error));
            return;
        }
        progress->m_signatureRequest = std::move(signature);
    } catch (const Exception& e) {
        failDownload(key, progress, e.message());
    }
}

// The status is final before anything is posted, so a listener that calls currentStatus sees the
// outcome. Erasing comes last and lets the same digest be requested again; from then on only other
// holders keep progress alive.
void AppUpdateCheckerPrivate::endDownload(const String& key, const std::shared_ptr<AppUpdateProgressShared>& progress,
                                          bool verified, const String& statusText) {
    progress->status.state = 1;
    progress->status.flag = verified ? 1 : 0;
    postMessage(progress, statusText);
    postItem(downloadFinished, progress->item);
    postItem(progress->finished, progress->item);
    downloads.erase(key);
}

// Serves failed transfers of either stage; a digest or signature mismatch goes to endDownload
// directly. The error is stored first because the posted notices copy the item.
void AppUpdateCheckerPrivate::failDownload(const String& key, const std::shared_ptr<AppUpdateProgressShared>& progress,
                                           const String& errorText) {
    // An interrupted download is no installer: nothing of it stays to be
    // mistaken for one.
    deleteFile(progress->item.file_path);
    deleteFile(installerSignaturePath(progress->item.file_path));
    progress->item.error = errorText;
    endDownload(key, progress, false, String(tr("Download failed: %0")).arg(errorText));
}

}  // namespace vorn
