// Captions held back while a paint draws its objects and drawn once every object of
// every sheet is down, so that no later class covers a name. They are drawn in the
// order they were added, which is the order the objects were drawn in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"

namespace qx {

// One caption: its text (CP1251) with the font it was set in, the middle of its top edge
// at (Column, Row), never rotated.
struct TCaption {
  std::string Text;
  std::string FontName;
  int FontSize = 0;
  TFontStyles FontStyle = 0;
  TColor FontColor = 0;
  TColor TextColor = 0;
  int Column = 0, Row = 0;
};

class TCaptionList {
public:
  // Takes the font, colours and point of the caption from canvas as they stand.
  void Add(const TCanvas& canvas, int column, int row, std::string text);
  void Clear() { captions_.clear(); }
  bool Empty() const { return captions_.empty(); }
  const std::vector<TCaption>& Captions() const { return captions_; }

  // Draws every caption in the order added, with a clear brush, centred on its point.
  void DrawAll(TCanvas& canvas) const;
  // Draws one caption as DrawAll would.
  static void Draw(TCanvas& canvas, const TCaption& caption);

private:
  std::vector<TCaption> captions_;
};

}  // namespace qx
