// A data set's drawing rules (class/qx.drw) as the layers use them while they draw: each
// class's rule found once, when the set opens, by the class's code and kind, and then
// taken by the class's index in the classifier.
#pragma once

#include <string>
#include <vector>

#include "classifier/draw_rules.h"

namespace qx {

class TClassify;

class TLabelRules {
public:
  TLabelRules(TDrawRules rules, const TClassify& classify);

  const TDrawRules& Rules() const { return rules_; }
  // The rule of the class with this code and kind, or null. Every drawing finds a
  // class's rule through here.
  const TClassDrawRule* RuleFor(const std::string& code, int kind) const;
  // The rule of the class at this index of the classifier, or null. For a settlement or
  // self-named class whose rule gives no label place, that rule naming the object in the
  // middle of it (where the map's own caption stood).
  const TClassDrawRule* RuleAt(int classIndex) const {
    return classIndex >= 0 && std::size_t(classIndex) < byIndex_.size() ? byIndex_[std::size_t(classIndex)]
                                                                        : nullptr;
  }
  // The attribute index of the class's name suffix, -1 when it has none (or the
  // classifier lacks the attribute).
  int SuffixAttrAt(int classIndex) const {
    return classIndex >= 0 && std::size_t(classIndex) < suffix_.size() ? suffix_[std::size_t(classIndex)]
                                                                       : -1;
  }

  // The attribute index of the class's road number, -1 when it has none.
  int RefAttrAt(int classIndex) const {
    return classIndex >= 0 && std::size_t(classIndex) < ref_.size() ? ref_[std::size_t(classIndex)] : -1;
  }

private:
  TDrawRules rules_;
  std::vector<const TClassDrawRule*> byIndex_;
  // The rules of the classes whose fixed caption a rule without a label place letters.
  std::vector<TClassDrawRule> placed_;
  std::vector<int> suffix_;
  std::vector<int> ref_;
};

}  // namespace qx
