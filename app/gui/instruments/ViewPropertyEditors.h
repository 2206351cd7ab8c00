#pragma once
// The editors of the views' object and script properties: the object
// picker over the program's object selector (makeObjectSelector) and the
// script field with its "..." button. Installed when this library loads;
// install again after a test replaced them.
//
// GUI thread only.

void installViewPropertyEditors();
