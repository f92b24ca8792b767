// How a data set's map is lettered and how its lines widen with the zoom, where the
// classifier's fixed pens and fixed captions are not enough: class/qx.drw beside the
// classifier's files. A set without it (the demo, every set made before) is drawn by the
// classifier alone; readers of the other files never look at it.
//
// The file is plain text (UTF-8, LF or CR LF), one statement a line, '#' starting a
// comment line, blank lines allowed:
//   qxdraw 1                              first statement: the format and its version
//   halo R,G,B PX                         the band around every caption's letters (PX 0-4)
//   gap PX                                the least room between two captions (0-32)
//   class CODE KIND KEY=VALUE ...         the rules of one class (8 digits, kind 1-4), once
// Keys of a class statement, each at most once, all optional:
//   label=point|line|area|none    how its objects are named: at their point, along their
//                                 line, inside their area; none keeps them unnamed (also
//                                 the classifier's fixed captions of the class)
//   font=sans|serif               the face of its names (Liberation Sans or Serif)
//   style=b,i,u                   bold, italic, underline, any of them
//   color=R,G,B                   the colour of its names
//   size=MIN-MAX@FAR-NEAR         name height in pixels: MIN at scale 1:FAR and farther,
//                                 MAX at 1:NEAR and closer, between them on the logarithm
//                                 of the denominator (1 <= MIN <= MAX <= 28, FAR >= NEAR)
//   names=FROM                    names from scale 1:FROM in (denominator <= FROM)
//   priority=N                    its names' claim to room, 0 first (0-255)
//   spacing=PX                    along a line: one name per this many pixels (>= 32)
//   minpx=PX                      an area or a line named only when its box on the
//                                 screen is at least this long (0-4096)
//   suffix=AA                     the value of attribute AA (two characters) is written
//                                 after the name, a space between ("Grauspitz 2599")
//   ref=AA                        along a line: the value of attribute AA (a road's number)
//                                 is a short label of its own in a box, upright on the line
//   width=PX@DEN,PX@DEN,...       the line's width in pixels from scale 1:DEN in, the
//                                 denominators descending (1 <= PX <= 64, at most 8)
//   casing=R,G,B,PX               a band of this colour PX pixels wide on each side of
//                                 the line, drawn under every line of the class (0-16)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx {

inline constexpr char kDrawRulesExtension[] = ".drw";
// A country's style has a few hundred classes at most; a larger file is no file of ours.
inline constexpr std::size_t kMaxDrawRulesBytes = 256 * 1024;
inline constexpr int kMaxCaptionPixels = 28;

struct TRulesColor {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRulesColor&) const = default;
};

enum class TLabelPlace : std::uint8_t { Default, None, Point, Line, Area };
enum class TLabelFace : std::uint8_t { Sans, Serif };

// A width from scale 1:Denominator in (until the next stop's denominator).
struct TWidthStop {
  int Pixels = 1;
  std::uint32_t Denominator = 0;
  bool operator==(const TWidthStop&) const = default;
};

struct TClassDrawRule {
  std::string Code;  // eight digits
  int Kind = 0;      // 1 point, 2 line, 3 area, 4 text

  TLabelPlace Label = TLabelPlace::Default;
  TLabelFace Face = TLabelFace::Sans;
  bool Bold = false, Italic = false, Underline = false;
  TRulesColor Color;
  int MinPixels = 11, MaxPixels = 11;
  std::uint32_t FarDenominator = 1, NearDenominator = 1;
  std::uint32_t NamesFrom = 0;  // 0: at every scale the class is drawn
  int Priority = 128;
  int Spacing = 0;  // 0: once along a line
  int MinPixelsOnScreen = 0;
  std::string Suffix;  // an attribute code, or empty
  std::string Ref;     // an attribute code, or empty

  std::vector<TWidthStop> Widths;  // empty: the classifier's pen width
  std::optional<TRulesColor> CasingColor;
  int CasingPixels = 0;

  bool operator==(const TClassDrawRule&) const = default;
};

struct TDrawRules {
  TRulesColor HaloColor{255, 255, 255};
  int HaloPixels = 0;
  int Gap = 0;
  std::vector<TClassDrawRule> Classes;

  // The rule of the class, or null.
  const TClassDrawRule* Find(const std::string& code, int kind) const;
  bool operator==(const TDrawRules&) const = default;
};

// The height in pixels of rule's names at scale 1:denominator.
int NamePixels(const TClassDrawRule& rule, double denominator);
// The line width in pixels at scale 1:denominator: that of the last stop whose
// denominator is at least it; 0 when there are no stops or the view is farther than the
// first (the classifier's pen then holds).
int LineWidthPixels(const TClassDrawRule& rule, double denominator);

// The rules in the file at path; nullopt when the file does not exist. Throws DataError
// naming the file and the line when it cannot be read, is over kMaxDrawRulesBytes, is not
// UTF-8, lacks the first statement, or holds a statement, a key or a value out of its form
// or range, or one class twice.
std::optional<TDrawRules> ReadDrawRulesFile(const std::string& path);
// The rules from text (as the file holds it); path only names the file in errors.
TDrawRules ParseDrawRules(const std::string& text, const std::string& path);
// The file's text for rules (what ParseDrawRules reads back as equal).
std::string DrawRulesText(const TDrawRules& rules);
// Writes DrawRulesText(rules). Throws FileError naming the file when it cannot be written.
void WriteDrawRulesFile(const std::string& path, const TDrawRules& rules);

}  // namespace qx
