#include "render/label_rules.h"

#include <algorithm>

#include "classifier/classify.h"
#include "render/product_map.h"

namespace qx {

TLabelRules::TLabelRules(TDrawRules rules, const TClassify& classify) : rules_(std::move(rules)) {
  const int count = classify.ClassTableCount();
  byIndex_.assign(std::size_t(std::max(count, 0)), nullptr);
  suffix_.assign(byIndex_.size(), -1);
  ref_.assign(byIndex_.size(), -1);
  const TProductClasses product = ResolveProductClasses(classify);
  auto holds = [](const auto& list, int index) {
    return index >= 0 && std::find(list.begin(), list.end(), index) != list.end();
  };
  // Filled before any pointer into it is taken: a copy per class at most.
  placed_.reserve(byIndex_.size());
  for (int i = 0; i < count; ++i) {
    TClassRecord rec;
    if (!classify.GetClass(i, rec)) continue;
    // A cut set's copy of a class for the other kind of sheet is drawn by the class's rule.
    const TClassDrawRule* rule = RuleFor(classify.BaseClassCode(i), rec.Kind);
    // A rule that gives no place to the names of a class named by the map itself (its
    // settlements, its lakes) letters that caption where it always stood, in the middle of
    // the object, but in the rule's face, colour and bounded size.
    if (rule && rule->Label == TLabelPlace::Default &&
        (holds(product.Settlements, i) || holds(product.SelfNamed, classify.BaseClassIndex(i)))) {
      placed_.push_back(*rule);
      placed_.back().Label = TLabelPlace::Area;
      rule = &placed_.back();
    }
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
