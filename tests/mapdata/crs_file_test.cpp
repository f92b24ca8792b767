#include "mapdata/crs_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "classifier/data_error.h"
#include "mapdata/geo_coordinates.h"
#include "mapdata/load_check.h"
#include "temp_dir.h"

namespace qx {
namespace {

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// WGS 84 / UTM zone 32N in WKT 1, without its EPSG code.
const std::string kUtm32Wkt =
    "PROJCS[\"WGS 84 / UTM zone 32N\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS "
    "84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\","
    "9],"
    "PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1]]";

TEST(CrsFile, WhatIsWrittenReadsBackAndAMissingFileIsNoSystem) {
  test::TempDir dir;
  const std::string path = dir.file("qx.crs");
  for (const TCrsDefinition& crs :
       {TCrsDefinition{32632, {}}, TCrsDefinition{0, kUtm32Wkt}, TCrsDefinition{32632, kUtm32Wkt}}) {
    WriteCrsFile(path, crs);
    EXPECT_EQ(ReadCrsFile(path), crs) << CrsFileText(crs);
  }
  EXPECT_EQ(ReadCrsFile(dir.file("none.crs")), std::nullopt);
  // Blank lines, CR LF and spaces around a form are no damage.
  Put(path, "\r\n  EPSG:2056 \r\n\r\n");
  EXPECT_EQ(ReadCrsFile(path), (TCrsDefinition{2056, {}}));
}

TEST(CrsFile, DamageIsRefusedByFileAndLine) {
  test::TempDir dir;
  const std::string path = dir.file("qx.crs");
  struct Case {
    const char* what;
    std::string bytes;
    const char* record;  // "" for the whole file
  } cases[] = {
      {"empty", "", ""},
      {"blank lines only", "\n \r\n", ""},
      {"EPSG code zero", "EPSG:0\n", "строка 1"},
      {"leading zero", "EPSG:032632\n", "строка 1"},
      {"letters in the code", "EPSG:32a32\n", "строка 1"},
      {"ten digits", "EPSG:1234567890\n", "строка 1"},
      {"no digits", "EPSG:\n", "строка 1"},
      {"lower-case prefix", "epsg:32632\n", "строка 1"},
      {"the code twice", "EPSG:32632\nEPSG:32633\n", "строка 2"},
      {"a control character", "EPSG:32632\x01\n", "строка 1"},
      {"a NUL", std::string("EPSG:32632\n\0", 12), "строка 2"},
      {"unknown line", "EPSG:32632\nhello\n", "строка 2"},
      {"geographic WKT", "GEOGCS[\"WGS 84\",DATUM[\"x\"]]\n", "строка 1"},
      {"unclosed bracket", "PROJCS[\"a\",GEOGCS[\"b\"]\n", "строка 1"},
      {"unclosed quote", "PROJCS[\"a]\n", "строка 1"},
      {"text after the WKT", "PROJCS[\"a\"],x\n", "строка 1"},
      {"closing first", "PROJCS]\"a\"[\n", "строка 1"},
      {"WKT twice", "PROJCS[\"a\"]\nPROJCS[\"a\"]\n", "строка 2"},
  };
  for (const Case& c : cases) {
    Put(path, c.bytes);
    try {
      ReadCrsFile(path);
      ADD_FAILURE() << c.what << ": read";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), path) << c.what;
      EXPECT_EQ(e.report().record, c.record) << c.what << ": " << e.what();
    }
  }
  // Past the size limit, and not a file at all.
  Put(path, "EPSG:32632\n" + std::string(kMaxCrsFileBytes, ' '));
  EXPECT_THROW(ReadCrsFile(path), DataError);
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_THROW(ReadCrsFile(path), DataError);
}

// Metres apart of two map points.
double Apart(TMapMetres a, TMapMetres b) { return std::hypot(a.North - b.North, a.East - b.East); }

TEST(GeoCoordinates, VaduzTownHallInUtmZone32BothWaysByCodeAndByWkt) {
  if (!TGeoCoordinates::Available()) GTEST_SKIP() << "built without PROJ";
  // The town hall of Vaduz, and its metres as cs2cs gives them for EPSG:32632.
  const TLatLon hall{47.1397, 9.5209};
  const TMapMetres metres{5220820.2678, 539498.3420};
  for (const TCrsDefinition& crs : {TCrsDefinition{32632, {}}, TCrsDefinition{0, kUtm32Wkt}}) {
    std::string why;
    const auto geo = TGeoCoordinates::Make(crs, why);
    ASSERT_TRUE(geo) << why;
    EXPECT_EQ(geo->Name(), "WGS 84 / UTM zone 32N");
    const std::optional<TMapMetres> m = geo->ToMetres(hall);
    ASSERT_TRUE(m);
    EXPECT_LT(Apart(*m, metres), 0.01);
    const std::optional<TLatLon> d = geo->ToDegrees(metres);
    ASSERT_TRUE(d);
    EXPECT_NEAR(d->Lat, hall.Lat, 1e-7);
    EXPECT_NEAR(d->Lon, hall.Lon, 1e-7);
    // Nothing to convert: no answer, not a crash.
    EXPECT_FALSE(geo->ToDegrees({std::nan(""), 500000}));
    EXPECT_FALSE(geo->ToMetres({91, 9}));
    EXPECT_FALSE(geo->ToMetres({47, INFINITY}));
  }
}

TEST(GeoCoordinates, TheLoadNamesASystemItCannotUseAndGoesOnInMetres) {
  test::TempDir dir;
  const std::string base = dir.file("qx");
  EXPECT_FALSE(LoadCoordinateSystem(base).Geo);  // none recorded: no word either
  EXPECT_FALSE(LoadCoordinateSystem(base).Damage);
  Put(base + ".crs", "EPSG:32632\n");
  const TCoordinateSystemLoad good = LoadCoordinateSystem(base);
  EXPECT_EQ(bool(good.Geo), TGeoCoordinates::Available());
  EXPECT_FALSE(good.Damage);
  struct Case {
    const char* what;
    const char* text;
    bool needsProj;  // the text is well formed: only PROJ can refuse it
  } cases[] = {
      {"damaged", "EPSG:32632\ngarbage\n", false},
      {"unknown code", "EPSG:999999\n", true},
      {"degrees, not metres", "EPSG:4326\n", true},
      {"WKT PROJ cannot read", "PROJCS[\"x\",UNIT[\"metre\",1]]\n", true},
  };
  for (const Case& c : cases) {
    Put(base + ".crs", c.text);
    const TCoordinateSystemLoad load = LoadCoordinateSystem(base);
    EXPECT_FALSE(load.Geo) << c.what;
    if (c.needsProj && !TGeoCoordinates::Available()) continue;
    ASSERT_TRUE(load.Damage) << c.what;
    EXPECT_EQ(load.Damage->file, base + ".crs") << c.what;
    EXPECT_EQ(load.Damage->loss, Loss::File) << c.what;
    EXPECT_FALSE(load.Damage->detail.empty()) << c.what;
  }
}

}  // namespace
}  // namespace qx
