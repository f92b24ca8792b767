/*
 * Checks the file that holds one number for each object of a sheet: its name, its four-byte
 * layout, and what the reader does when its length does not fit the object count. The numbers are
 * taken all together or not at all, since a number's position is what ties it to its object. A
 * missing file is normal and goes unreported; a misfit gives an empty list and one report.
 */
#include "mapdata/object_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classifier/binary_io.h"
#include "tests/support/temp_dir.h"

namespace qx {
namespace {

// Numbers are stored low byte first, so 78 56 34 12 reads as 0x12345678. Two objects need exactly
// eight bytes: four, six and twelve are all refused. The loss is None because the objects
// themselves stay usable without these numbers.
TEST(ObjectIds, OneNumberPerObjectOrNoneAndTheFileNamed) {
  test::TempDir dir;
  const std::string path = ObjectIdFileName(dir.file("qx"), "0A");
  EXPECT_EQ(path, dir.file("qx") + ".I0A");
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;  // empty with write false: no file
    bool write;
    int objects;
    std::vector<std::uint32_t> ids;
    bool reported;
  } cases[] = {
      {"no file", {}, false, 2, {}, false},
      {"two numbers", {1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12}, true, 2, {1, 0x12345678}, false},
      {"no objects, empty file", {}, true, 0, {}, false},
      {"a number cut short", {1, 0, 0, 0, 2, 0}, true, 2, {}, true},
      {"one number missing", {1, 0, 0, 0}, true, 2, {}, true},
      {"one number too many", {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, true, 2, {}, true},
      {"numbers for a negative count", {1, 0, 0, 0}, true, -3, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before wrote, so that a case without a file really finds none.
    std::filesystem::remove(path);
    if (c.write) WriteWholeFile(path, c.bytes);
    std::vector<DamageReport> reports;
    EXPECT_EQ(ReadObjectIds(path, c.objects, reports), c.ids);
    ASSERT_EQ(reports.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(reports[0].file, path);
      EXPECT_EQ(reports[0].loss, Loss::None);
    }
  }
  // A folder where the file should be is named, not read.
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  std::vector<DamageReport> reports;
  EXPECT_TRUE(ReadObjectIds(path, 1, reports).empty());
  EXPECT_EQ(reports.size(), 1u);
}

TEST(ObjectIds, WhatIsWrittenReadsBack) {
  test::TempDir dir;
  // Both ends of the 32-bit range are included: neither 0 nor 0xFFFFFFFF is set aside to mean "no
  // number", and the order need not be rising.
  const std::vector<std::uint32_t> ids{0, 1, 0xFFFFFFFFu, 77};
  WriteObjectIds(dir.file("ids"), ids);
  std::vector<DamageReport> reports;
  EXPECT_EQ(ReadObjectIds(dir.file("ids"), 4, reports), ids);
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace qx
