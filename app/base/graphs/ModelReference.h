#pragma once
// How a map or table view archives the object it shows: not the object,
// but a reference to the object's model by the model's id, followed by the
// model's own display state. Reading finds the object again in the
// archive's session (by uuid first, then by name), possibly in another
// calibration of the same ECU.
//
//   <model>
//     <object><name>Fuel</name><type>Map</type><uuid>..</uuid></object>
//     <data>..the model's state..</data>
//   </model>
//
// The uuid element is written only when the id has one. GUI thread only.

#include "framework/core/Archive.h"

class IMetaObjectModel;

// The object of a reference is in neither the definition nor the session's
// own objects.
class ArchiveMissingObjectException : public vorn::ArchiveException {
public:
    explicit ArchiveMissingObjectException(const vorn::String& message) : vorn::ArchiveException(message) {}
};

// Enters the element; when it is there (always when writing) runs
// serializeModelReference inside it. Returns whether it was there; a
// missing element leaves the model as it was.
bool archiveModelReference(vorn::Archive& archive, const wchar_t* element, IMetaObjectModel*& model);

// Writing: the model's reference (vorn::Exception "nullptr Model" for
// none). Reading: the model of the referenced object. Reading needs the
// archive's session (vorn::Exception "Bad Session", checked before anything
// is read); an object that cannot be found throws
// ArchiveMissingObjectException, with the model set to null.
void serializeModelReference(vorn::Archive& archive, IMetaObjectModel*& model);
