// A record of the captions a paint draws, for a caller that wants to measure the map's
// lettering (how many names a view shows, where they lie, which run into each other).
// The layers add to it only when the view hands them one; a normal paint keeps none.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "render/caption_font.h"

namespace qx {

// One letter of a name bent along its line: its text, point and turn.
struct TCaptionLetter {
  std::string Text;
  int X = 0, Y = 0;
  int Escapement = 0;
};

// Where and how it was drawn (its point and its font), enough to set it again alone.
struct TLoggedCaption : TCaptionFont {
  std::string Text;  // CP1251, as drawn (UTF-8 when Utf8)
  bool Utf8 = false;
  std::string ClassCode;  // of the object's class
  int Kind = 0;           // 1 point, 2 line, 3 area, 4 text
  int X = 0, Y = 0;
  // The pixels its text box covers, turned with the text: the smallest upright rectangle
  // around it, Right and Bottom exclusive.
  TRect Box;
  int Height = 0;  // of its letters, ascent and descent, in pixels
  int Width = 0;   // of its text along its baseline, in pixels
  // A name bent along its line, letter by letter (then X, Y and Escapement are its first
  // letter's); empty for a name set in one piece.
  std::vector<TCaptionLetter> Letters;
};

// A settlement object a paint drew, named or not: its rank (0 for the largest class)
// and the size of its bounds tell how large it is.
struct TLoggedSettlement {
  std::string Name;  // CP1251; empty when the city index has none
  int Rank = 0;
  int Column = 0, Row = 0;  // where its name goes
  double Size = 0;          // area of its bounds, in grid units
  bool Named = false;       // its caption was drawn
};

class TCaptionLog {
public:
  // The caption canvas would draw at (x, y) with its font, alignment and direction as
  // they stand.
  void Add(TCanvas& canvas, int x, int y, const std::string& text, const std::string& classCode, int kind,
           bool utf8 = false);
  // A name bent along its line, drawn letter by letter with canvas's font and alignment.
  void AddBent(TCanvas& canvas, const std::vector<TCaptionLetter>& letters, const std::string& text,
               const std::string& classCode, int kind, bool utf8 = false);
  // Answers the settlement's index among Settlements().
  int AddSettlement(TLoggedSettlement s) {
    settlements_.push_back(std::move(s));
    return int(settlements_.size()) - 1;
  }
  // Its caption made it onto the picture.
  void MarkNamed(int settlement) {
    if (settlement >= 0 && std::size_t(settlement) < settlements_.size())
      settlements_[std::size_t(settlement)].Named = true;
  }
  void Clear() {
    captions_.clear();
    settlements_.clear();
  }
  const std::vector<TLoggedCaption>& Captions() const { return captions_; }
  const std::vector<TLoggedSettlement>& Settlements() const { return settlements_; }

private:
  std::vector<TLoggedCaption> captions_;
  std::vector<TLoggedSettlement> settlements_;
};

// The upright box around a text box of the given size anchored at (x, y) with the given
// alignment flags (TA_*) and escapement in tenths of a degree, turned about the anchor.
TRect CaptionBox(int x, int y, int width, int height, int ascent, unsigned align, int escapement);

// The box text would cover drawn at (x, y) with canvas's font, alignment and direction
// as they stand.
TRect CaptionBoxOn(TCanvas& canvas, int x, int y, const std::string& text, bool utf8 = false);

}  // namespace qx
