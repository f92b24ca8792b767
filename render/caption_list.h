// Captions held back while a paint draws its objects and drawn once every object of
// every sheet is down, so that no later class covers a name.
//
// Before they are drawn the captions compete for room, as a cartographer letters a map:
// the most important takes its place first and keeps it, and a caption whose box would
// run into one already placed tries a few places around its point, if it may move, and
// is otherwise left out. The decision is taken once from the whole list, so a paint gives
// the same lettering however it is shared out. The chosen captions are drawn in the
// order they were added, which is the order the objects were drawn in.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/canvas.h"
#include "render/caption_font.h"
#include "render/caption_log.h"

namespace qx {

class TCaptionLog;

// One caption: its text (CP1251, or UTF-8 when Utf8) with the font it was set in, anchored at (Column, Row)
// with Align (TA_* flags) and turned by Escapement (tenths of a degree).
struct TCaption : TCaptionFont {
  std::string Text;
  bool Utf8 = false;  // Text is the name in its own letters
  TColor TextColor = 0;
  int Column = 0, Row = 0;
  // The class of its object, for the caption log.
  std::string ClassCode;
  int Kind = 0;

  // Its claim to room. Settlements (Tier 0) go before every other name (Tier 1); within a
  // tier a caption whose point lies in the picture goes first, then the lower Rank (a
  // settlement's slot, 0 for the largest class), the larger FontSize, the larger Size
  // (the area of its object's bounds), and the earlier added.
  int Tier = 1;
  int Rank = 0;
  double Size = 0;
  // A caption centred over its object may move to a few places around its point when
  // its own is taken; one set along a line or at a text object's point stays.
  bool Movable = false;
  // The caption log's entry of the settlement it names; -1 for none.
  int Settlement = -1;
  // A settlement's name: another piece of the same settlement close by is not named again.
  bool NamesSettlement = false;
  // Within a tier, a lower Priority goes first (a data set's drawing rules give it; 0
  // for every caption of a set without them).
  int Priority = 0;
  // The least room to the captions placed before it, and the band of HaloColor drawn
  // around its letters (0: none).
  int Gap = 2;
  int HaloPixels = 0;
  TColor HaloColor = 0;
  // A turned caption claims the room of its letters; else the upright box around them,
  // as every caption of a set without drawing rules does.
  bool TurnedRoom = false;
  // A name bent along its line: each letter at its own point and turn, in the order of
  // Text (Column and Row are then the first letter's). Empty for a name in one piece.
  std::vector<TCaptionLetter> Letters;
  // A road's number: drawn upright in a box of HaloColor framed in its font colour,
  // kShieldPadding pixels around its letters, which the box claims as room too.
  bool Shield = false;
};

inline constexpr int kShieldPadding = 2;

// Where a caption goes: its index in the list, the point it is drawn at and the pixels
// its text box covers there.
struct TPlacedCaption {
  std::size_t Index = 0;
  int Column = 0, Row = 0;
  TRect Box;
};

// The room a caption's text takes: a box turned with the text about its middle (rows
// running down, the turn anticlockwise on the screen).
struct TRoomBox {
  double X = 0, Y = 0;
  double HalfWidth = 0, HalfHeight = 0;
  double Cos = 1, Sin = 0;

  static TRoomBox Upright(const TRect& r);
  // The smallest upright rectangle of whole pixels around it.
  TRect Bounds() const;
  TRoomBox Shifted(int dx, int dy) const {
    TRoomBox b = *this;
    b.X += dx;
    b.Y += dy;
    return b;
  }
};

// The boxes already taken on the picture, looked up by cells of a coarse grid so that a
// paint of thousands of captions tests each only against its neighbours.
class TCaptionRoom {
public:
  // No taken box comes closer than gap pixels to box.
  bool Free(const TRect& box, int gap = kGap) const { return Free(TRoomBox::Upright(box), gap); }
  bool Free(const TRoomBox& box, int gap = kGap) const;
  void Take(const TRect& box) {
    if (!box.IsEmpty()) Take(TRoomBox::Upright(box));
  }
  void Take(const TRoomBox& box);

  static constexpr int kGap = 2;

private:
  static constexpr int kCell = 64;
  template <typename F>
  static void ForCells(const TRect& box, F&& f);

  std::vector<TRoomBox> boxes_;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> cells_;
};

// A caption as it stands on a view's picture: its text and the pixels of its whole
// box (the picture may hold only a part of it, cut by the picture's edge).
struct TStandingCaption {
  std::string Text;
  TRect Box;
  friend bool operator==(const TStandingCaption&, const TStandingCaption&) = default;
};

// The room between captions and the band around their letters, for every caption added.
struct TCaptionLettering {
  int Gap = TCaptionRoom::kGap;
  int HaloPixels = 0;
  TColor HaloColor = 0;
  bool TurnedRoom = false;
};

class TCaptionList {
public:
  // Takes the font, colours, alignment and direction of the caption from canvas as they
  // stand. The caption returned stays valid until the next Add; its claim to room and
  // its class are the caller's to fill in.
  TCaption& Add(const TCanvas& canvas, int column, int row, std::string text);
  void Clear() {
    captions_.clear();
    keepOut_.clear();
    wholeOnly_ = false;
    lettering_ = TCaptionLettering{};
  }
  // The gap and halo of the captions added from now until the next Clear.
  void SetLettering(const TCaptionLettering& l) { lettering_ = l; }
  // Keeps captions out of r (a line laid over the map) until the next Clear.
  void KeepOut(const TRect& r) { keepOut_.push_back(r); }
  // Until the next Clear, only captions wholly inside the clip box are drawn: a paint of
  // part of a view knows nothing of the names around that part, and a name it cut at
  // its edge would stand half drawn beside them.
  void WholeOnly() { wholeOnly_ = true; }
  bool Empty() const { return captions_.empty(); }

  // ---- the captions standing on the view's picture, from paint to paint
  // A paint of the view's picture within clip begins: the captions standing in or across
  // clip are repainted over. A paint of part of the view draws a name across its edge
  // when the picture already holds that name at that very place, so that the part
  // outside is completed and not left cut (a name the picture's edge cut, moved into the
  // view by a pan or a larger window). Until EndPicturePaint, what DrawAll draws stands.
  void BeginPicturePaint(const TRect& clip);
  void EndPicturePaint();
  // The picture moved by (dx, dy) pixels, the captions on it with it; those moved off
  // picture (the view's pixels) are gone.
  void PictureScrolled(int dx, int dy, const TRect& picture);
  const std::vector<TStandingCaption>& Standing() const { return standing_; }
  const std::vector<TCaption>& Captions() const { return captions_; }

  // The captions that go on canvas, in the order added: measured in canvas's fonts, a
  // caption whose box lies wholly outside the clip box is left out, and so is a
  // settlement's name that already stands close by (a town drawn in pieces). A caption
  // that may move takes a place wholly inside the clip box before one across its edge.
  std::vector<TPlacedCaption> Place(TCanvas& canvas) const;
  // Draws the captions Place chooses, with a clear brush, and notes each in log.
  void DrawAll(TCanvas& canvas, TCaptionLog* log = nullptr) const;
  // Draws one caption at (column, row), its halo first.
  static void Draw(TCanvas& canvas, const TCaption& caption, int column, int row);
  static void Draw(TCanvas& canvas, const TCaption& caption) {
    Draw(canvas, caption, caption.Column, caption.Row);
  }

private:
  std::vector<TCaption> captions_;
  std::vector<TRect> keepOut_;
  bool wholeOnly_ = false;
  TCaptionLettering lettering_;
  // What stands on the picture outside the running paint's clip, and what stood in or
  // across it before the paint began.
  std::vector<TStandingCaption> standing_;
  std::vector<TStandingCaption> acrossClip_;
  bool picturePaint_ = false;
  // DrawAll notes what it draws as standing (const: drawing changes no placement).
  mutable std::vector<TStandingCaption> drawn_;
};

}  // namespace qx
