#pragma once
// Where the package commands look for package files: the folder of the last
// installed package, else "Packages" in the program's documents folder.

#include "framework/core/String.h"

// "Packages" (translated) in the program's documents folder, made when
// missing.
vorn::String defaultPackageFolder();
// The setting "last_package_folder" when it names an existing folder, else
// the default package folder.
vorn::String packageStartFolder();
// One filter listing ".CalvixPkg" and the older ".qvpkg".
vorn::String packageWildcard();
