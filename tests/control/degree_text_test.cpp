#include "control/degree_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace qx {
namespace {

TEST(DegreesText, DecimalAndDegreesMinutesSecondsWithHemispheres) {
  struct Case {
    TLatLon p;
    const char* decimal;
    const char* dms;
  } cases[] = {
      {{47.1397, 9.5209}, "47.13970° N, 9.52090° E", "47°08′23″ N 9°31′15″ E"},
      {{-33.925, -18.4241}, "33.92500° S, 18.42410° W", "33°55′30″ S 18°25′27″ W"},
      // 59.9996″ rounds up into the next minute and degree, not to 60″.
      {{10.9999999, 0.5}, "11.00000° N, 0.50000° E", "11°00′00″ N 0°30′00″ E"},
      // Just south of the equator rounds to zero: no "0.00000° S".
      {{-0.000001, 180}, "0.00000° N, 180.00000° E", "0°00′00″ S 180°00′00″ E"},
      {{90, -180}, "90.00000° N, 180.00000° W", "90°00′00″ N 180°00′00″ W"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DegreesText(c.p, TDegreeStyle::Decimal), c.decimal);
    EXPECT_EQ(DegreesText(c.p, TDegreeStyle::Dms), c.dms);
  }
  EXPECT_EQ(DegreesText({91, 0}, TDegreeStyle::Decimal), "");
  EXPECT_EQ(DegreesText({0, std::nan("")}, TDegreeStyle::Dms), "");
  EXPECT_EQ(LatitudeText(47.1397, TDegreeStyle::Decimal), "47.13970° N");
  EXPECT_EQ(LongitudeText(9.5209, TDegreeStyle::Dms), "9°31′15″ E");
}

TEST(ParseDegrees, ReadsWhatUsersTypeAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool ok;
    double lat, lon;
  } cases[] = {
      {"47.14, 9.52", true, 47.14, 9.52},
      {"47.14 9.52", true, 47.14, 9.52},
      {"47.14,9.52", true, 47.14, 9.52},
      {"  47.14 ;  9.52 ", true, 47.14, 9.52},
      {"-33.9, -18.4", true, -33.9, -18.4},
      {"−33.9 +18.4", true, -33.9, 18.4},  // the typographic minus
      {"47.14N 9.52E", true, 47.14, 9.52},
      {"N47.14 E9.52", true, 47.14, 9.52},
      {"33.9 s 18.4 w", true, -33.9, -18.4},
      {"9.52 E, 47.14 N", true, 47.14, 9.52},  // longitude first, said by its letters
      {"47°08′23″N 9°31′15″E", true, 47 + 8 / 60.0 + 23 / 3600.0, 9 + 31 / 60.0 + 15 / 3600.0},
      {"47°08′23″ N, 9°31′15″ E", true, 47 + 8 / 60.0 + 23 / 3600.0, 9 + 31 / 60.0 + 15 / 3600.0},
      {"47°8'23\"N 9°31'15\"E", true, 47 + 8 / 60.0 + 23 / 3600.0, 9 + 31 / 60.0 + 15 / 3600.0},
      {"47°8'23''N 9°31'15''E", true, 47 + 8 / 60.0 + 23 / 3600.0, 9 + 31 / 60.0 + 15 / 3600.0},
      {"47º8.5' N 9º31' E", true, 47 + 8.5 / 60, 9 + 31 / 60.0},  // decimal minutes, º for °
      {"47°08′23.5″N 9°E", true, 47 + 8 / 60.0 + 23.5 / 3600, 9},
      {"47° 9°", true, 47, 9},
      {"90, 180", true, 90, 180},
      {"-90 -180", true, -90, -180},
      // Out of range.
      {"90.0001, 9", false, 0, 0},
      {"47, 180.5", false, 0, 0},
      {"47°60′N 9°E", false, 0, 0},
      {"47°08′60″N 9°E", false, 0, 0},
      // Garbage, or half a point.
      {"", false, 0, 0},
      {"   ", false, 0, 0},
      {"47.14", false, 0, 0},
      {"47.14, 9.52, 3", false, 0, 0},
      {"Vaduz", false, 0, 0},
      {"47.1.4 9", false, 0, 0},
      {". 9", false, 0, 0},
      {"- 9", false, 0, 0},
      {"47 x 9", false, 0, 0},
      {"47.14N 9.52N", false, 0, 0},  // two latitudes
      {"47.14E 9.52E", false, 0, 0},
      {"-47.14S 9.52", false, 0, 0},  // a minus and a hemisphere
      {"N47.14N 9.52", false, 0, 0},
      {"47.5°30′N 9°E", false, 0, 0},  // minutes after a fraction
      {"9.52 47.14N", false, 0, 0},    // only the second said to be a latitude
      {"1e5, 9", false, 0, 0},
  };
  for (const Case& c : cases) {
    const TDegreesParse r = ParseDegrees(c.text);
    ASSERT_EQ(r.Point.has_value(), c.ok) << c.text << ": " << r.Error;
    if (c.ok) {
      EXPECT_NEAR(r.Point->Lat, c.lat, 1e-9) << c.text;
      EXPECT_NEAR(r.Point->Lon, c.lon, 1e-9) << c.text;
      EXPECT_TRUE(r.Error.empty()) << c.text;
    } else {
      EXPECT_FALSE(r.Error.empty()) << c.text;
    }
  }
}

TEST(ParseDegrees, ReadsBackWhatTheReadoutShows) {
  for (const TLatLon p : {TLatLon{47.1397, 9.5209}, TLatLon{-33.925, -18.4241}, TLatLon{0, 0}}) {
    const TDegreesParse decimal = ParseDegrees(DegreesText(p, TDegreeStyle::Decimal));
    ASSERT_TRUE(decimal.Point) << decimal.Error;
    EXPECT_NEAR(decimal.Point->Lat, p.Lat, 1e-5);
    EXPECT_NEAR(decimal.Point->Lon, p.Lon, 1e-5);
    const TDegreesParse dms = ParseDegrees(DegreesText(p, TDegreeStyle::Dms));
    ASSERT_TRUE(dms.Point) << dms.Error;
    EXPECT_NEAR(dms.Point->Lat, p.Lat, 0.5 / 3600);
    EXPECT_NEAR(dms.Point->Lon, p.Lon, 0.5 / 3600);
  }
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// Typed text mangled at random (bytes changed, cut, doubled) is read or refused with a
// word, never more: no crash, no read past the text (the sanitizer build watches).
TEST(ParseDegrees, MangledTextIsReadOrRefusedWithAReason) {
  const std::string seeds[] = {"47°08′23″N 9°31′15″E", "47.14, 9.52", "-33.9 18.4", "47°8'23''N, 9°31'15\"E"};
  std::uint32_t state = 12345;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int round = 0; round < 4000; ++round) {
    std::string text = seeds[next() % 4];
    for (int k = int(next() % 4); k >= 0; --k) {
      const std::size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        case 0:
          if (at < text.size()) text[at] = char(next());
          break;
        case 1: text = text.substr(0, at); break;
        default: text.insert(at, text.substr(at, 3)); break;
      }
    }
    const TDegreesParse r = ParseDegrees(text);
    EXPECT_NE(r.Point.has_value(), !r.Error.empty()) << text;
    if (r.Point) {
      EXPECT_LE(std::fabs(r.Point->Lat), 90) << text;
      EXPECT_LE(std::fabs(r.Point->Lon), 180) << text;
    }
  }
}

}  // namespace
}  // namespace qx
