/*
 * Stores a model as its object's name, type and uuid followed by a data block, and resolves such a
 * record back to a model. One entry point serves both directions and branches on the archive's
 * loading flag; the variant with an element name only wraps it. On reading, the session carried by
 * the archive yields the object, the model manager yields its model, and only then does that model
 * read its own state.
 */
#include "app/base/graphs/ModelReference.h"

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/ModelManager.h"
#include "app/base/browser/ObjectKinds.h"
#include "app/base/browser/ObjectModelSession.h"
#include "framework/core/Translator.h"

using vorn::Archive;
using vorn::ArchiveElement;
using vorn::String;

namespace {

// When reading, an absent element leaves the text untouched, so a record without a uuid keeps it
// empty.
void textElement(Archive& archive, const wchar_t* name, String& text) {
    ArchiveElement element(archive, name);
    if (element.entered()) Archive::transferValue(archive, text);
}

void writeReference(Archive& archive, IMetaObjectModel* model) {
    if (!model) throw vorn::Exception(vorn::tr("nullptr Model"));
    MetaObjectDescription id = model->getModelID();
    {
        // The inner block ends this element before the data element starts, which makes the two
        // siblings.
        ArchiveElement object(archive, L"object");
        textElement(archive, L"name", id.name);
        textElement(archive, L"type", id.type);
        if (!id.uuid.IsEmpty()) textElement(archive, L"uuid", id.uuid);
    }
    ArchiveElement data(archive, L"data");
    model->serializeData(archive);
}

void readReference(Archive& archive, IMetaObjectModel*& model) {
    ObjectModelSession* session = archiveSession(archive);
    if (!session) throw vorn::Exception(vorn::tr("Bad Session"));
    MetaObjectDescription id;
    {
        ArchiveElement object(archive, L"object");
        if (object.entered()) {
            textElement(archive, L"name", id.name);
            textElement(archive, L"type", id.type);
            textElement(archive, L"uuid", id.uuid);
        }
    }
    vorncom::MetaObject* found = resolveDescription(*session, id);
    ModelManager* manager = session->modelManager();
    // Objects outside the definition (the session's own) are the model
    // manager's.
    if (!found && manager && !id.name.IsEmpty()) found = manager->findObject(id.name, id.type);
    // Without a manager no model can be obtained, so that case is reported as a missing object
    // too.
    if (!found || !manager) {
        model = nullptr;
        throw ArchiveMissingObjectException(
            vorn::tr("Could not find specified object '%1' of type '%2'").arg(id.name).arg(id.type));
    }
    model = manager->model(found);
    ArchiveElement data(archive, L"data");
    // A null model from the manager is not an error: its state is skipped and the caller receives
    // null.
    if (data.entered() && model) model->serializeData(archive);
}

}  // namespace

void serializeModelReference(Archive& archive, IMetaObjectModel*& model) {
    if (archive.isLoading())
        readReference(archive, model);
    else
        writeReference(archive, model);
}

bool archiveModelReference(Archive& archive, const wchar_t* element, IMetaObjectModel*& model) {
    ArchiveElement child(archive, element);
    if (!child.entered()) return false;
    serializeModelReference(archive, model);
    return true;
}
