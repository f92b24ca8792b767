/*
 * Turns the JSON text of a style into a Style, or stops at the first mistake with a StyleError
 * that names the file and the entry. LoadStyle reads the file and hands its text to ParseStyle,
 * which walks the root object and passes each part to a Parser method that checks it and stores
 * the result in the one Style being built. The order matters: attributes, symbols and the
 * name-language fields are read before the classes, because a class refers to them by position or
 * copies them. Drawing rules are not interpreted here but written out as statements and given to
 * ParseDrawRules.
 */
#include "tools/import/style.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

#include "classifier/cp1251.h"
#include "classifier/data_error.h"
#include "tools/import/input_check.h"

namespace qx::import {

// An empty layer list means no restriction, so a selection without "layers" takes every layer.
// Otherwise the name must match exactly, including case.
bool Selector::Takes(const std::string& layer) const {
  return layers.empty() || std::find(layers.begin(), layers.end(), layer) != layers.end();
}

// The result is a position in attributes, or -1 when no attribute has the code. Attributes()
// refuses a repeated code, so in a parsed style the first match is the sole one.
int Style::FindAttribute(const std::string& code) const {
  for (std::size_t i = 0; i < attributes.size(); ++i)
    if (attributes[i].code == code) return int(i);
  return -1;
}

// A scale is stored as the rounded square root of its denominator, which fits 16 bits: 250000
// gives 500. The negated test sends zero, negative numbers and NaN to 0. The largest denominator a
// style may hold, 4.2e9, gives 64807, so it stays below the 65535 that Class() uses for "no
// limit".
std::uint16_t ScaleNumberOf(double denominator) {
  if (!(denominator > 0)) return 0;
  return std::uint16_t(std::min(65535.0, std::round(std::sqrt(denominator))));
}

namespace {

// Colour names of the screen palette's first sixteen entries and the darker ones.
const std::pair<const char*, int> kColours[] = {
    {"black", 0},      {"maroon", 1},        {"green", 2},     {"olive", 3},       {"navy", 4},
    {"purple", 5},     {"teal", 6},          {"grey", 7},      {"silver", 8},      {"red", 9},
    {"lime", 10},      {"yellow", 11},       {"blue", 12},     {"fuchsia", 13},    {"aqua", 14},
    {"white", 15},     {"dark-grey", 24},    {"dark-red", 25}, {"dark-green", 26}, {"dark-yellow", 27},
    {"dark-blue", 28}, {"dark-fuchsia", 29}, {"dark-aqua", 30}};
// The position in the list is the stored pen number, so "dash" is 1 and the entries must keep
// their order.
const char* const kPens[] = {"solid", "dash", "dot", "dash-dot", "dash-dot-dot", "clear", "inside-frame"};
// The position is the stored fill index, 0 to 7. Fill() places the numbered patterns directly
// after these, from 8 on, so adding a name here would collide with "pattern 0".
const char* const kBrushes[] = {"solid",     "clear",     "horizontal", "vertical",
                                "fdiagonal", "bdiagonal", "cross",      "diagcross"};
// Each style is one bit, and a class may combine them: italic with bold gives 12.
const std::pair<const char*, std::uint8_t> kFontBits[] = {
    {"strike", 1}, {"underline", 2}, {"italic", 4}, {"bold", 8}};
// The stored kind is the position plus one, from 1 for a point to 4 for a text, which leaves 0 to
// mean that no kind was recognised.
const char* const kKinds[] = {"point", "line", "area", "text"};

// The keys each kind of object may hold; "about" is a comment anywhere. A misspelt
// key would otherwise leave its field at the default without a word.
const char* const kRootKeys[] = {"about",
                                 "attributes",
                                 "symbols",
                                 "classes",
                                 "builtup",
                                 "builtup_buildings",
                                 "place_outlines",
                                 "places_from_areas",
                                 "clip",
                                 "credit",
                                 "osm",
                                 "halo",
                                 "gap",
                                 "name_language"};
const char* const kNameLanguageKeys[] = {"about", "german_name", "language"};
const char* const kAttributeKeys[] = {"about", "code", "name", "type", "thousands"};
const char* const kSymbolKeys[] = {"about", "name", "anchor", "rows"};
// A symbol drawn inside a class has no "name" key, because the class refers to it directly by its
// position.
const char* const kOwnSymbolKeys[] = {"about", "anchor", "rows"};
const char* const kSelectorKeys[] = {"about", "layers", "where"};
const char* const kMappingKeys[] = {"about", "code", "field"};
const char* const kClassKeys[] = {
    "about",     "code",   "kind",       "name",       "min_scale",    "max_scale",     "thin_scale",
    "color",     "pen",    "width",      "fill",       "outline",      "symbol",        "font_style",
    "font_size", "select", "name_field", "attributes", "point_radius", "label_spacing", "derive",
    "overview",  "clip",   "once",       "draw",       "point_mark",   "main_division"};
// The keys of a class's "draw": those of a class statement of class/qx.drw.
const char* const kDrawKeys[] = {"about",    "label",   "font",  "style",  "color", "size",  "names",
                                 "priority", "spacing", "minpx", "suffix", "ref",   "width", "casing"};
const char* const kHaloKeys[] = {"about", "color", "pixels"};

// Edits that turn a into b (insert, delete, replace), for the hint at a misspelt key.
std::size_t Distance(const std::string& a, const std::string& b) {
  // One row of the edit-distance table is enough. Before pass i, row[j] is the distance between
  // the first i-1 characters of a and the first j of b; the pass overwrites it from left to right.
  std::vector<std::size_t> row(b.size() + 1);
  // Turning an empty text into the first j characters of b takes j insertions.
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // diag keeps the value up and to the left, which the previous step has already overwritten in
    // row.
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      // The cheapest of deleting a character, inserting one, or replacing one, where equal
      // characters cost nothing. "widht" against "width" comes to 2, since swapped letters count
      // as two edits.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The first control character of a text (NUL, line breaks, tabs, escapes, DEL, C1
// codes), if any; spaces: the line breaks and tabs a condition may hold are let pass.
std::optional<char16_t> ControlIn(const QString& s, bool spaces = false) {
  // The text is walked in UTF-16 units. The surrogates of characters beyond U+FFFF lie outside the
  // refused ranges, so such characters pass.
  for (const QChar c : s) {
    const char16_t u = c.unicode();
    if (spaces && (u == '\t' || u == '\n' || u == '\r')) continue;
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F)) return u;
  }
  return std::nullopt;
}

// Gives the code in printable form, so that the message does not itself carry the control
// character: a tab becomes U+0009.
std::string Hex(char16_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
  return buf;
}

// Holds nothing but the file name for its messages; the methods are const and put their results
// into the Style they are given or return them. An entry text such as "class 3 (12345678)" travels
// along to say where a mistake lies.
class Parser {
public:
  explicit Parser(std::string file) : file_(std::move(file)) {}

  // Does not return, so callers go on after it without an else. An empty entry is for mistakes at
  // the root, where the message is just the file and the text.
  [[noreturn]] void Fail(const std::string& entry, const std::string& what) const {
    throw StyleError(file_ + ": " + (entry.empty() ? "" : entry + ": ") + what);
  }

  // Taking the list by reference to an array lets N be deduced, so a key list can grow without a
  // count to keep in step. The first key that is not in the list ends the reading.
  template <std::size_t N>
  void KnownKeys(const QJsonObject& o, const char* const (&keys)[N], const std::string& entry) const {
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string key = it.key().toStdString();
      if (std::find_if(std::begin(keys), std::end(keys), [&](const char* k) { return key == k; }) !=
          std::end(keys))
        continue;
      std::string hint;
      // The hint is the first listed key within two edits. Keys of one or two letters get none,
      // because two edits can replace such a key completely.
      for (const char* k : keys)
        if (Distance(key, k) <= 2 && key.size() > 2) {
          hint = std::string(" (did you mean \"") + k + "\"?)";
          break;
        }
      // Tested before the general message, which would print the key as it stands.
      if (const auto c = ControlIn(it.key())) Fail(entry, "a key holds the control character " + Hex(*c));
      Fail(entry, "unknown key \"" + key + "\"" + hint);
    }
  }

  // A text with no control character: a line break in a name would break the files
  // the viewer reads and the lines it shows.
  // A condition is handed to GDAL as a C string, which a NUL would cut short.
  std::string CleanText(const QJsonValue& v, const std::string& entry, const char* key,
                        bool spaces = false) const {
    // toString() gives an empty text for a value that is not a string, so callers check the type
    // beforehand.
    const QString s = v.toString();
    if (const auto c = ControlIn(s, spaces))
      Fail(entry, std::string("\"") + key + "\" holds the control character " + Hex(*c));
    return s.toStdString();
  }

  // An absent key and an explicit null both give the fallback. Numbers and texts are refused, so 1
  // or "true" does not count as true.
  bool Flag(const QJsonObject& o, const char* key, const std::string& entry, bool fallback) const {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return fallback;
    if (!v.isBool()) Fail(entry, std::string("\"") + key + "\" must be true or false");
    return v.toBool();
  }

  // "required" asks for the key to be there, not for content: an empty text is accepted. Callers
  // that need at least one character test for it themselves, as with the names of attributes and
  // classes.
  std::string Text(const QJsonObject& o, const char* key, const std::string& entry, bool required = true,
                   const std::string& fallback = {}) const {
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) {
      if (required) Fail(entry, std::string("\"") + key + "\" is missing");
      return fallback;
    }
    if (!v.isString()) Fail(entry, std::string("\"") + key + "\" must be a text");
    // An OGR SQL condition may run over several lines.
    return CleanText(v, entry, key, std::string(key) == "where");
  }

  // whole: the field is a count or an index, and 2.5 of one is a mistake, not a value.
  double Number(const QJsonObject& o, const char* key, const std::string& entry, double fallback, double lo,
                double hi, bool whole = true) const {
    // The value is looked up and checked in order: presence, type, range with both ends included,
    // then wholeness. The fallback is returned as it is, without a range check.
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return fallback;
    if (!v.isDouble()) Fail(entry, std::string("\"") + key + "\" must be a number");
    const double d = v.toDouble();
    if (!(d >= lo && d <= hi))
      Fail(entry,
           std::string("\"") + key + "\" is " + Format(d) + ", outside " + Format(lo) + " .. " + Format(hi));
    // 2.0 passes, since JSON numbers arrive as doubles and the comparison is by value.
    if (whole && d != std::floor(d))
      Fail(entry, std::string("\"") + key + "\" is " + Format(d) + ", not a whole number");
    return d;
  }

  // Ten significant digits keep whole numbers of up to ten digits free of an exponent: 4.2e9 is
  // written 4200000000. Draw() and Spacing() use the same form for the numbers in their
  // statements.
  static std::string Format(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    return buf;
  }

  // A scale denominator, or "all" (no limit).
  double Denominator(const QJsonObject& o, const char* key, const std::string& entry, double fallback) const {
    const QJsonValue v = o.value(key);
    // "all" becomes 0, the value Class() takes as no limit. Any other text falls through to
    // Number(), which refuses it. The upper bound 4.2e9 lies below 2^32, so the later conversion
    // to 32 bits cannot overflow.
    if (v.isString() && v.toString() == "all") return 0;
    return Number(o, key, entry, fallback, 0, 4.2e9);
  }

  std::uint8_t Colour(const QJsonObject& o, const char* key, const std::string& entry,
                      std::uint8_t fallback) const {
    // Accepts a name from kColours or an index 0 to 31. Indexes 16 to 23 and 31 have no name there
    // and can be given only as numbers.
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return fallback;
    if (v.isString()) {
      const std::string s = v.toString().toStdString();
      for (const auto& [name, index] : kColours)
        if (s == name) return std::uint8_t(index);
      Fail(entry, "\"" + std::string(key) + "\": unknown colour \"" + s + "\"");
    }
    return std::uint8_t(Number(o, key, entry, fallback, 0, 31));
  }

  // An absent pen is 0, "solid". The names cover 0 to 6; 7 can be given only as a number.
  std::uint8_t Pen(const QJsonObject& o, const std::string& entry) const {
    const QJsonValue v = o.value("pen");
    if (v.isUndefined() || v.isNull()) return 0;
    if (v.isString()) {
      const std::string s = v.toString().toStdString();
      for (std::size_t i = 0; i < std::size(kPens); ++i)
        if (s == kPens[i]) return std::uint8_t(i);
      Fail(entry, "\"pen\": unknown pen style \"" + s + "\"");
    }
    return std::uint8_t(Number(o, "pen", entry, 0, 0, 7));
  }

  // "solid" ... "diagcross", "pattern N" (N 0..19), or the fill index 0..27.
  std::uint8_t Fill(const QJsonObject& o, const std::string& entry) const {
    const QJsonValue v = o.value("fill");
    if (v.isUndefined() || v.isNull()) return 0;
    if (v.isString()) {
      const std::string s = v.toString().toStdString();
      for (std::size_t i = 0; i < std::size(kBrushes); ++i)
        if (s == kBrushes[i]) return std::uint8_t(i);
      // The number after the eight characters of "pattern " is added to 8, so "pattern 5" gives 13
      // and "pattern 19" gives 27, the top of the numeric range accepted below.
      if (s.rfind("pattern ", 0) == 0) {
        try {
          std::size_t used = 0;
          const int n = std::stoi(s.substr(8), &used);
          // stoi stops at the first character that is no digit. Comparing the characters used with
          // the length of the rest refuses "pattern 5x", which would otherwise pass as 5.
          if (used == s.size() - 8 && n >= 0 && n <= 19) return std::uint8_t(8 + n);
        } catch (const std::exception&) {
        }
      }
      Fail(entry, "\"fill\": unknown fill \"" + s + "\" (a brush name or \"pattern 0\" .. \"pattern 19\")");
    }
    return std::uint8_t(Number(o, "fill", entry, 0, 0, 27));
  }

  // A single text is shorthand for a list of one. Absent or null gives an empty list, and what
  // that means is up to the caller: every layer for "layers", a mistake for "rows".
  std::vector<std::string> TextList(const QJsonValue& v, const std::string& entry, const char* key) const {
    std::vector<std::string> out;
    if (v.isUndefined() || v.isNull()) return out;
    if (v.isString()) return {CleanText(v, entry, key)};
    if (!v.isArray()) Fail(entry, std::string("\"") + key + "\" must be a text or a list of texts");
    for (const QJsonValue& e : v.toArray()) {
      if (!e.isString()) Fail(entry, std::string("\"") + key + "\" must hold texts only");
      out.push_back(CleanText(e, entry, key));
    }
    return out;
  }

  // Both keys may be left out; without "layers" the selection applies to every layer.
  Selector ParseSelector(const QJsonValue& v, const std::string& entry) const {
    if (!v.isObject()) Fail(entry, "a selection must be an object with \"layers\" and \"where\"");
    const QJsonObject o = v.toObject();
    KnownKeys(o, kSelectorKeys, entry);
    Selector s;
    s.layers = TextList(o.value("layers"), entry, "layers");
    s.where = Text(o, "where", entry, false);
    return s;
  }

  void Attributes(const QJsonArray& arr, Style& st) const {
    // The codes met so far, to refuse a second attribute with the same one.
    std::set<std::string> seen;
    for (int i = 0; i < arr.size(); ++i) {
      const std::string entry = "attribute " + std::to_string(i + 1);
      if (!arr[i].isObject()) Fail(entry, "must be an object");
      const QJsonObject o = arr[i].toObject();
      KnownKeys(o, kAttributeKeys, entry);
      StyleAttribute a;
      a.code = Text(o, "code", entry);
      // Each of the two characters may be anything from '0' to 'z' in ASCII order, which takes in
      // digits and letters and also the signs between them.
      if (a.code.size() != 2 || a.code[0] < '0' || a.code[1] < '0' || a.code[0] > 'z' || a.code[1] > 'z')
        Fail(entry, "\"code\" must be two characters, such as \"09\"");
      // Once the code is known to be well formed, messages name the attribute by it rather than by
      // its place in the list.
      const std::string e2 = "attribute " + a.code;
      if (!seen.insert(a.code).second) Fail(e2, "the code is given twice");
      a.name = Text(o, "name", e2);
      // The limit of 30 applies to the length after Utf8ToCp1251, not to the bytes of the UTF-8
      // text.
      if (a.name.empty() || Utf8ToCp1251(a.name).size() > 30)
        Fail(e2, "\"name\" must have 1 to 30 characters");
      const std::string type = Text(o, "type", e2);
      if (type != "N" && type != "T" && type != "C") Fail(e2, "\"type\" must be \"N\", \"T\" or \"C\"");
      a.type = type[0];
      a.thousandsCode = Text(o, "thousands", e2, false);
      if (!a.thousandsCode.empty() && a.type != 'N') Fail(e2, "\"thousands\" is for 'N' attributes only");
      st.attributes.push_back(a);
    }
    // A second pass, because "thousands" may name an attribute that stands later in the list.
    for (const StyleAttribute& a : st.attributes) {
      if (a.thousandsCode.empty()) continue;
      const int t = st.FindAttribute(a.thousandsCode);
      if (t < 0 || st.attributes[std::size_t(t)].type != 'N')
        Fail("attribute " + a.code,
             "\"thousands\" names \"" + a.thousandsCode + "\", which is no 'N' attribute of the style");
    }
    // The object name must be declared here even though no class may map it: Class() refuses "09"
    // among a class's attributes, as its value comes from "name_field".
    const int name = st.FindAttribute("09");
    if (name < 0) Fail("", "the attributes lack the object name \"09\" (type \"T\")");
    if (st.attributes[std::size_t(name)].type != 'T')
      Fail("attribute 09", "the object name must have type \"T\"");
  }

  // One symbol: {"anchor": [column, row], "rows": [16 texts of 16 '#' or '.']}, with a
  // "name" when it is listed among the style's symbols.
  StyleSymbol Symbol(const QJsonObject& o, const std::string& entry) const {
    StyleSymbol s;
    // A missing "anchor" or one that is no list turns into an empty array and fails the size test
    // below.
    const QJsonArray anchor = o.value("anchor").toArray();
    // toInt(-1) gives -1 for a number that is not whole, so an anchor such as 2.5 is refused along
    // with negative ones.
    if (anchor.size() != 2 || !anchor[0].isDouble() || !anchor[1].isDouble() || anchor[0].toInt(-1) < 0 ||
        anchor[0].toInt() > 15 || anchor[1].toInt(-1) < 0 || anchor[1].toInt() > 15)
      Fail(entry, "\"anchor\" must be [column, row], each 0 .. 15");
    s.anchorX = std::uint8_t(anchor[0].toInt());
    s.anchorY = std::uint8_t(anchor[1].toInt());
    const std::vector<std::string> rows = TextList(o.value("rows"), entry, "rows");
    if (rows.size() != 16) Fail(entry, "\"rows\" must hold 16 rows of 16 characters ('#' drawn, '.' empty)");
    for (std::size_t r = 0; r < 16; ++r) {
      if (rows[r].size() != 16 || rows[r].find_first_not_of("#.") != std::string::npos)
        Fail(entry, "row " + std::to_string(r + 1) + " must be 16 characters of '#' and '.'");
      // Column c is bit c, so the leftmost column is the lowest bit: a row that starts "#.#" and
      // is otherwise empty becomes 5.
      for (int c = 0; c < 16; ++c)
        if (rows[r][std::size_t(c)] == '#') s.rows[r] = std::uint16_t(s.rows[r] | (1u << c));
    }
    return s;
  }

  void Symbols(const QJsonArray& arr, Style& st) const {
    for (int i = 0; i < arr.size(); ++i) {
      std::string entry = "symbol " + std::to_string(i + 1);
      if (!arr[i].isObject()) Fail(entry, "must be an object");
      const QJsonObject o = arr[i].toObject();
      KnownKeys(o, kSymbolKeys, entry);
      const std::string name = Text(o, "name", entry);
      // From here on the messages name the symbol instead of its place in the list.
      entry = "symbol \"" + name + "\"";
      for (const StyleSymbol& other : st.symbols)
        if (other.name == name) Fail(entry, "the name is given twice");
      StyleSymbol s = Symbol(o, entry);
      s.name = name;
      // The position in st.symbols is what a class stores, so the order must not change once
      // classes have been read.
      st.symbols.push_back(s);
    }
  }

  // Reads one class, with index counted from 0. Later steps rest on earlier ones: the kind decides
  // whether "symbol" and "derive" are valid, the colour is the default of the outline, and the
  // attribute mappings must be complete before "draw" is checked. The class joins st.classes at
  // the very end.
  void Class(const QJsonValue& v, int index, Style& st) const {
    std::string entry = "class " + std::to_string(index + 1);
    if (!v.isObject()) Fail(entry, "must be an object");
    const QJsonObject o = v.toObject();
    StyleClass c;
    c.code = Text(o, "code", entry);
    if (c.code.size() != 8 || c.code.find_first_not_of("0123456789") != std::string::npos)
      Fail(entry, "\"code\" must be eight digits");
    // The code makes the entry easier to find in the file, and c.entry keeps the text so that a
    // later class with the same code and kind can point back to this one.
    entry += " (" + c.code + ")";
    c.entry = entry;
    KnownKeys(o, kClassKeys, entry);
    const std::string kind = Text(o, "kind", entry);
    for (std::size_t k = 0; k < 4; ++k)
      if (kind == kKinds[k]) c.kind = std::uint8_t(k + 1);
    if (!c.kind) Fail(entry, "\"kind\" must be \"point\", \"line\", \"area\" or \"text\"");
    c.name = Text(o, "name", entry);
    // As with attributes, the length is that of the name after Utf8ToCp1251.
    const std::size_t nameBytes = Utf8ToCp1251(c.name).size();
    if (nameBytes == 0 || nameBytes > 40) Fail(entry, "\"name\" must have 1 to 40 characters");
    // For all three denominators 0, "all" and an absent key come to the same value, 0.
    const double minDen = Denominator(o, "min_scale", entry, 0);
    const double maxDen = Denominator(o, "max_scale", entry, 0);
    const double thinDen = Denominator(o, "thin_scale", entry, 0);
    c.minDenominator = std::uint32_t(minDen);
    c.maxDenominator = std::uint64_t(maxDen);
    c.minScale = ScaleNumberOf(minDen);
    // No upper limit becomes the largest scale number, not the 0 that ScaleNumberOf would return
    // for it. A limit of 1000000 gives 1000.
    c.maxScale = maxDen > 0 ? ScaleNumberOf(maxDen) : 65535;
    c.thinScale = ScaleNumberOf(thinDen);
    // Compared on the denominators, before rounding. Equal limits are allowed, and a missing upper
    // limit is not compared at all.
    if (maxDen > 0 && maxDen < minDen)
      Fail(entry, "\"max_scale\" lies below \"min_scale\": the class would never show");
    c.color = Colour(o, "color", entry, 0);
    c.pen = Pen(o, entry);
    c.width = std::uint8_t(Number(o, "width", entry, 1, 0, 255));
    c.fill = Fill(o, entry);
    // Without "outline" the area's edge takes the class's own colour, which is why "color" is read
    // first.
    c.outline = Colour(o, "outline", entry, c.color);
    const QJsonValue sym = o.value("symbol");
    if (c.kind == 1 && sym.isObject()) {
      // A symbol of the class's own, drawn in its 16 rows right here.
      if (st.symbols.size() >= 255) Fail(entry, "the style has 255 symbols already");
      // Taken before the symbol is appended, so that it is the position the new symbol will get.
      c.symbol = std::uint8_t(st.symbols.size());
      KnownKeys(sym.toObject(), kOwnSymbolKeys, entry + ": \"symbol\"");
      st.symbols.push_back(Symbol(sym.toObject(), entry + ": \"symbol\""));
    } else if (c.kind == 1) {
      if (!sym.isString())
        Fail(entry,
             "a point class needs \"symbol\": the name of one of the style's symbols, or one of its own");
      const std::string name = CleanText(sym, entry, "symbol");
      bool found = false;
      for (std::size_t i = 0; i < st.symbols.size(); ++i)
        if (st.symbols[i].name == name) c.symbol = std::uint8_t(i), found = true;
      if (!found) Fail(entry, "\"symbol\": the style has no symbol \"" + name + "\"");
    }
    // The listed styles are joined bit by bit, so their order and repeats do not matter.
    for (const std::string& bit : TextList(o.value("font_style"), entry, "font_style")) {
      bool known = false;
      for (const auto& [name, value] : kFontBits)
        if (bit == name) c.fontStyle = std::uint8_t(c.fontStyle | value), known = true;
      if (!known)
        Fail(entry, "\"font_style\": unknown style \"" + bit + "\" (strike, underline, italic, bold)");
    }
    c.fontSize = std::uint8_t(Number(o, "font_size", entry, 0, 0, 255));

    // An absent or empty "derive" leaves the class an ordinary one that lives on its selections.
    const std::string derive = Text(o, "derive", entry, false);
    if (derive == "sea") {
      if (c.kind != 3) Fail(entry, "\"derive\": \"sea\" needs an area class");
      c.derive = Derive::Sea;
    } else if (derive == "country") {
      if (c.kind != 2 && c.kind != 3) Fail(entry, "\"derive\": \"country\" needs a line or an area class");
      c.derive = Derive::Country;
    } else if (!derive.empty()) {
      Fail(entry, "\"derive\": unknown value \"" + derive + "\" (\"sea\" or \"country\")");
    }
    const QJsonValue sel = o.value("select");
    if (sel.isObject()) {
      c.select.push_back(ParseSelector(sel, entry));
    } else if (sel.isArray()) {
      for (const QJsonValue& s : sel.toArray()) c.select.push_back(ParseSelector(s, entry));
    } else if (c.derive != Derive::Country || !sel.isUndefined()) {
      // Reached when "select" is missing from a class that needs one, or is present but neither an
      // object nor a list. The second case holds for country classes too, so an explicit null is
      // refused there.
      Fail(entry, "\"select\" must be a selection or a list of them");
    }
    // The country's own classes take the outline "clip" found and need no selection.
    if (c.select.empty() && c.derive != Derive::Country)
      Fail(entry, "\"select\" is empty: the class would take nothing");
    c.nameFields = TextList(o.value("name_field"), entry, "name_field");
    // Leaving the key out means the field "name", whereas null or an empty list leaves the class
    // without name fields. Hence the test for the key itself and not for an empty result.
    if (!o.contains("name_field")) c.nameFields = {"name"};
    const QJsonValue attrs = o.value("attributes");
    if (!attrs.isUndefined() && !attrs.isArray()) Fail(entry, "\"attributes\" must be a list");
    for (const QJsonValue& a : attrs.toArray()) {
      if (!a.isObject()) Fail(entry, "each attribute must be {\"code\": ..., \"field\": ...}");
      KnownKeys(a.toObject(), kMappingKeys, entry + ": an attribute");
      AttrMapping m;
      m.code = Text(a.toObject(), "code", entry);
      m.field = Text(a.toObject(), "field", entry);
      // Mappings must refer to attributes declared by the style, which is why the attributes are
      // read before any class.
      if (st.FindAttribute(m.code) < 0)
        Fail(entry, "attribute \"" + m.code + "\" is not among the style's attributes");
      if (m.code == "09") Fail(entry, "the name \"09\" comes from \"name_field\", not from \"attributes\"");
      c.attributes.push_back(m);
    }
    // Fractions are allowed here and in the two distances below. 0, the default, means that the
    // class has no point radius.
    c.pointRadius = Number(o, "point_radius", entry, 0, 0, 100000, false);
    if (c.pointRadius > 0 && c.kind != 3) Fail(entry, "\"point_radius\" is for area classes");
    c.pointMark = Number(o, "point_mark", entry, 0, 0, 100000, false);
    if (c.pointMark > 0 && c.pointRadius <= 0) Fail(entry, "\"point_mark\" needs \"point_radius\"");
    c.labelSpacing = Number(o, "label_spacing", entry, 20000, 0, 1e7, false);
    c.overview = Flag(o, "overview", entry, false);
    c.clip = Flag(o, "clip", entry, true);
    c.once = Flag(o, "once", entry, false);
    // Code and kind together identify a class, so a line class and an area class may share one
    // code.
    for (const StyleClass& other : st.classes)
      if (other.code == c.code && other.kind == c.kind)
        Fail(entry, "the same code and kind as " + other.entry);
    // Must come after the mappings above, because "suffix" and "ref" are checked against the
    // attributes the class carries.
    if (o.contains("draw")) Draw(o.value("draw"), c, st);
    if (o.contains("main_division")) {
      const std::string field = Text(o, "main_division", entry);
      if (field.empty()) Fail(entry, "\"main_division\" must name the field of the administrative level");
      // Remembers where the extra mapping will stand. Its empty code cannot match an attribute of
      // the style, since those codes have two characters.
      c.levelAt = int(c.attributes.size());
      c.attributes.push_back({"", field});
    }
    if (st.nameLanguage && !c.nameFields.empty()) {
      // Points at the first of two neighbouring mappings: the German name, then the language tag.
      // For a class with three attributes and a "main_division", levelAt is 3, languageAt 4, and
      // the tag stands at 5.
      c.languageAt = int(c.attributes.size());
      c.attributes.push_back({"", st.nameLanguage->germanName});
      c.attributes.push_back({"", st.nameLanguage->languageTag});
    }
    st.classes.push_back(std::move(c));
  }

  // A class's drawing rules: the keys and values of its class/qx.drw statement, read by
  // the same reader the viewer uses, so that a style never writes rules a set cannot hold.
  void Draw(const QJsonValue& v, const StyleClass& c, Style& st) const {
    const std::string entry = c.entry + ": \"draw\"";
    if (!v.isObject()) Fail(entry, "must be an object of drawing rules");
    const QJsonObject o = v.toObject();
    KnownKeys(o, kDrawKeys, entry);
    // Builds one line of the rule language, such as "class 12345678 2 width=3", with the kind as
    // its number.
    std::string statement = "class " + c.code + " " + std::to_string(int(c.kind));
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string key = it.key().toStdString();
      if (key == "about") continue;
      std::string value;
      if (it.value().isDouble()) {
        // No range is checked here; that is left to ParseDrawRules when Rules() is called below.
        value = Format(it.value().toDouble());
      } else if (it.value().isString()) {
        value = CleanText(it.value(), entry, key.c_str());
      } else {
        Fail(entry, "\"" + key + "\" must be a text or a number");
      }
      // Words in the statement are separated by blanks, so a value with one inside would be taken
      // as a further rule.
      if (value.empty() || value.find_first_of(" \t") != std::string::npos)
        Fail(entry, "\"" + key + "\" must be one word, such as \"10-12@12000-2000\"");
      if ((key == "suffix" || key == "ref") &&
          std::none_of(c.attributes.begin(), c.attributes.end(),
                       [&](const AttrMapping& m) { return m.code == value; }))
        Fail(entry, "\"" + key + "\" names attribute \"" + value + "\", which the class does not carry");
      const std::string rule = key + "=" + value;
      // Each rule is first parsed alone and the result dropped. This way the message can name the
      // key at fault, which an error from the whole statement might not.
      Rules("class " + c.code + " " + std::to_string(int(c.kind)) + " " + rule, entry,
            "\"" + key + "\": \"" + value + "\" is out of its form or range (the README lists them)");
      statement += " " + rule;
    }
    // Parses all rules together, the result that is kept. The empty reason lets the reader's own
    // explanation through, for mistakes that show only in combination.
    TDrawRules one = Rules(statement, entry, "");
    // drawRules stays unset in a style without "draw", "halo" or "gap", so it is created by
    // whichever of them comes first.
    if (!st.drawRules) st.drawRules.emplace();
    st.drawRules->Classes.push_back(std::move(one.Classes.at(0)));
  }

  // "halo": {"color": "R,G,B", "pixels": N} and "gap": N, the rules every caption keeps.
  void Spacing(const QJsonObject& root, Style& st) const {
    // Returning early keeps drawRules unset when neither key is there.
    if (!root.contains("halo") && !root.contains("gap")) return;
    std::string text;
    if (root.contains("halo")) {
      if (!root.value("halo").isObject()) Fail("halo", "must be {\"color\": \"R,G,B\", \"pixels\": N}");
      const QJsonObject h = root.value("halo").toObject();
      KnownKeys(h, kHaloKeys, "halo");
      // A halo given without details is white and 2 pixels wide.
      const std::string colour = Text(h, "color", "halo", false, "255,255,255");
      const double pixels = Number(h, "pixels", "halo", 2, 0, 4);
      // A blank would split the colour into two words and shift the pixel count in the statement
      // built next.
      if (colour.find_first_of(" \t") != std::string::npos) Fail("halo", "\"color\" must be R,G,B");
      text += "halo " + colour + " " + Format(pixels) + "\n";
    }
    if (root.contains("gap")) text += "gap " + Format(Number(root, "gap", "gap", 0, 0, 32)) + "\n";
    // "halo" and "gap" are parsed in one go, and a mistake is reported under "halo" when both are
    // there.
    const TDrawRules spacing = Rules(text, root.contains("halo") ? "halo" : "gap",
                                     "out of range (halo: \"R,G,B\" and 0-4 pixels; gap: 0-32)");
    if (!st.drawRules) st.drawRules.emplace();
    // Copies the three general values one by one, because the classes' rules may already be in
    // st.drawRules and replacing the whole would lose them. With only one of the two keys given,
    // the other values are those ParseDrawRules gives without a statement for them.
    st.drawRules->HaloColor = spacing.HaloColor;
    st.drawRules->HaloPixels = spacing.HaloPixels;
    st.drawRules->Gap = spacing.Gap;
  }

  // Adds the heading line that the rule reader expects and turns its DataError into a StyleError
  // for the entry. An empty why passes on the reader's own detail.
  TDrawRules Rules(const std::string& statements, const std::string& entry, const std::string& why) const {
    try {
      return ParseDrawRules("qxdraw 1\n" + statements + "\n", file_);
    } catch (const DataError& e) {
      Fail(entry, why.empty() ? e.report().detail : why);
    }
  }

  void Osm(const QJsonObject& o, Style& st) const {
    for (auto it = o.begin(); it != o.end(); ++it) {
      const std::string key = it.key().toStdString();
      if (key == "closed_ways_are_polygons") {
        st.osmClosedWaysArePolygons = TextList(it.value(), "osm", "closed_ways_are_polygons");
      } else if (key == "points" || key == "lines" || key == "multipolygons" || key == "multilinestrings" ||
                 key == "other_relations") {
        // Each layer key is kept with its list of texts, where a single text counts as a list of
        // one; a null value gives the layer an empty list.
        st.osmLayers.emplace_back(key, TextList(it.value(), "osm", key.c_str()));
      } else {
        Fail("osm", "unknown key \"" + key + "\"");
      }
    }
  }

private:
  // The start of each message that Fail builds.
  std::string file_;
};

// Line and column of a byte offset, for the JSON parser's errors.
std::string Where(const QByteArray& text, int offset) {
  // Both counts start at 1, and the column counts bytes, so a letter that takes two bytes in UTF-8
  // moves it by two. The loop also stops at the end of the text, should the offset lie beyond it.
  int line = 1, column = 1;
  for (int i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n')
      ++line, column = 1;
    else
      ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// Works on text already in memory; file serves only for messages and is kept in the result.
// Nothing partial is returned: the first mistake throws.
Style ParseStyle(const std::string& json, const std::string& file) {
  const QByteArray bytes(json.data(), qsizetype(json.size()));
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  // Syntax errors are reported by line and column, since no entry is known yet. Later checks work
  // on the parsed tree and name the entry instead.
  if (err.error != QJsonParseError::NoError)
    throw StyleError(file + ": " + Where(bytes, err.offset) + ": " + err.errorString().toStdString());
  if (!doc.isObject()) throw StyleError(file + ": the style must be a JSON object");
  const QJsonObject root = doc.object();
  Parser p(file);
  p.KnownKeys(root, kRootKeys, "");
  Style st;
  st.file = file;
  if (!root.value("attributes").isArray()) p.Fail("", "\"attributes\" must be a list");
  // Comes first because the classes look up their mappings in st.attributes.
  p.Attributes(root.value("attributes").toArray(), st);
  // Optional, as a style may have no point classes or draw each symbol within its class. When
  // present it must be read before the classes, which search these names.
  if (root.contains("symbols")) {
    if (!root.value("symbols").isArray()) p.Fail("", "\"symbols\" must be a list");
    p.Symbols(root.value("symbols").toArray(), st);
  }
  if (!root.value("classes").isArray() || root.value("classes").toArray().isEmpty())
    p.Fail("", "\"classes\" must be a list of at least one class");
  const QJsonArray classes = root.value("classes").toArray();
  if (classes.size() > 255) p.Fail("", std::to_string(classes.size()) + " classes: a map holds at most 255");
  // Read ahead of the classes: Class() copies these two fields into each class that has name
  // fields. Either key may be left out and is then an empty text.
  if (root.contains("name_language")) {
    if (!root.value("name_language").isObject())
      p.Fail("name_language", "must be {\"german_name\": FIELD, \"language\": FIELD}");
    const QJsonObject o = root.value("name_language").toObject();
    p.KnownKeys(o, kNameLanguageKeys, "name_language");
    st.nameLanguage = NameLanguageFields{p.Text(o, "german_name", "name_language", false),
                                         p.Text(o, "language", "name_language", false)};
  }
  // Classes keep the order of the file, and the index gives the number used in their messages.
  for (int i = 0; i < classes.size(); ++i) p.Class(classes[i], i, st);
  p.Spacing(root, st);
  if (root.contains("builtup")) st.builtup = p.ParseSelector(root.value("builtup"), "builtup");
  if (root.contains("builtup_buildings"))
    st.builtupBuildings = p.ParseSelector(root.value("builtup_buildings"), "builtup_buildings");
  if (root.contains("place_outlines"))
    st.placeOutlines = p.ParseSelector(root.value("place_outlines"), "place_outlines");
  if (root.contains("places_from_areas"))
    st.placesFromAreas = p.ParseSelector(root.value("places_from_areas"), "places_from_areas");
  if (root.contains("clip")) {
    const QJsonValue clip = root.value("clip");
    // One selection may stand without a list around it. In a list the entries are numbered from 1
    // in messages.
    if (clip.isArray()) {
      const QJsonArray list = clip.toArray();
      for (int i = 0; i < list.size(); ++i)
        st.clip.push_back(p.ParseSelector(list[i], "clip " + std::to_string(i + 1)));
    } else {
      st.clip.push_back(p.ParseSelector(clip, "clip"));
    }
  }
  if (root.contains("credit")) {
    const QJsonValue credit = root.value("credit");
    // A single credit is trimmed before the check for control characters, so a line break at its
    // end does no harm, while one in the middle is refused. Texts in a list are not trimmed.
    if (credit.isString())
      st.credits = {p.CleanText(QJsonValue(credit.toString().trimmed()), "credit", "credit")};
    else
      st.credits = p.TextList(credit, "credit", "credit");
    // A credit of blanks alone is empty after trimming and is dropped here, leaving the style with
    // no credit line.
    std::erase_if(st.credits, [](const std::string& c) { return c.empty(); });
  }
  if (root.contains("osm")) {
    if (!root.value("osm").isObject()) p.Fail("osm", "must be an object");
    p.Osm(root.value("osm").toObject(), st);
  }
  return st;
}

// Reads the file, limited to kMaxStyleBytes, and parses it. The path doubles as the name used in
// messages.
Style LoadStyle(const std::string& path) {
  std::string text;
  try {
    text = ReadRegularFile(path, kMaxStyleBytes, "a style");
  } catch (const StyleError&) {
    throw;
  } catch (const InputError& e) {
    // A failed read is passed on as a StyleError with the same text, so callers meet one type of
    // error whether the file cannot be read or its content is wrong.
    throw StyleError(e.what());
  }
  return ParseStyle(text, path);
}

}  // namespace qx::import
