// The main map's layers: TOptimizedFastMap draws class run by class run in the order
// of the header's class table, skipping whole classes that the filter hides or that
// are not meant for the current scale; TQXMap adds settlement captions (names from
// the city index) and captions of the two self-named classes, drawn over every object
// of the paint, keeps ten classes out of object location and adds the settlement name
// to descriptions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "classifier/product_classes.h"
#include "render/caption_list.h"
#include "render/city_names.h"
#include "render/drawing_map.h"
#include "render/label_rules.h"
#include "render/rule_labeller.h"

namespace qx {

class TClassify;

class TOptimizedFastMap : public TDrawingMap {
public:
  bool UsesDrawOrder() const override { return true; }
  void DrawMap() override;
  // The class's pen, widened as its rule says for the view's scale; in the casing walk
  // of a class, the casing's pen.
  void SelectStyle() override;

  // The data set's drawing rules; nullptr for a set without them (drawn by the
  // classifier alone). Not owned.
  const TLabelRules* Rules = nullptr;

protected:
  // The view's state while DrawMap runs; the view's current state otherwise.
  TDrawState CurrentState() const;

  // The list a caption of the object drawn now goes to: the paint's, the walk's own
  // (drawn when the walk ends), or nullptr outside a walk, where it is drawn at once.
  TCaptionList* Captions() const override { return captions_; }
  // The rule of the current object's class, or null.
  const TClassDrawRule* ClassRule() const { return Rules ? Rules->RuleAt(ClassIndex) : nullptr; }
  // The walk draws the casings of a class's lines, under the lines themselves.
  bool DrawingCasing() const { return casing_; }
  // Told when the walk has drawn the objects of a class run, or stops there cancelled.
  virtual void ClassRunDrawn(bool /*cancelled*/) {}
  // Told of the current object when its bounds miss the grid box the walk draws.
  virtual void OffViewObject(std::int16_t /*left*/, std::int16_t /*bottom*/, std::int16_t /*right*/,
                             std::int16_t /*top*/) {}

private:
  bool casing_ = false;
  std::optional<TDrawState> drawing_;
  TCaptionList* captions_ = nullptr;
  TCaptionList ownCaptions_;
};

// Class indexes of the product classes, in the order of their keys; 255 where the
// classifier lacks the class.
template <std::size_t N>
constexpr std::array<std::uint8_t, N> UnresolvedClasses() {
  std::array<std::uint8_t, N> a{};
  a.fill(255);
  return a;
}
struct TProductClasses {
  // named from the city index
  std::array<std::uint8_t, kSettlementClassKeys.size()> Settlements =
      UnresolvedClasses<kSettlementClassKeys.size()>();
  // named by their own text
  std::array<std::uint8_t, kSelfNamedClassKeys.size()> SelfNamed =
      UnresolvedClasses<kSelfNamedClassKeys.size()>();
  // hidden from object location
  std::array<std::uint8_t, kNotLocatedClassKeys.size()> NotLocated =
      UnresolvedClasses<kNotLocatedClassKeys.size()>();
};

// Looks the fixed class keys up in the classifier.
TProductClasses ResolveProductClasses(const TClassify& classify);

class TQXMap : public TOptimizedFastMap {
public:
  void DrawObject() override;
  bool CanLocate() override;
  // The base description, then "Название:" and the name for a settlement object.
  void GetAttributeText(std::vector<std::string>& strings) override;
  // Names the lines of the class run drawn, their pieces joined.
  void ClassRunDrawn(bool cancelled) override;
  // Names a settlement of a set with drawing rules whose node lies in the box.
  void OffViewObject(std::int16_t left, std::int16_t bottom, std::int16_t right, std::int16_t top) override;

  const TCityNameSource* CityIndex = nullptr;  // not owned
  TProductClasses ProductClasses;

private:
  // The captions of the current object, after its shape.
  void DrawCaptions();
  // Whether the current class is one of the two the map names by their own text (lakes).
  bool SelfNamedClass() const;
  // Draws text (at most 30 characters) centred on the middle of the object's bounds,
  // with the claim to room of a settlement's name of the given slot (rank -1: another
  // name); settlement is its entry in the caption log, or -1.
  void DrawLabel(TCanvas& canvas, const TDrawState& state, std::string text, int rank, int settlement);
  // The caption text of the current object: its own letters where the set has them.
  TCaptionText CaptionText(std::string_view cp1251) const;
  bool utf8_ = false;  // the label drawn now is UTF-8
  int SettlementSlot(int classIndex, int from) const;
  // The name of the current object as its captions show it: a settlement's from the city
  // index, any other object's own. Every caption takes its object's name from here.
  std::string ObjectName();
  // Letters the current object by its class's rule (one whose label place is given).
  void DrawRuleLabel(TCanvas& canvas, const TDrawState& state, const TClassDrawRule& rule, int rank,
                     int settlement);

  // Where the current settlement object is named in a set with drawing rules: the pixel
  // of its place node, when the set's names know one.
  std::optional<TLinePoint> PlaceNodePixel(const TDrawState& state) const;
  // The same point in the current sheet's grid units.
  std::optional<TLinePoint> PlaceNodeGrid() const;

  std::string name_;  // reused for self-named captions
  TRuleLabeller labeller_;
};

}  // namespace qx
