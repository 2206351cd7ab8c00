#pragma once
// The General and Folders pages of the preferences: flat property lists
// bound to the user settings store, so that an edit in the grid changes the
// store at once. The properties hold the store through a guarded pointer:
// once it is gone reading throws vorn::ObjectExpiredException and writing
// does nothing.

class UserSettings;

namespace vorn {
class PropertyModel;
}

// The options of the General page, at the root of the model. Most write a
// typed member and then broadcast the settings change.
void defineGeneralProperties(UserSettings& settings, vorn::PropertyModel& model);

// One folder property per remembered folder, at the root of the model.
void defineFolderProperties(UserSettings& settings, vorn::PropertyModel& model);
