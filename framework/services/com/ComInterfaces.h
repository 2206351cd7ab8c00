#pragma once
// The stand-ins of COM's object interfaces: GUIDs, IUnknown, IDispatch and
// IClassFactory as plain abstract classes. Reference counts are the
// objects' own; there is no apartment and no marshalling: the automation
// server carries calls to these objects over its local socket.
//
// Arguments of Invoke come in their natural order (COM passes them
// reversed); a left-out optional argument is VT_ERROR with
// DISP_E_PARAMNOTFOUND.

#include "framework/services/com/AutomationValue.h"
#include "framework/services/com/ComError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn {

namespace hresult {
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = static_cast<HRESULT>(0x8002000F);
inline constexpr HRESULT TYPE_E_LIBNOTREGISTERED = static_cast<HRESULT>(0x8002801D);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
inline constexpr bool succeeded(HRESULT hr) { return hr >= 0; }
inline constexpr bool failed(HRESULT hr) { return hr < 0; }
}  // namespace hresult

namespace com {

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    // "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", with or without braces; nullopt
    // for anything else.
    static std::optional<Guid> fromString(std::string_view text);
    // The same for texts known to be well formed (the program's own tables).
    static Guid parse(std::string_view text);
    // In braces, lower-case hexadecimal (UuidToStringW's form in braces).
    std::string toString() const;

    friend bool operator==(const Guid&, const Guid&) = default;
};

inline constexpr Guid IID_NULL{};
inline constexpr Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

using DispId = int32_t;
inline constexpr DispId DISPID_UNKNOWN = -1;

// The DISPATCH_ flags of Invoke.
enum class DispatchKind : uint16_t { Method = 1, PropertyGet = 2, PropertyPut = 4 };

// What a failed late-bound call says beyond DISP_E_EXCEPTION.
struct ExcepInfo {
    HRESULT scode = 0;
    std::u16string description;
};

struct TypeInfo;

class IUnknown {
public:
    virtual HRESULT QueryInterface(const Guid& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

class IDispatch : public IUnknown {
public:
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, uint32_t lcid, const TypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(const Guid& iid, const std::u16string* names, uint32_t count, uint32_t lcid,
                                  DispId* ids) = 0;
    virtual HRESULT Invoke(DispId member, const Guid& iid, uint32_t lcid, DispatchKind kind,
                           std::vector<AutomationValue>& arguments, AutomationValue* result, ExcepInfo* exception,
                           uint32_t* argumentError) = 0;

protected:
    ~IDispatch() = default;
};

class IClassFactory : public IUnknown {
public:
    virtual HRESULT CreateInstance(IUnknown* outer, const Guid& iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

// An owning interface pointer: one reference, released when it goes.
template <class I>
class ComPtr {
public:
    ComPtr() = default;
    // Adds a reference.
    explicit ComPtr(I* object) : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_object) {}
    ComPtr(ComPtr&& other) noexcept : m_object(other.m_object) { other.m_object = nullptr; }
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over the caller's reference.
    static ComPtr adopt(I* object) {
        ComPtr p;
        p.m_object = object;
        return p;
    }
    void reset() {
        if (I* object = m_object) {
            m_object = nullptr;
            object->Release();
        }
    }
    // Hands the reference to the caller.
    I* detach() {
        I* object = m_object;
        m_object = nullptr;
        return object;
    }
    I* get() const { return m_object; }
    I* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    I* m_object = nullptr;
};

}  // namespace com
}  // namespace vorn
