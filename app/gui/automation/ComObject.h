#pragma once
// What every automation object of the server shares. ComObject counts its
// references atomically (a new object holds one, its creator's) and deletes
// itself with the last Release. ComDispatchObject adds IDispatch served
// entirely from the type library: the type information of its interface,
// names found without regard to case, and Invoke running the member of the
// object's dispatch table after checking its kind and argument count. A
// member's failure reaches a late-bound caller as DISP_E_EXCEPTION whose
// description is the object's last error text.

#include "app/gui/automation/Dispatch.h"
#include "app/gui/automation/TypeLibrary.h"
#include "framework/core/String.h"
#include "framework/services/com/ComInterfaces.h"

#include <atomic>
#include <cstdint>

namespace vorn::automation {

// The policy of the atomic reference count; it holds nothing.
struct ComMultiThreaded {};

template <class I, class Threading = ComMultiThreaded>
class ComObject : public I {
public:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    virtual ~ComObject() = default;

    uint32_t AddRef() override { return uint32_t(m_count.fetch_add(1, std::memory_order_relaxed) + 1); }
    uint32_t Release() override {
        const int32_t before = m_count.fetch_sub(1, std::memory_order_acq_rel);
        if (before == 1) {
            onFinalRelease();
            delete this;
        }
        return uint32_t(before - 1);
    }
    int32_t referenceCount() const { return m_count.load(std::memory_order_relaxed); }

protected:
    // Runs just before the object deletes itself.
    virtual void onFinalRelease() {}

private:
    std::atomic<int32_t> m_count{1};
};

template <class I, class Self>
class ComDispatchObject : public ComObject<I> {
public:
    ComDispatchObject() : m_typeInfo(interfaceTypeInfo(I::iid())) {}

    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (!count) return hresult::E_NOTIMPL;
        *count = 1;
        return hresult::S_OK;
    }
    HRESULT GetTypeInfo(uint32_t index, uint32_t, const com::TypeInfo** info) override {
        if (!info) return hresult::E_INVALIDARG;
        *info = nullptr;
        if (index != 0) return hresult::DISP_E_BADINDEX;
        if (!m_typeInfo) return hresult::TYPE_E_LIBNOTREGISTERED;
        *info = m_typeInfo;
        return hresult::S_OK;
    }
    HRESULT GetIDsOfNames(const com::Guid&, const std::u16string* names, uint32_t count, uint32_t,
                          com::DispId* ids) override {
        if (!m_typeInfo) return hresult::TYPE_E_LIBNOTREGISTERED;
        return m_typeInfo->idsOfNames(names, count, ids);
    }
    HRESULT Invoke(com::DispId member, const com::Guid&, uint32_t, com::DispatchKind kind,
                   std::vector<com::AutomationValue>& arguments, com::AutomationValue* result,
                   com::ExcepInfo* exception, uint32_t* argumentError) override {
        if (!m_typeInfo) return hresult::TYPE_E_LIBNOTREGISTERED;
        const HRESULT hr = dispInvoke(static_cast<Self&>(*this), *m_typeInfo, Self::dispatchTable(), member, kind,
                                      arguments, result, exception, argumentError);
        if (hr == hresult::DISP_E_EXCEPTION && exception && exception->description.empty()) {
            const String text = lastErrorText();
            if (!text.empty()) exception->description = toUtf16(text);
        }
        return hr;
    }

    HRESULT QueryInterface(const com::Guid& iid, void** object) override {
        if (!object) return hresult::E_POINTER;
        if (iid == com::IID_IUnknown || iid == com::IID_IDispatch || iid == I::iid()) {
            this->AddRef();
            *object = static_cast<I*>(this);
            return hresult::S_OK;
        }
        *object = nullptr;
        return hresult::E_NOINTERFACE;
    }

    // The text that describes the object's last failure.
    virtual String lastErrorText() const { return String(); }

private:
    const com::TypeInfo* m_typeInfo;
};

}  // namespace vorn::automation
