// The reader of a set's drawing rules (class/qx.drw): any bytes either give a DataError
// or rules that the writer turns into text the reader reads back as the same rules, and
// whose sizes and widths stay within their bounds at every scale.
#include <cstdint>
#include <string>

#include "classifier/data_error.h"
#include "classifier/draw_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > qx::kMaxDrawRulesBytes) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const qx::TDrawRules rules = qx::ParseDrawRules(text, "qx.drw");
    if (qx::ParseDrawRules(qx::DrawRulesText(rules), "qx.drw") != rules) __builtin_trap();
    for (const qx::TClassDrawRule& r : rules.Classes)
      for (double den : {0.0, 1.0, 500.0, 12000.0, 1e6, 4.2e9}) {
        const int px = qx::NamePixels(r, den);
        if (px < 1 || px > qx::kMaxCaptionPixels) __builtin_trap();
        if (qx::LineWidthPixels(r, den) > 64) __builtin_trap();
      }
  } catch (const qx::DataError&) {
  }
  return 0;
}
