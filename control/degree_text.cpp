#include "control/degree_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qx {
namespace {

const char kDegree[] = "\xC2\xB0";      // °
const char kPrime[] = "\xE2\x80\xB2";   // ′
const char kDouble[] = "\xE2\x80\xB3";  // ″

std::string Dms(double v, char plus, char minus) {
  const long long total = std::llround(std::fabs(v) * 3600);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld%s%02lld%s%02lld%s %c", total / 3600, kDegree, total / 60 % 60, kPrime,
                total % 60, kDouble, v < 0 ? minus : plus);
  return buf;
}

std::string Decimal(double v, char plus, char minus) {
  char buf[64];
  // Rounded first, so that a value just below zero is not shown as 0.00000° S.
  const double r = std::round(v * 1e5) / 1e5;
  std::snprintf(buf, sizeof buf, "%.5f%s %c", std::fabs(r), kDegree, r < 0 ? minus : plus);
  return buf;
}

// ---------------------------------------------------------------- reading

struct TToken {
  enum Kind { Number, Deg, Min, Sec, Hemi, Comma } kind = Number;
  double value = 0;
  bool integral = false;  // a number without a fraction
  bool negative = false;  // a number with a minus sign
  char hemi = 0;          // 'N', 'S', 'E', 'W'
};

const char kUsage[] = "нужны широта и долгота, например «47.14, 9.52» или «47°08′23″N 9°31′15″E»";

// The tokens of text, or an error.
bool Tokens(std::string_view s, std::vector<TToken>& out, std::string& error) {
  auto starts = [&](std::size_t i, std::string_view what) { return s.substr(i).starts_with(what); };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
    } else if (starts(i, "\xC2\xA0")) {  // a no-break space
      i += 2;
    } else if (c == ',' || c == ';') {
      out.push_back({TToken::Comma});
      ++i;
    } else if (starts(i, kDegree) || starts(i, "\xC2\xBA")) {  // ° or º
      out.push_back({TToken::Deg});
      i += 2;
    } else if (starts(i, "''")) {
      out.push_back({TToken::Sec});
      i += 2;
    } else if (c == '\'' || starts(i, kPrime) || starts(i, "\xE2\x80\x99")) {  // ' ′ ’
      out.push_back({TToken::Min});
      i += c == '\'' ? 1 : 3;
    } else if (c == '"' || starts(i, kDouble) || starts(i, "\xE2\x80\x9D")) {  // " ″ ”
      out.push_back({TToken::Sec});
      i += c == '"' ? 1 : 3;
    } else if (c == 'N' || c == 'S' || c == 'E' || c == 'W' || c == 'n' || c == 's' || c == 'e' || c == 'w') {
      TToken t{TToken::Hemi};
      t.hemi = char(c & ~0x20);
      out.push_back(t);
      ++i;
    } else if (c == '-' || c == '+' || starts(i, "\xE2\x88\x92") || (c >= '0' && c <= '9') || c == '.') {
      TToken t{TToken::Number};
      if (c == '-' || c == '+') {
        t.negative = c == '-';
        ++i;
      } else if (c != '.' && (c < '0' || c > '9')) {  // − U+2212
        t.negative = true;
        i += 3;
      }
      const std::size_t start = i;
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) ++i;
      const std::string digits(s.substr(start, i - start));
      char* end = nullptr;
      t.value = digits.empty() ? 0 : std::strtod(digits.c_str(), &end);
      if (digits.empty() || digits == "." || end != digits.c_str() + digits.size() ||
          !std::isfinite(t.value)) {
        error = "неверное число в «" + std::string(s) + "»; " + kUsage;
        return false;
      }
      t.integral = digits.find('.') == std::string::npos;
      out.push_back(t);
    } else {
      error = std::string("непонятный знак в «") + std::string(s) + "»; " + kUsage;
      return false;
    }
  }
  return true;
}

struct TCoordinate {
  double value = 0;  // unsigned degrees with their minutes and seconds
  bool negative = false;
  char hemi = 0;
};

class TReader {
public:
  explicit TReader(const std::vector<TToken>& t) : t_(t) {}

  bool Coordinate(TCoordinate& c, std::string& error) {
    if (Is(TToken::Hemi)) c.hemi = t_[i_++].hemi;
    if (!Is(TToken::Number)) return Fail(error, kUsage);
    const TToken deg = t_[i_++];
    c.negative = deg.negative;
    c.value = deg.value;
    const bool marked = Is(TToken::Deg);
    if (marked) ++i_;
    if (marked && Is(TToken::Number) && IsAt(i_ + 1, TToken::Min)) {
      const TToken min = t_[i_];
      i_ += 2;
      if (!deg.integral) return Fail(error, "минуты после дробных градусов");
      if (min.negative || min.value >= 60) return Fail(error, "минуты должны быть от 0 до 60");
      c.value += min.value / 60;
      if (Is(TToken::Number) && IsAt(i_ + 1, TToken::Sec)) {
        const TToken sec = t_[i_];
        i_ += 2;
        if (!min.integral) return Fail(error, "секунды после дробных минут");
        if (sec.negative || sec.value >= 60) return Fail(error, "секунды должны быть от 0 до 60");
        c.value += sec.value / 3600;
      }
    }
    // A letter after a coordinate that had one before it belongs to the next one.
    if (!c.hemi && Is(TToken::Hemi)) c.hemi = t_[i_++].hemi;
    if (c.hemi && c.negative) return Fail(error, "минус вместе с буквой полушария");
    return true;
  }
  void SkipComma() {
    if (Is(TToken::Comma)) ++i_;
  }
  bool AtEnd() const { return i_ == t_.size(); }

private:
  bool Is(TToken::Kind k) const { return IsAt(i_, k); }
  bool IsAt(std::size_t i, TToken::Kind k) const { return i < t_.size() && t_[i].kind == k; }
  static bool Fail(std::string& error, const std::string& why) {
    error = why;
    return false;
  }
  const std::vector<TToken>& t_;
  std::size_t i_ = 0;
};

bool IsLatHemi(char h) { return h == 'N' || h == 'S'; }
bool IsLonHemi(char h) { return h == 'E' || h == 'W'; }

double Signed(const TCoordinate& c) {
  return c.negative || c.hemi == 'S' || c.hemi == 'W' ? -c.value : c.value;
}

}  // namespace

std::string LatitudeText(double lat, TDegreeStyle style) {
  if (!std::isfinite(lat) || std::fabs(lat) > 90) return {};
  return style == TDegreeStyle::Dms ? Dms(lat, 'N', 'S') : Decimal(lat, 'N', 'S');
}

std::string LongitudeText(double lon, TDegreeStyle style) {
  if (!std::isfinite(lon) || std::fabs(lon) > 180) return {};
  return style == TDegreeStyle::Dms ? Dms(lon, 'E', 'W') : Decimal(lon, 'E', 'W');
}

std::string DegreesText(TLatLon p, TDegreeStyle style) {
  const std::string lat = LatitudeText(p.Lat, style), lon = LongitudeText(p.Lon, style);
  if (lat.empty() || lon.empty()) return {};
  return lat + (style == TDegreeStyle::Dms ? " " : ", ") + lon;
}

TDegreesParse ParseDegrees(std::string_view text) {
  TDegreesParse out;
  std::vector<TToken> tokens;
  if (!Tokens(text, tokens, out.Error)) return out;
  if (tokens.empty()) {
    out.Error = kUsage;
    return out;
  }
  TReader reader(tokens);
  TCoordinate a, b;
  if (!reader.Coordinate(a, out.Error)) return out;
  reader.SkipComma();
  if (!reader.Coordinate(b, out.Error)) return out;
  if (!reader.AtEnd()) {
    out.Error = std::string("после долготы лишнее; ") + kUsage;
    return out;
  }
  if ((a.hemi && b.hemi && IsLatHemi(a.hemi) == IsLatHemi(b.hemi)) || (IsLatHemi(b.hemi) && !a.hemi) ||
      (IsLonHemi(a.hemi) && !b.hemi)) {
    out.Error = "нужны одна широта (N или S) и одна долгота (E или W)";
    return out;
  }
  if (IsLonHemi(a.hemi)) std::swap(a, b);
  const TLatLon p{Signed(a), Signed(b)};
  if (std::fabs(p.Lat) > 90) {
    out.Error = "широта должна быть от -90 до 90°";
    return out;
  }
  if (std::fabs(p.Lon) > 180) {
    out.Error = "долгота должна быть от -180 до 180°";
    return out;
  }
  out.Point = p;
  return out;
}

}  // namespace qx
