/*
 * Checks two small install records: a package exception keeps its message when copied, and a fresh
 * file conflict starts at entry 0 with an empty new name.
 */
#include "app/base/install/PackageSupport.h"
#include "app/core/PropertyMerger.h"

#include "framework/core/ValueProperty.h"

#include <gtest/gtest.h>

namespace qvcore {
namespace {

TEST(PackageSupportTest, ExceptionAndConflictRecord) {
    const PackageException e(vorn::String("Package: Failed to open archive: /x.zip"));
    const PackageException copy(e);
    EXPECT_EQ(copy.message(), vorn::String("Package: Failed to open archive: /x.zip"));
    const FileConflict conflict;
    EXPECT_EQ(conflict.entry, 0);
    EXPECT_TRUE(conflict.newName.isEmpty());
}

}  // namespace
}  // namespace qvcore
