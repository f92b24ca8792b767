// The sample writer: the OpenStreetMap XML it writes (nodes, then ways, then
// relations, each in ascending id, texts escaped) and its invented region, the same
// file for the same options.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "tools/sample/osm_sample.h"
#include "tools/sample/osm_xml_writer.h"

namespace qx::sample {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

long long Count(const std::string& text, const std::string& what) {
  long long n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Written out of order (a relation and a way before the last node), read in order; the
// characters XML reserves are escaped in keys, values and roles.
TEST(OsmXmlWriterTest, NodesComeFirstThenWaysThenRelationsWithTextsEscaped) {
  qx::test::TempDir t;
  {
    OsmXmlWriter w(t.file("a.osm"));
    const long long a = w.Node(59.3, 26.0), b = w.Node(59.31, 26.01);
    const long long way = w.Ring({a, b, w.Node(59.3, 26.02)}, {{"name", "Tom & \"Jerry\" <3>"}});
    w.Relation({{"way", way, "outer & inner"}}, {{"type", "multipolygon"}});
    w.Node(59.32, 26.0, {{"a<b", "x>y"}});
    EXPECT_EQ(w.NodeCount(), 4);
    EXPECT_EQ(w.WayCount(), 1);
    EXPECT_EQ(w.RelationCount(), 1);
  }
  const std::string xml = ReadText(t.file("a.osm"));
  const std::size_t lastNode = xml.find("<node id=\"4\""), way = xml.find("<way id=\"1\""),
                    relation = xml.find("<relation id=\"1\"");
  ASSERT_NE(lastNode, std::string::npos);
  EXPECT_LT(lastNode, way);
  EXPECT_LT(way, relation);
  EXPECT_LT(xml.find("<nd ref=\"1\"/>"), xml.find("<nd ref=\"3\"/>"));
  EXPECT_EQ(Count(xml, "<nd ref=\"1\"/>"), 2) << "a ring ends on its first node";
  EXPECT_NE(xml.find("v=\"Tom &amp; &quot;Jerry&quot; &lt;3&gt;\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("role=\"outer &amp; inner\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("k=\"a&lt;b\" v=\"x&gt;y\""), std::string::npos) << xml;
  EXPECT_EQ(xml.rfind("</osm>\n"), xml.size() - 7);
}

// The same seed and size give the same file, another seed another region; the counts
// it reports are those in the file.
TEST(SampleRegionTest, TheSameOptionsWriteTheSameFile) {
  qx::test::TempDir t;
  const SampleStats s = WriteSampleRegion(t.file("a.osm"), {5, 0.2});
  WriteSampleRegion(t.file("b.osm"), {5, 0.2});
  WriteSampleRegion(t.file("c.osm"), {6, 0.2});
  const std::string a = ReadText(t.file("a.osm"));
  EXPECT_EQ(a, ReadText(t.file("b.osm")));
  EXPECT_NE(a, ReadText(t.file("c.osm")));
  EXPECT_EQ(Count(a, "<node "), s.nodes);
  EXPECT_EQ(Count(a, "<way "), s.ways);
  EXPECT_EQ(Count(a, "<relation "), s.relations);
  EXPECT_GT(s.settlements, 0);
  EXPECT_GT(Count(a, "k=\"place\""), 0);
}

}  // namespace
}  // namespace qx::sample
