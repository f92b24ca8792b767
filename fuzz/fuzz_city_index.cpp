// The city index: the index file and the name file from a bundle. Whatever they hold,
// names are looked up for every object the index covers (and its neighbours), and the
// objects of the first, last and a few named settlements are collected.
#include <cstdint>
#include <vector>

#include "app/city_index.h"
#include "fuzz/fuzz_input.h"

using namespace qx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bundle files;
  for (auto& [name, bytes] : fuzz::ReadBundle(data, size))
    if (name == DataSetFileName(DataSetFile::CityIndex) || name == DataSetFileName(DataSetFile::CityNames))
      files[name] = std::move(bytes);
  const auto dir = fuzz::FreshFolder("city");
  fuzz::WriteFiles(dir, files);

  TCityIndex index;
  try {
    index.LoadFiles((dir / kDataBase).string());
  } catch (const DataError&) {
    return 0;
  }
  std::size_t sink = 0;
  for (int n = index.First() - 1; n <= index.First() + index.EntryCount(); ++n)
    sink += index.NameOf(n).size();
  std::vector<TLocatedObject> found;
  const int names = int(index.CityNames().size());
  for (int k :
       {-1, 0, 1, index.ShownNameCount() - 1, names - 1, names, int(index.NameOf(index.First()).size())})
    index.AddObjectsOf(k, found);
  for (const TLocatedObject& o : found) {
    if (o.ObjectIndex < index.First() || o.ObjectIndex >= index.First() + index.EntryCount())
      __builtin_trap();
  }
  return sink == std::size_t(-1);
}
