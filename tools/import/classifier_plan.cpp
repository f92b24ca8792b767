#include "tools/import/classifier_plan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "classifier/cp1251.h"
#include "mapdata/map_writer.h"

namespace qx::import {

ClassifierPlan::ClassifierPlan(const Style& style) {
  const std::size_t n = style.classes.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  auto key = [&](std::size_t i) { return style.classes[i].code + char(style.classes[i].kind); };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });

  std::vector<std::size_t> attrOrder(style.attributes.size());
  std::iota(attrOrder.begin(), attrOrder.end(), 0);
  std::sort(attrOrder.begin(), attrOrder.end(), [&](std::size_t a, std::size_t b) {
    return style.attributes[a].code < style.attributes[b].code;
  });
  attrIndex_.assign(style.attributes.size(), 0);
  for (std::size_t pos = 0; pos < attrOrder.size(); ++pos) {
    const StyleAttribute& a = style.attributes[attrOrder[pos]];
    attrIndex_[attrOrder[pos]] = std::uint8_t(pos);
    TAttrRecord rec;
    rec.AttrCode = {a.code[0], a.code[1]};
    rec.AttrName = Utf8ToCp1251(a.name);
    rec.AttrType = a.type;
    data_.attrs.push_back(rec);
  }

  classIndex_.assign(n, 0);
  for (std::size_t pos = 0; pos < n; ++pos) {
    const StyleClass& c = style.classes[order[pos]];
    classIndex_[order[pos]] = std::uint8_t(pos);
    // The attributes its objects may carry: the name first.
    std::vector<std::uint8_t> attrs;
    if (!c.nameFields.empty()) attrs.push_back(attrIndex_[std::size_t(style.FindAttribute("09"))]);
    for (const AttrMapping& m : c.attributes)
      if (!m.code.empty()) attrs.push_back(attrIndex_[std::size_t(style.FindAttribute(m.code))]);
    data_.AddClass({c.code, c.kind, c.name, c.minScale, c.maxScale, c.thinScale, c.color, c.symbol, c.pen,
                    c.width, c.fill, c.outline, c.fontStyle, c.fontSize},
                   std::uint8_t(std::min<std::size_t>(order[pos], 255)), attrs);
  }
  for (const StyleSymbol& s : style.symbols) {
    TSymbolRecord r;
    r.AnchorX = s.anchorX;
    r.AnchorY = s.anchorY;
    r.Rows = s.rows;
    data_.symbols.push_back(r);
  }
  for (std::size_t j = 0; j < kSettlementClassKeys.size(); ++j)
    for (std::size_t i = 0; i < n; ++i)
      if (style.classes[i].code == kSettlementClassKeys[j].code &&
          style.classes[i].kind == kSettlementClassKeys[j].kind)
        settlement_[j] = int(i);
}

bool ClassifierPlan::IsSettlement(int styleClass) const {
  return std::find(settlement_.begin(), settlement_.end(), styleClass) != settlement_.end();
}

std::vector<std::uint8_t> ClassifierPlan::DrawOrder() const { return classIndex_; }

bool ParseNumber(const std::string& text, double& value) {
  const std::size_t n = text.size();
  auto digit = [&](std::size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  std::string digits;
  while (digit(i)) digits += text[i++];
  if (digits.empty()) return false;
  // Groups of exactly three digits after a space or comma.
  while (i < n && (text[i] == ' ' || text[i] == ',') && digit(i + 1) && digit(i + 2) && digit(i + 3) &&
         !digit(i + 4)) {
    digits.append(text, i + 1, 3);
    i += 4;
  }
  std::string fraction;
  if (i < n && text[i] == '.' && digit(i + 1)) {
    ++i;
    while (digit(i)) fraction += text[i++];
  }
  while (i < n && text[i] == ' ') ++i;
  if (i != n) return false;
  value = std::stod(fraction.empty() ? digits : digits + "." + fraction);
  return true;
}

std::uint16_t AttributeEncoder::PoolOffset(const std::string& cp1251, bool& ok) {
  const auto it = pool_.find(cp1251);
  if (it != pool_.end()) return it->second;
  try {
    const std::uint16_t off = plan_.Data().AddValueText(cp1251);
    pool_.emplace(cp1251, off);
    return off;
  } catch (const std::length_error&) {
    ok = false;
    return 0;
  }
}

NameLanguage AttributeEncoder::LanguageLocked(const Hit& hit) const {
  if (!style_.nameLanguage || hit.cls < 0) return NameLanguage::German;
  const StyleClass& c = style_.classes[std::size_t(hit.cls)];
  static const std::string kNone;
  auto value = [&](int k) -> const std::string& {
    return c.languageAt >= 0 && std::size_t(k) < hit.values.size() ? hit.values[std::size_t(k)] : kNone;
  };
  return LanguageOf(hit.name, value(c.languageAt), value(c.languageAt + 1), germanCountry_);
}

std::vector<std::uint8_t> AttributeEncoder::Encode(int cls, const Hit& hit, bool withName) {
  std::lock_guard lock(mutex_);
  // The values follow the mapping of the class that selected the feature, which is not
  // the object's class for a settlement's outlying part.
  const StyleClass& c = style_.classes[std::size_t(hit.cls >= 0 && hit.values.size() ? hit.cls : cls)];
  std::vector<std::uint8_t> block;
  const bool named = withName && !hit.name.empty();
  if (named) {
    std::string name = ToCp1251(hit.name, &tally_.text, LanguageLocked(hit));
    // The viewer reads a named object's block through a 255-byte text.
    if (name.size() > 200) {
      name = CutCp1251(name, 200);
      ++tally_.cut;
    }
    AppendAttrText(block, plan_.AttrIndex(style_.FindAttribute("09")), name);
  }
  const std::size_t limit = named ? 255 : kMaxAttributeBytes;
  for (std::size_t k = 0; k < c.attributes.size() && k < hit.values.size(); ++k) {
    const std::string& value = hit.values[k];
    if (value.empty() || c.attributes[k].code.empty()) continue;
    int ai = style_.FindAttribute(c.attributes[k].code);
    const StyleAttribute* a = &style_.attributes[std::size_t(ai)];
    std::vector<std::uint8_t> one;
    switch (a->type) {
      case 'N': {
        double v = 0;
        if (!ParseNumber(value, v)) {
          ++tally_.notNumbers;
          continue;
        }
        if (v > 65535 && !a->thousandsCode.empty()) {
          ai = style_.FindAttribute(a->thousandsCode);
          a = &style_.attributes[std::size_t(ai)];
          v /= 1000;
          ++tally_.thousands;
        }
        if (v > 65535) {
          v = 65535;
          ++tally_.clamped;
        }
        AppendAttrNumber(one, plan_.AttrIndex(ai), std::uint16_t(std::lround(std::max(v, 0.0))));
        break;
      }
      case 'T': {
        std::string t = ToCp1251(value, &tally_.text);
        if (t.size() > 120) {
          t = CutCp1251(t, 120);
          ++tally_.cut;
        }
        AppendAttrText(one, plan_.AttrIndex(ai), t);
        break;
      }
      default: {
        std::string t = ToCp1251(value, &tally_.text);
        if (t.size() > 120) {
          t = CutCp1251(t, 120);
          ++tally_.cut;
        }
        bool ok = true;
        const std::uint16_t off = PoolOffset(t, ok);
        if (!ok) {
          ++tally_.poolFull;
          continue;
        }
        AppendAttrCoded(one, plan_.AttrIndex(ai), off);
        break;
      }
    }
    if (block.size() + one.size() > limit) {
      ++tally_.leftOut;
      continue;
    }
    block.insert(block.end(), one.begin(), one.end());
  }
  return block;
}

}  // namespace qx::import
