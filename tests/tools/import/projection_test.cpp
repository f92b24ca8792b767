// The map's projection: the UTM zone of the data's centre, or a projected system named
// with --crs, and the errors for the systems the map cannot use.
#include <gtest/gtest.h>

#include <ogr_spatialref.h>

#include "tools/import/errors.h"
#include "tools/import/projection.h"
#include "tools/import/source_reader.h"

namespace qx::import {
namespace {

TEST(Projection, UtmZoneOfTheCentre) {
  struct Case {
    double lon, lat;
    int epsg;
  };
  const Case cases[] = {{37.6, 55.7, 32637}, {-0.1, 51.5, 32630}, {179.9, -10, 32760}, {-180, 0.5, 32601},
                        {180, 10, 32660},    {24.0, 59.4, 32635}, {18.0, -33.9, 32734}};
  for (const Case& c : cases) EXPECT_EQ(UtmEpsg(c.lon, c.lat), c.epsg) << c.lon << ", " << c.lat;
}

TEST(Projection, AutoTakesTheZoneOfTheFeaturesCentre) {
  InitGdal();
  std::vector<std::unique_ptr<OGRSpatialReference>> sources;
  sources.push_back(std::make_unique<OGRSpatialReference>());
  sources[0]->SetWellKnownGeogCS("WGS84");
  sources[0]->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::vector<Feature> features(2);
  features[0].shape.points = {{20.5, 54.0}};
  features[1].shape.points = {{26.5, 56.0}};  // the centre, 23.5 E, lies in zone 34
  const Projection p = ChooseProjection("auto", features, sources);
  EXPECT_NE(p.description.find("EPSG:32634"), std::string::npos) << p.description;
  Progress silent(nullptr);
  ASSERT_EQ(ProjectFeatures(features, sources, *p.srs, silent), 0);
  // Half a degree west of the zone's central meridian (21 E) at 54 N: about 32.7 km.
  EXPECT_NEAR(features[0].shape.points[0].x, 500000 - 32700, 300);
  EXPECT_GT(features[1].shape.points[0].y, features[0].shape.points[0].y);
}

TEST(Projection, SystemsTheMapCannotUse) {
  InitGdal();
  const char* const bad[] = {"EPSG:4326", "EPSG:abc", "EPSG:", "EPSG:999999", "UTM", "EPSG:32637x"};
  for (const char* option : bad) {
    try {
      ChooseProjection(option, {}, {});
      ADD_FAILURE() << option << " accepted";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(option), std::string::npos) << e.what();
    }
  }
  EXPECT_NE(ChooseProjection("EPSG:3857", {}, {}).description.find("EPSG:3857"), std::string::npos);
}

}  // namespace
}  // namespace qx::import
