// The class files: one of the seven replaced by the input with the others from the
// demo set (the first byte says which), or the whole set from a bundle (first byte 7).
// Loading either refuses with a DataError or gives tables every lookup can walk.
#include <cstdint>
#include <cstring>

#include "classifier/bit_set.h"
#include "classifier/classify.h"
#include "fuzz/fuzz_input.h"

using namespace qx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 8;
  fuzz::Bundle files;
  if (which < 7) {
    for (int i = 0; i < 7; ++i) files[DataSetFiles()[i]] = fuzz::DemoFiles().at(DataSetFiles()[i]);
    files[DataSetFiles()[which]].assign(data + 1, data + size);
  } else {
    for (auto& [name, bytes] : fuzz::ReadBundle(data + 1, size - 1))
      if (name.rfind("class/", 0) == 0) files[name] = std::move(bytes);
  }
  const auto dir = fuzz::FreshFolder("classifier");
  fuzz::WriteFiles(dir, files);

  TClassify c;
  try {
    c.LoadClassify((dir / kClassifierBase).string());
  } catch (const DataError&) {
    return 0;
  }
  unsigned sink = 0;
  for (int i = 0; i < c.ClassTableCount(); ++i) {
    TClassRecord r;
    if (!c.GetClass(i, r)) __builtin_trap();
    const int found = c.FindClass(reinterpret_cast<const char*>(c.ClassBytes(i)));
    sink += unsigned(found) + unsigned(c.Name(i).size()) + unsigned(c.Shown(i));
  }
  for (int i = 0; i < c.AttrTableCount(); ++i) {
    TAttrRecord a;
    if (!c.GetAttr(i, a)) __builtin_trap();
    sink += unsigned(c.FindAttr(a.Code()));
  }
  for (int i = 0; i < c.SymbolTableCount(); ++i) {
    TSymbolRecord s;
    if (!c.GetSymbol(i, s)) __builtin_trap();
    sink += s.AnchorX;
  }
  for (std::size_t off = 0; off <= c.ValueTexts.size() + 1; off += 7)
    if (auto t = c.ValueText(off)) sink += unsigned(t->size());
  if (c.FilterSet) {
    InvertAll(*c.FilterSet);
    ToggleBit(*c.FilterSet, c.ClassTableCount());
    sink += TestBit(*c.FilterSet, 0);
  }
  char code[3] = {'9', ':', 0};
  sink += unsigned(c.FindAttr(code));
  return sink == 0xFFFFFFFFu;
}
