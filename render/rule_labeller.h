// The names of the classes a data set's drawing rules letter: at an object's point,
// along its line or inside its area, in the rule's face, colour and pixel height at the
// view's scale, each a caption that competes for room with the others.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "classifier/draw_rules.h"
#include "platform/canvas.h"
#include "render/caption_list.h"
#include "render/line_labels.h"

namespace qx {

// What the labeller needs of one object.
struct TRuleLabelObject {
  std::string Text;  // its name as drawn (UTF-8), the rule's suffix already after it
  std::string Ref;   // along a line: its number (UTF-8), boxed apart from its name; or empty
  std::string ClassCode;
  int Kind = 0;
  // In pixels: its points for a line, its one point for a point or a text.
  std::vector<TLinePoint> Points;
  TRect Bounds;  // of the object on the screen
  // Where an area's name goes instead of the middle of its bounds (a place's node), in pixels.
  std::optional<TLinePoint> Anchor;
  double Size = 0;      // the area of its bounds in grid units, for the claim to room
  int Rank = -1;        // a settlement's slot (0 for the largest class); -1 for another name
  int Settlement = -1;  // the caption log's entry of the settlement, or -1
};

class TRuleLabeller {
public:
  // Whether rule names objects at scale 1:denominator at all.
  static bool Names(const TClassDrawRule& rule, double denominator);
  // Sets canvas's font to the rule's at scale 1:denominator: face, style, colour, and the
  // largest size in points whose letters are no taller than NamePixels.
  void SetFont(TCanvas& canvas, const TClassDrawRule& rule, double denominator);
  // Adds the captions of object to captions, as the rule places them. An object named
  // along its line waits for the other pieces of the same line (Flush).
  void Label(TCanvas& canvas, TCaptionList& captions, const TClassDrawRule& rule,
             const TRuleLabelObject& object, double denominator);
  // Names the lines waiting: the pieces of each name of a class joined end to end, so
  // that a street mapped as many short ways carries its name where the street as a
  // whole is long and straight enough.
  void Flush(TCanvas& canvas, TCaptionList& captions, double denominator);
  // Forgets the lines waiting (a paint cancelled).
  void Drop() {
    waiting_.clear();
    refs_.clear();
  }

private:
  void LabelLine(TCanvas& canvas, TCaptionList& captions, const TClassDrawRule& rule,
                 const TRuleLabelObject& object, double denominator);
  using TWaiting = std::map<std::pair<const TClassDrawRule*, std::string>, std::vector<TRuleLabelObject>>;
  void FlushLines(TCanvas& canvas, TCaptionList& captions, double denominator, TWaiting& waiting, bool refs);
  void LabelRef(TCanvas& canvas, TCaptionList& captions, const TClassDrawRule& rule,
                const TRuleLabelObject& object, double denominator);
  int PointsFor(TCanvas& canvas, int pixels);
  TCaption& Add(TCanvas& canvas, TCaptionList& captions, const TClassDrawRule& rule,
                const TRuleLabelObject& object, int column, int row);

  // Font sizes found, by pixel height, face, style and resolution.
  std::unordered_map<std::int64_t, int> points_;
  // The pieces of lines waiting, by rule and name, in the order they came.
  std::map<std::pair<const TClassDrawRule*, std::string>, std::vector<TRuleLabelObject>> waiting_;
  // The same for road numbers, by rule and number.
  std::map<std::pair<const TClassDrawRule*, std::string>, std::vector<TRuleLabelObject>> refs_;
};

}  // namespace qx
