// Writes OpenStreetMap XML, for the fixtures of the tests, the benchmark's generated
// extract and invented sample regions. Nodes go straight to the file; ways and
// relations are held until Close, because readers expect nodes, then ways, then
// relations, each in ascending id.
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace qx::sample {

using OsmTags = std::vector<std::pair<std::string, std::string>>;

struct OsmMember {
  std::string type;  // "way" or "node"
  long long ref = 0;
  std::string role;  // "outer", "inner", ...
};

class OsmXmlWriter {
public:
  // Throws std::runtime_error when the file cannot be created.
  explicit OsmXmlWriter(const std::string& path);
  ~OsmXmlWriter();
  OsmXmlWriter(const OsmXmlWriter&) = delete;
  OsmXmlWriter& operator=(const OsmXmlWriter&) = delete;

  long long Node(double lat, double lon, const OsmTags& tags = {});
  long long Way(const std::vector<long long>& nodes, const OsmTags& tags);
  // A closed way: the first node repeated at the end.
  long long Ring(const std::vector<long long>& nodes, const OsmTags& tags);
  long long Relation(const std::vector<OsmMember>& members, const OsmTags& tags);
  void Close();

  long long NodeCount() const { return nodes_; }
  long long WayCount() const { return nextWay_ - 1; }
  long long RelationCount() const { return nextRelation_ - 1; }

private:
  std::FILE* f_ = nullptr;
  std::string ways_, relations_;
  long long nextNode_ = 1, nextWay_ = 1, nextRelation_ = 1, nodes_ = 0;
};

}  // namespace qx::sample
