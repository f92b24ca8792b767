#include "render/label_rules.h"

#include <algorithm>

#include "classifier/classify.h"

namespace qx {

TLabelRules::TLabelRules(TDrawRules rules, const TClassify& classify) : rules_(std::move(rules)) {
  const int count = classify.ClassTableCount();
  byIndex_.assign(std::size_t(std::max(count, 0)), nullptr);
  suffix_.assign(byIndex_.size(), -1);
  ref_.assign(byIndex_.size(), -1);
  for (int i = 0; i < count; ++i) {
    TClassRecord rec;
    if (!classify.GetClass(i, rec)) continue;
    // A cut set's copy of a class for the other kind of sheet is drawn by the class's rule.
    const TClassDrawRule* rule = RuleFor(classify.BaseClassCode(i), rec.Kind);
    byIndex_[std::size_t(i)] = rule;
    if (rule && !rule->Suffix.empty())
      suffix_[std::size_t(i)] = classify.FindAttr(std::string_view(rule->Suffix));
    if (rule && !rule->Ref.empty()) ref_[std::size_t(i)] = classify.FindAttr(std::string_view(rule->Ref));
  }
}

const TClassDrawRule* TLabelRules::RuleFor(const std::string& code, int kind) const {
  return rules_.Find(code, kind);
}

}  // namespace qx
