#include "app/gui/automation/TypeLibrary.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace vorn;
using namespace vorn::automation;
using vorn::com::DispatchKind;

TEST(TypeLibrary, EveryInterfaceHasItsIdAndMemberCountInLibraryOrder) {
    struct Row {
        const char* name;
        const char* iid;
        std::size_t members;
    };
    const Row rows[] = {
        {"ICalvixApplication", "{199b5848-77e2-4f46-a4d1-0fa381061a7f}", 51},
        {"ICalvixFileOptions", "{f6c3f980-6507-414b-907f-14106d9e873e}", 10},
        {"ICalvixScript", "{6a462c1a-fc67-4847-9bde-23b4b0799801}", 6},
        {"ICalvixScriptFunction", "{63053758-523d-4b67-bc01-370af7552099}", 2},
        {"ICalvixPorts", "{651bf196-3f07-4e1f-b842-d8717c8d3265}", 19},
        {"ICalvixPCLogging", "{d2837c8e-595c-49dc-ac2b-fa2252574f9f}", 27},
        {"ICalvixPCLoggingExport", "{9d5b7a25-fa35-4f7b-bb44-4ce9e10fb3ff}", 10},
        {"ICalvixJob", "{85f6dfe1-45eb-466c-8e8d-3b7f9d62483f}", 7},
        {"ICalvixOptionsMap", "{7ea1ea9a-1f21-4aa1-83dc-1fafa888fae4}", 2},
        {"ICalvixEcuObject", "{f6396fde-dc79-422e-b4d7-ebad8599b7a4}", 27},
        {"ICalvixEcu", "{c8cab4a4-5717-4ffd-bd89-d6c3f0653c88}", 19},
    };
    const auto interfaces = typeLibraryInterfaces();
    ASSERT_EQ(interfaces.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_STREQ(interfaces[i].name, rows[i].name);
        EXPECT_EQ(interfaces[i].iid.toString(), rows[i].iid);
        EXPECT_EQ(interfaces[i].members.size(), rows[i].members);
        EXPECT_EQ(interfaceTypeInfo(interfaces[i].iid), &interfaces[i]);
    }
}

TEST(TypeLibrary, SampleMembersKeepTheirDispIdsKindsParametersAndHelp) {
    struct Row {
        const char* interfaceName;
        const char* member;
        com::DispId dispid;
        DispatchKind kind;
        std::size_t arguments;
        bool result;
        const char* help;
    };
    const Row rows[] = {
        {"ICalvixApplication", "LastErrorString", 3, DispatchKind::PropertyGet, 0, true,
         "String describing the last error that occurred."},
        {"ICalvixApplication", "SimulateEcu", 39, DispatchKind::Method, 1, false, "Simulate an ECU"},
        {"ICalvixApplication", "GetObject", 47, DispatchKind::Method, 3, true,
         "Get an object of the specified type (e.g. Channel, Option, Map, Table)."},
        {"ICalvixApplication", "AppendEcuStatus", 45, DispatchKind::Method, 2, false, ""},
        {"ICalvixEcu", "ProgramGpsBeaconStartLine", 19, DispatchKind::Method, 5, true,
         "Program GPS beacon start line."},
        {"ICalvixEcu", "ReadCalibration", 5, DispatchKind::Method, 2, true,
         "Read the calibration file from the ECU and save to a file specified by 'path'."},
        {"ICalvixJob", "Wait", 7, DispatchKind::Method, 0, false, "Waits for the job to complete."},
        {"ICalvixFileOptions", "OverwriteSilent", 2, DispatchKind::PropertyPut, 1, false, ""},
        {"ICalvixPorts", "SelectPort", 8, DispatchKind::Method, 2, true,
         "Select a port given a port type and device ID."},
        {"ICalvixEcuObject", "Address", 20, DispatchKind::PropertyGet, 0, true, "Address, address of the object."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.member);
        const com::TypeInfo* info = interfaceTypeInfo(row.interfaceName);
        ASSERT_NE(info, nullptr);
        const com::MemberInfo* member = info->member(row.dispid, row.kind);
        ASSERT_NE(member, nullptr);
        EXPECT_STREQ(member->name, row.member);
        EXPECT_EQ(member->argumentCount(), row.arguments);
        EXPECT_EQ(member->hasResult(), row.result);
        EXPECT_STREQ(member->help, row.help);
    }
    // Optional arguments are marked.
    const com::MemberInfo* invokeAction =
        interfaceTypeInfo("ICalvixApplication")->member(25, DispatchKind::Method);
    ASSERT_NE(invokeAction, nullptr);
    EXPECT_EQ(invokeAction->optionalCount(), 1u);
}

TEST(TypeLibrary, NamesAreFoundWithoutRegardToCase) {
    const com::TypeInfo* info = interfaceTypeInfo("ICalvixApplication");
    ASSERT_NE(info, nullptr);
    const std::pair<std::u16string, com::DispId> rows[] = {
        {u"isecuconnected", 21}, {u"ISECUCONNECTED", 21}, {u"SaveCalibrationAs", 15}, {u"NoSuchMember", -1}};
    for (const auto& [name, dispid] : rows) {
        com::DispId id = 0;
        const HRESULT hr = info->idsOfNames(&name, 1, &id);
        EXPECT_EQ(id, dispid);
        EXPECT_EQ(hr, dispid < 0 ? hresult::DISP_E_UNKNOWNNAME : hresult::S_OK);
    }
    // The parameters of a member are found by name too.
    const std::u16string names[] = {u"saveCalibrationAs", u"OPTIONS", u"nothing"};
    com::DispId ids[3] = {};
    EXPECT_EQ(info->idsOfNames(names, 3, ids), hresult::DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 15);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], com::DISPID_UNKNOWN);
}

TEST(TypeLibrary, IdentifiersReadAsTheRegistryWritesThem) {
    EXPECT_EQ(com::Guid::parse(kApplicationClsid).toString(), "{8ca708de-6065-4baa-967c-15547cadab10}");
    EXPECT_EQ(com::Guid::parse(kLibId).toString(), "{c9d3cdb8-53b4-4224-9694-e74d0ffa94d1}");
    EXPECT_FALSE(com::Guid::fromString("{8CA708DE-6065-4BAA-967C-15547CADAB1}"));
    EXPECT_FALSE(com::Guid::fromString("8CA708DE-6065-4BAA-967C-15547CADAB1G"));
}
