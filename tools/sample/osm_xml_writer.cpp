#include "tools/sample/osm_xml_writer.h"

#include <stdexcept>

namespace qx::sample {
namespace {

std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

void AppendTags(std::string& out, const OsmTags& tags) {
  for (const auto& [k, v] : tags) out += "  <tag k=\"" + Escape(k) + "\" v=\"" + Escape(v) + "\"/>\n";
}

}  // namespace

OsmXmlWriter::OsmXmlWriter(const std::string& path) : f_(std::fopen(path.c_str(), "wb")) {
  if (!f_) throw std::runtime_error(path + ": cannot be created");
  std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<osm version=\"0.6\" generator=\"qx\">\n", f_);
}

OsmXmlWriter::~OsmXmlWriter() {
  if (f_) Close();
}

long long OsmXmlWriter::Node(double lat, double lon, const OsmTags& tags) {
  const long long id = nextNode_++;
  ++nodes_;
  if (tags.empty()) {
    std::fprintf(f_, " <node id=\"%lld\" lat=\"%.7f\" lon=\"%.7f\"/>\n", id, lat, lon);
  } else {
    std::string t;
    AppendTags(t, tags);
    std::fprintf(f_, " <node id=\"%lld\" lat=\"%.7f\" lon=\"%.7f\">\n%s </node>\n", id, lat, lon, t.c_str());
  }
  return id;
}

long long OsmXmlWriter::Way(const std::vector<long long>& nodes, const OsmTags& tags) {
  const long long id = nextWay_++;
  ways_ += " <way id=\"" + std::to_string(id) + "\">\n";
  for (long long n : nodes) ways_ += "  <nd ref=\"" + std::to_string(n) + "\"/>\n";
  AppendTags(ways_, tags);
  ways_ += " </way>\n";
  return id;
}

long long OsmXmlWriter::Ring(const std::vector<long long>& nodes, const OsmTags& tags) {
  std::vector<long long> closed = nodes;
  if (!closed.empty()) closed.push_back(closed.front());
  return Way(closed, tags);
}

long long OsmXmlWriter::Relation(const std::vector<OsmMember>& members, const OsmTags& tags) {
  const long long id = nextRelation_++;
  relations_ += " <relation id=\"" + std::to_string(id) + "\">\n";
  for (const OsmMember& m : members)
    relations_ += "  <member type=\"" + m.type + "\" ref=\"" + std::to_string(m.ref) + "\" role=\"" +
                  Escape(m.role) + "\"/>\n";
  AppendTags(relations_, tags);
  relations_ += " </relation>\n";
  return id;
}

void OsmXmlWriter::Close() {
  if (!f_) return;
  std::fputs(ways_.c_str(), f_);
  std::fputs(relations_.c_str(), f_);
  std::fputs("</osm>\n", f_);
  std::fclose(f_);
  f_ = nullptr;
  ways_.clear();
  relations_.clear();
}

}  // namespace qx::sample
