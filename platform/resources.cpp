#include "platform/resources.h"

#include <map>
#include <string>

namespace qx {

namespace {

// The program's texts by number, CP1251 bytes. Keep the ids ascending.
constexpr TStringResource kStrings[] = {
    {0, nullptr},  // placeholder: the table starts empty
};

std::string FoldName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

std::map<std::string, QImage>& Glyphs() {
  static std::map<std::string, QImage> glyphs;
  return glyphs;
}

}  // namespace

std::string LoadStr(int id) {
  for (const TStringResource& s : kStrings)
    if (s.id == id && s.text) return s.text;
  return {};
}

void RegisterGlyph(std::string_view name, const QImage& image) { Glyphs()[FoldName(name)] = image; }

QImage LoadGlyph(std::string_view name) {
  const auto& glyphs = Glyphs();
  const auto it = glyphs.find(FoldName(name));
  return it == glyphs.end() ? QImage() : it->second;
}

}  // namespace qx
