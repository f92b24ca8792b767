// The importer's style parser: any bytes either give a StyleError or a style whose
// classifier plan can be made.
#include <cstdint>
#include <string>

#include "tools/import/classifier_plan.h"
#include "tools/import/style.h"

using namespace qx::import;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const Style st = ParseStyle(text, "fuzz.json");
    const ClassifierPlan plan(st);
    if (plan.Data().classes.size() != st.classes.size()) __builtin_trap();
  } catch (const StyleError&) {
  }
  return 0;
}
