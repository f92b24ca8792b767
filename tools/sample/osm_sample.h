// An invented but believable coastal region as OpenStreetMap XML: the country's border
// and two regions, a coast with islands, rivers with streams, lakes and a reservoir,
// forests, wetlands, meadows and fields, a port city, towns, villages and hamlets with
// their streets, roads of every rank, a railway with stations, peaks and a sea name.
// For looking at the importer's result and for its benchmark; the same file for the
// same options.
#pragma once

#include <cstdint>
#include <string>

namespace qx::sample {

struct SampleOptions {
  std::uint64_t seed = 1;
  // 1: about 60 x 40 km; the area grows with the square of it, and so does the number of nodes.
  double size = 1;
  // 1: as above; more makes the land denser: about size * size * detail^2 towns' worth
  // of streets (all of them named), forests with vertices closer together, more streams.
  // A 300 x 200 km country (size 5) of about 12 M nodes with over 10,000 named streets
  // is detail 2.
  double detail = 1;
};

struct SampleStats {
  long long nodes = 0, ways = 0, relations = 0;
  int settlements = 0;
};

SampleStats WriteSampleRegion(const std::string& path, const SampleOptions& options);

}  // namespace qx::sample
