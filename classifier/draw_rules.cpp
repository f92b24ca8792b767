/*
 * Turns the text form of the drawing rules into a TDrawRules and back, and works out name sizes
 * and line widths for a scale denominator. ReadDrawRulesFile hands the file's bytes to
 * ParseDrawRules, which takes them line by line and passes class lines through ClassStatement to
 * ClassKey. The first line out of form throws a DataError with its line number, so a caller never
 * receives half-read rules. DrawRulesText writes the grammar the parser reads, so a change to a
 * key has to be made on both sides.
 */
#include "classifier/draw_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <span>
#include <string_view>

#include "classifier/binary_io.h"
#include "classifier/data_error.h"

namespace qx {
namespace {

// Only builds the error; the caller throws it. The loss is the whole file because one bad line
// stops the parse.
DataError LineDamage(const std::string& path, int line, const std::string& detail) {
  return DataError(
      DamageReport{path, "строка " + std::to_string(line), {}, Damage::Other, detail, Loss::File, 1});
}

// Keeps empty parts: "1,,2" gives three parts and an empty text gives one. Callers can therefore
// check the exact number of parts and leave the empty ones for Number to refuse. The parts are
// views into s and live no longer than its text.
std::vector<std::string_view> Split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = s.find(sep, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Words of a statement: runs of characters between spaces or tabs.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of the line leave an empty run, which is not a word.
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      // Lead bytes 0xC0 and 0xC1 could only start overlong forms and are left out of the range, so
      // two-byte sequences need no check of the decoded value below.
      n = 1, cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2, cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3, cp = b & 0x07;
    } else {
      return false;
    }
    for (int k = 1; k <= n; ++k) {
      // A sequence cut off by the end of the text is refused before its missing bytes are read.
      if (i + k >= s.size()) return false;
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 decodes to 0 (overlong), ED A0 80 to
    // 0xD800 (a surrogate) and F4 90 80 80 to 0x110000 (past the end).
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

// A whole unsigned number in [lo, hi], digits only.
bool Number(std::string_view s, std::uint64_t lo, std::uint64_t hi, std::uint64_t& out) {
  // Ten digits always fit 64 bits, so the conversion cannot overflow. Leading zeros count towards
  // the ten.
  if (s.empty() || s.size() > 10) return false;
  // Needed because from_chars stops at the first non-digit and would accept "12x" as 12.
  for (char c : s)
    if (c < '0' || c > '9') return false;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc() && out >= lo && out <= hi;
}

// Leaves out untouched on failure. The cast does not check anything, so hi must fit T.
template <typename T>
bool NumberAs(std::string_view s, std::uint64_t lo, std::uint64_t hi, T& out) {
  std::uint64_t v = 0;
  if (!Number(s, lo, hi, v)) return false;
  out = T(v);
  return true;
}

// Channels are stored as they are read, so a failure can leave c partly changed; callers give up
// the whole result on false.
bool Color(std::string_view s, TRulesColor& c) {
  const auto p = Split(s, ',');
  return p.size() == 3 && NumberAs(p[0], 0, 255, c.R) && NumberAs(p[1], 0, 255, c.G) &&
         NumberAs(p[2], 0, 255, c.B);
}

// Has ten digits, the most Number accepts; a limit with eleven would need that length check
// changed as well.
constexpr std::uint64_t kMaxDenominator = 1'000'000'000;

// One KEY=VALUE of a class statement into rule; false when the value is out of form.
bool ClassKey(std::string_view key, std::string_view value, TClassDrawRule& rule) {
  if (key == "label") {
    static constexpr std::pair<std::string_view, TLabelPlace> kPlaces[] = {{"point", TLabelPlace::Point},
                                                                           {"line", TLabelPlace::Line},
                                                                           {"area", TLabelPlace::Area},
                                                                           {"none", TLabelPlace::None}};
    for (const auto& [name, place] : kPlaces)
      if (value == name) return rule.Label = place, true;
    return false;
  }
  if (key == "font") {
    if (value == "sans") return rule.Face = TLabelFace::Sans, true;
    if (value == "serif") return rule.Face = TLabelFace::Serif, true;
    return false;
  }
  if (key == "style") {
    for (std::string_view s : Split(value, ',')) {
      // The last Bold only gives the reference something to bind to for an unknown letter, which
      // the next line refuses. A flag already set is refused as well, so "b,b" is out of form.
      bool& flag = s == "b" ? rule.Bold : s == "i" ? rule.Italic : s == "u" ? rule.Underline : rule.Bold;
      if ((s != "b" && s != "i" && s != "u") || flag) return false;
      flag = true;
    }
    return true;
  }
  if (key == "color") return Color(value, rule.Color);
  // The form is MIN-MAX@FAR-NEAR: in "8-14@50000-10000" names grow from 8 pixels at 1:50000 to 14
  // at 1:10000.
  if (key == "size") {
    const auto at = Split(value, '@');
    if (at.size() != 2) return false;
    const auto px = Split(at[0], '-'), den = Split(at[1], '-');
    // The order of the tests matters: the smaller pixel size and the near denominator are read
    // first because they are the lower bounds for their partners. Equal values are allowed.
    return px.size() == 2 && den.size() == 2 && NumberAs(px[0], 1, kMaxCaptionPixels, rule.MinPixels) &&
           NumberAs(px[1], std::uint64_t(rule.MinPixels), kMaxCaptionPixels, rule.MaxPixels) &&
           NumberAs(den[1], 1, kMaxDenominator, rule.NearDenominator) &&
           NumberAs(den[0], rule.NearDenominator, kMaxDenominator, rule.FarDenominator);
  }
  if (key == "names") return NumberAs(value, 1, kMaxDenominator, rule.NamesFrom);
  if (key == "priority") return NumberAs(value, 0, 255, rule.Priority);
  if (key == "spacing") return NumberAs(value, 32, 100000, rule.Spacing);
  if (key == "minpx") return NumberAs(value, 0, 4096, rule.MinPixelsOnScreen);
  if (key == "suffix" || key == "ref") {
    if (value.size() != 2) return false;
    for (char c : value)
      if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
    (key == "ref" ? rule.Ref : rule.Suffix) = std::string(value);
    return true;
  }
  if (key == "width") {
    const auto stops = Split(value, ',');
    if (stops.size() > 8) return false;
    for (std::string_view s : stops) {
      const auto p = Split(s, '@');
      TWidthStop stop;
      if (p.size() != 2 || !NumberAs(p[0], 1, 64, stop.Pixels) ||
          !NumberAs(p[1], 1, kMaxDenominator, stop.Denominator))
        return false;
      // Denominators must fall strictly from stop to stop, as LineWidthPixels relies on that
      // order: "1@50000,3@10000" passes and the reverse is refused.
      if (!rule.Widths.empty() && stop.Denominator >= rule.Widths.back().Denominator) return false;
      rule.Widths.push_back(stop);
    }
    return true;
  }
  if (key == "casing") {
    const auto p = Split(value, ',');
    // Parsed into a local first, so CasingColor is set only when all four numbers are good.
    TRulesColor c;
    if (p.size() != 4 || !NumberAs(p[0], 0, 255, c.R) || !NumberAs(p[1], 0, 255, c.G) ||
        !NumberAs(p[2], 0, 255, c.B) || !NumberAs(p[3], 0, 16, rule.CasingPixels))
      return false;
    rule.CasingColor = c;
    return true;
  }
  // An unknown key is refused just like a bad value, so a misspelt rule is reported and not
  // skipped.
  return false;
}

// Reads "class CODE KIND" and then KEY=VALUE words in any order. ClassKey gets a fresh rule and
// each key at most once, which its width list needs in order to start empty.
TClassDrawRule ClassStatement(const std::vector<std::string_view>& words, const std::string& path, int line) {
  TClassDrawRule rule;
  if (words.size() < 3 || words[1].size() != 8 ||
      !std::all_of(words[1].begin(), words[1].end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw LineDamage(path, line, "класс: ожидался код из восьми цифр и вид объектов");
  rule.Code = std::string(words[1]);
  if (!NumberAs(words[2], 1, 4, rule.Kind))
    throw LineDamage(path, line, "класс " + rule.Code + ": вид объектов не 1-4");
  std::vector<std::string_view> seen;
  for (std::size_t i = 3; i < words.size(); ++i) {
    const std::size_t eq = words[i].find('=');
    const std::string_view key = words[i].substr(0, eq);
    // The test for a missing "=" comes first, because eq + 1 would wrap to 0 and pass the whole
    // word as the value.
    if (eq == std::string_view::npos || std::find(seen.begin(), seen.end(), key) != seen.end() ||
        !ClassKey(key, words[i].substr(eq + 1), rule))
      throw LineDamage(path, line,
                       "класс " + rule.Code + ": недопустимое правило \"" + std::string(words[i]) + "\"");
    seen.push_back(key);
  }
  return rule;
}

// Written without blanks, since Words would split the colour at them.
std::string ColorText(const TRulesColor& c) {
  return std::to_string(c.R) + "," + std::to_string(c.G) + "," + std::to_string(c.B);
}

}  // namespace

// The pointer leads into Classes and is valid only until that vector changes.
const TClassDrawRule* TDrawRules::Find(const std::string& code, int kind) const {
  for (const TClassDrawRule& r : Classes)
    if (r.Kind == kind && r.Code == code) return &r;
  return nullptr;
}

// Interpolates on the logarithm of the scale, so each doubling of the denominator changes the size
// by the same amount. With 10 to 20 pixels between 1:40000 and 1:10000, a denominator of 20000
// gives t = log 2 / log 4 = 0.5 and 15 pixels.
int NamePixels(const TClassDrawRule& rule, double denominator) {
  // Keeps the logarithms below away from zero, negative and NaN denominators and from an empty
  // range, where the divisor would be log 1 = 0. An empty range becomes a step at NearDenominator;
  // NaN gets MinPixels.
  if (!(denominator > 0) || rule.FarDenominator <= rule.NearDenominator || denominator >= rule.FarDenominator)
    return denominator <= rule.NearDenominator ? rule.MaxPixels : rule.MinPixels;
  if (denominator <= rule.NearDenominator) return rule.MaxPixels;
  const double t = std::log(rule.FarDenominator / denominator) /
                   std::log(double(rule.FarDenominator) / rule.NearDenominator);
  return int(std::lround(rule.MinPixels + t * (rule.MaxPixels - rule.MinPixels)));
}

// Stops run from the largest denominator down, so the last one that still covers the scale wins.
// With "1@50000,3@10000", 60000 gives 0, 20000 gives 1 and 10000 gives 3. A rule without stops
// gives 0.
int LineWidthPixels(const TClassDrawRule& rule, double denominator) {
  int width = 0;
  for (const TWidthStop& s : rule.Widths)
    if (denominator <= s.Denominator) width = s.Pixels;
  return width;
}

TDrawRules ParseDrawRules(const std::string& text, const std::string& path) {
  TDrawRules rules;
  bool headed = false, haloSeen = false, gapSeen = false;
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    // A last line without a newline ends at the end of the text; start then moves past the size
    // and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    ++number;
    // Must come before the control-character check, which would otherwise refuse files with CR LF
    // line ends.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!ValidUtf8(line)) throw LineDamage(path, number, "текст не в UTF-8");
    for (char c : line)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
        throw LineDamage(path, number, "управляющий символ");
    const auto words = Words(line);
    // Skipped lines have been counted and checked for encoding already, so line numbers match an
    // editor's. A "#" later in a line starts no comment.
    if (words.empty() || words[0].starts_with('#')) continue;
    if (!headed) {
      if (words.size() != 2 || words[0] != "qxdraw")
        throw LineDamage(path, number, "нет заголовка \"qxdraw 1\"");
      if (words[1] != "1")
        throw LineDamage(path, number, "неизвестная версия правил \"" + std::string(words[1]) + "\"");
      headed = true;
    } else if (words[0] == "halo") {
      // haloSeen is tested first, so a repeated halo line throws before it can overwrite the first
      // one.
      if (haloSeen || words.size() != 3 || !Color(words[1], rules.HaloColor) ||
          !NumberAs(words[2], 0, 4, rules.HaloPixels))
        throw LineDamage(path, number, "ореол: ожидалось \"halo R,G,B ТОЛЩИНА\" (0-4), один раз");
      haloSeen = true;
    } else if (words[0] == "gap") {
      if (gapSeen || words.size() != 2 || !NumberAs(words[1], 0, 32, rules.Gap))
        throw LineDamage(path, number, "промежуток: ожидалось \"gap ПИКСЕЛИ\" (0-32), один раз");
      gapSeen = true;
    } else if (words[0] == "class") {
      TClassDrawRule rule = ClassStatement(words, path, number);
      // Code and kind together identify a rule; the same code may appear again with another kind.
      if (rules.Find(rule.Code, rule.Kind))
        throw LineDamage(path, number, "класс " + rule.Code + " указан дважды");
      rules.Classes.push_back(std::move(rule));
    } else {
      throw LineDamage(path, number, "неизвестное правило \"" + std::string(words[0]) + "\"");
    }
  }
  // Reached without a header only when the text is empty or holds nothing but blank and comment
  // lines.
  if (!headed) throw DataError(path, Damage::Truncated, "нет заголовка \"qxdraw 1\"");
  return rules;
}

// nullopt means TryReadWholeFile returned false; text out of form throws from ParseDrawRules, so a
// caller can tell the two apart.
std::optional<TDrawRules> ReadDrawRulesFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!TryReadWholeFile(path, bytes, kMaxDrawRulesBytes)) return std::nullopt;
  return ParseDrawRules(std::string(bytes.begin(), bytes.end()), path);
}

// Writes the rules in a fixed key order; comments and blank lines of a parsed file are not kept in
// TDrawRules and do not come back.
std::string DrawRulesText(const TDrawRules& rules) {
  std::string t = "qxdraw 1\n";
  t += "halo " + ColorText(rules.HaloColor) + " " + std::to_string(rules.HaloPixels) + "\n";
  t += "gap " + std::to_string(rules.Gap) + "\n";
  for (const TClassDrawRule& r : rules.Classes) {
    t += "class " + r.Code + " " + std::to_string(r.Kind);
    // Indexed by the enum's value, so the order must follow TLabelPlace. Default has no word in
    // the grammar and is expressed by leaving the key out.
    static constexpr const char* kPlaces[] = {"", "none", "point", "line", "area"};
    if (r.Label != TLabelPlace::Default) t += std::string(" label=") + kPlaces[int(r.Label)];
    t += r.Face == TLabelFace::Serif ? " font=serif" : " font=sans";
    std::string style;
    for (auto [on, s] : {std::pair{r.Bold, "b"}, std::pair{r.Italic, "i"}, std::pair{r.Underline, "u"}})
      if (on) style += std::string(style.empty() ? "" : ",") + s;
    // An empty "style=" would be refused on reading, so the key is left out when no flag is set.
    if (!style.empty()) t += " style=" + style;
    t += " color=" + ColorText(r.Color);
    // The far denominator goes before the near one, as ClassKey expects.
    t += " size=" + std::to_string(r.MinPixels) + "-" + std::to_string(r.MaxPixels) + "@" +
         std::to_string(r.FarDenominator) + "-" + std::to_string(r.NearDenominator);
    // Zero means no value here and must be left out: the parser accepts names only from 1, and
    // spacing below only from 32.
    if (r.NamesFrom) t += " names=" + std::to_string(r.NamesFrom);
    t += " priority=" + std::to_string(r.Priority);
    if (r.Spacing) t += " spacing=" + std::to_string(r.Spacing);
    if (r.MinPixelsOnScreen) t += " minpx=" + std::to_string(r.MinPixelsOnScreen);
    if (!r.Suffix.empty()) t += " suffix=" + r.Suffix;
    if (!r.Ref.empty()) t += " ref=" + r.Ref;
    // The first stop brings the key and the others a comma, which makes one word of the list;
    // without stops nothing is written.
    for (std::size_t i = 0; i < r.Widths.size(); ++i)
      t += (i ? "," : " width=") + std::to_string(r.Widths[i].Pixels) + "@" +
           std::to_string(r.Widths[i].Denominator);
    if (r.CasingColor) t += " casing=" + ColorText(*r.CasingColor) + "," + std::to_string(r.CasingPixels);
    t += "\n";
  }
  return t;
}

void WriteDrawRulesFile(const std::string& path, const TDrawRules& rules) {
  const std::string text = DrawRulesText(rules);
  WriteWholeFile(
      path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace qx
