/*
 * Gives every client the one live application object and keeps the per-user records that describe
 * this server. CreateInstance first asks a guarded pointer for a living object and makes a new one
 * only when that reads null, so the pointer has to be set before the creation reference is given
 * back. Server locks are counted apart from object references, in an atomic of their own.
 * Registration writes the server record first and the type library record second; removal takes
 * them in the same order.
 */
#include "app/gui/automation/ComApplicationFactory.h"

#include "framework/core/FsPath.h"
#include "framework/core/Variant.h"
#include "framework/platform/Folders.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>

namespace vorn::automation {

using namespace com;

ComApplicationFactory& ComApplicationFactory::instance() {
    // The static reference keeps the count above 0 for the process's life.
    static ComApplicationFactory factory;
    return factory;
}

HRESULT ComApplicationFactory::QueryInterface(const Guid& iid, void** object) {
    // Checked first because both ways out below write through the pointer.
    if (!object) return hresult::E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return hresult::S_OK;
    }
    *object = nullptr;
    return hresult::E_NOINTERFACE;
}

HRESULT ComApplicationFactory::CreateInstance(IUnknown* outer, const Guid& iid, void** object) {
    if (outer) return hresult::CLASS_E_NOAGGREGATION;
    try {
        // A later client shares the living object; QueryInterface takes the reference that client
        // will own.
        if (ComApplication* live = m_application.get()) return live->QueryInterface(iid, object);
        auto* created = new ComApplication;
        m_application = GuardedPtr<ComApplication>(created);
        const HRESULT hr = created->QueryInterface(iid, object);
        // Gives back the creation reference, leaving the client's alone to hold the object. If
        // QueryInterface failed, this was the last one and the object ends here.
        created->Release();
        return hr;
    } catch (const std::bad_alloc&) {
        return hresult::E_OUTOFMEMORY;
    } catch (...) {
        return hresult::E_UNEXPECTED;
    }
}

HRESULT ComApplicationFactory::LockServer(bool lock) {
    if (lock) {
        ++m_locks;
        return hresult::S_OK;
    }
    int32_t current = m_locks.load();
    // A failed exchange reloads current, so the zero test runs again on the fresh value. With one
    // lock and two threads unlocking, one goes from 1 to 0 and the other then reads 0 and gets
    // E_FAIL; the count never goes negative.
    do {
        if (current == 0) return hresult::E_FAIL;
    } while (!m_locks.compare_exchange_weak(current, current - 1));
    return hresult::S_OK;
}

std::string serverRecordFolder() { return platform::configHome() + "/Calvix"; }

namespace {

const char* kServerRecord = "automation-server.json";
const char* kTypeLibRecord = "automation-typelib.json";

std::string recordPath(const char* name) { return serverRecordFolder() + "/" + name; }

// Writes "automation-server.json.new" first and renames it over the old record, so a reader finds
// either the whole old record or the whole new one.
bool writeRecord(const char* name, const VariantMap& fields) {
    std::error_code ec;
    std::filesystem::create_directories(serverRecordFolder(), ec);
    if (ec) return false;
    const std::string path = recordPath(name);
    const std::string temporary = path + ".new";
    {
        // The enclosing block closes the stream before the rename.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        file << Variant(fields).toJson().utf8_string() << '\n';
        // Buffered text may meet a full disk only here; returning now keeps the old record in
        // place.
        if (!file.flush()) return false;
    }
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

// The library call returns false without an error for a missing file, so false means either
// nothing was there or the removal failed.
bool removeRecord(const char* name) {
    std::error_code ec;
    return std::filesystem::remove(recordPath(name), ec) && !ec;
}

String text(std::string_view s) { return String::FromUTF8(s.data(), s.size()); }

}  // namespace

HRESULT comRegisterServer(const std::string& executable, const std::string& socketPath, std::ostream& out,
                          std::ostream& err) {
    out << "Registering COM server..." << std::endl;
    const std::string clsid = Guid::parse(kApplicationClsid).toString();
    const std::string libid = Guid::parse(kLibId).toString();
    if (executable.empty()) return hresult::E_UNEXPECTED;
    VariantMap server;
    server[String("clsid")] = Variant(text(clsid));
    server[String("description")] = Variant(text(kLibraryName) + String(" Application object"));
    server[String("progId")] = Variant(text(kProgId));
    server[String("versionIndependentProgId")] = Variant(text(kVersionIndependentProgId));
    server[String("executable")] = Variant(fromNativePath(executable));
    server[String("socket")] = Variant(fromNativePath(socketPath));
    server[String("typeLib")] = Variant(text(libid));
    if (!writeRecord(kServerRecord, server)) {
        err << "ComRegisterServer failed!" << std::endl;
        return hresult::E_ACCESSDENIED;
    }
    out << "ComRegisterServer succeeded" << std::endl;
    VariantMap library;
    library[String("libid")] = Variant(text(libid));
    library[String("version")] = Variant(String("1.0"));
    library[String("name")] = Variant(text(kLibraryName));
    library[String("executable")] = Variant(fromNativePath(executable));
    if (!writeRecord(kTypeLibRecord, library)) {
        err << "ComRegisterTypeLib failed!" << std::endl;
        return hresult::E_ACCESSDENIED;
    }
    out << "ComRegisterTypeLib succeeded" << std::endl;
    return hresult::S_OK;
}

HRESULT comUnregisterServer(std::ostream& out, std::ostream& err) {
    out << "Unregistering COM server..." << std::endl;
    removeRecord(kServerRecord);  // a missing record is no failure
    out << "ComUnregisterServer succeeded" << std::endl;
    if (!removeRecord(kTypeLibRecord)) {
        // UnRegisterTypeLib of a library that is not registered.
        err << "ComUnRegisterTypeLib failed!" << std::endl;
        return hresult::TYPE_E_LIBNOTREGISTERED;
    }
    out << "ComUnRegisterTypeLib succeeded" << std::endl;
    return hresult::S_OK;
}

}  // namespace vorn::automation
