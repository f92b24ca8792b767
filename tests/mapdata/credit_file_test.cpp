/*
 * Writes credit files byte by byte and checks how ReadCreditFile splits, trims and deduplicates
 * them, how CreditLine joins the result and that an oversized file is refused. Texts are in code
 * page 1251, so the UTF-8 literals are converted first.
 */
#include "mapdata/credit_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "classifier/binary_io.h"
#include "classifier/cp1251.h"
#include "classifier/data_error.h"
#include "temp_dir.h"

namespace qx {
namespace {

// Binary mode keeps the line ends exactly as given; the old content is replaced.
void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(CreditFile, ReadsOneCreditALineAndLeavesOutWhatIsNoCredit) {
  test::TempDir dir;
  const std::string path = dir.file("qx.crd");
  const std::string osm = Utf8ToCp1251("© OpenStreetMap contributors");
  struct Case {
    std::string bytes;
    // A lone CR ends a line too, which separates the repeated credit from "GeoBasis". Tabs and
    // other control characters turn into spaces.
    std::vector<std::string> credits;
  } cases[] = {
      {osm + "\r\n", {osm}},
      {osm, {osm}},  // no line end
      {"\r\n  " + osm + "  \n\n" + osm + "\rGeoBasis\r\n",
       {osm, "GeoBasis"}},  // blank lines, spaces, a repeat
      {"a\tb\x01"
       "c",
       {"a b c"}},  // control characters
      {"", {}},
  };
  for (const Case& c : cases) {
    Put(path, c.bytes);
    EXPECT_EQ(ReadCreditFile(path), c.credits);
  }
  EXPECT_EQ(CreditLine({osm, "GeoBasis"}), osm + "; GeoBasis");
  EXPECT_EQ(ReadCreditFile(dir.file("none.crd")), std::vector<std::string>{});  // data sets without one
}

TEST(CreditFile, WrittenCreditsReadBackAndAnOversizedFileIsRefusedByName) {
  test::TempDir dir;
  const std::string path = dir.file("qx.crd");
  const std::vector<std::string> credits = {Utf8ToCp1251("© OpenStreetMap contributors"), "GeoBasis"};
  WriteCreditFile(path, credits);
  EXPECT_EQ(ReadCreditFile(path), credits);

  // One byte over the limit, the smallest size that must be refused.
  Put(path, std::string(kMaxCreditFileBytes + 1, 'x'));
  try {
    ReadCreditFile(path);
    ADD_FAILURE() << "an oversized credit file was read";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), path);
    EXPECT_EQ(e.damage(), Damage::TooLarge);
  }
}

}  // namespace
}  // namespace qx
