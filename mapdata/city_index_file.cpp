/*
 * Builds, writes and reads the table that links map objects to settlement names. MakeCityIndex
 * sorts the names and turns each object's name into its position in that list, WriteCityIndex
 * stores the result as a binary index and a text file, and ReadCityIndex brings both back. A
 * name's number is its line in the text file, so the order and count of lines must survive the
 * round trip. On reading, index damage is collected as reports, while a failing name file throws.
 */
#include "mapdata/city_index_file.h"

#include <algorithm>
#include <stdexcept>

#include "classifier/binary_io.h"
#include "mapdata/data_set.h"

namespace qx {

namespace {
constexpr std::size_t kIndexHeaderSize = 16;
}

int CompareCityPrefix(std::string_view a, std::string_view b, std::size_t n) {
  // A name that has ended yields 0, so "Ab" against "abc" with n = 3 is equal twice and then gives
  // 0 - 'C' = -67.
  for (std::size_t k = 0; k < n; ++k) {
    const int ca = k < a.size() ? FoldCityChar(std::uint8_t(a[k])) : 0;
    const int cb = k < b.size() ? FoldCityChar(std::uint8_t(b[k])) : 0;
    if (ca != cb) return ca - cb;
  }
  return 0;
}

CityIndexData MakeCityIndex(std::vector<std::string> names, const std::vector<std::string>& nameOfObject,
                            const std::vector<int>& objectIndex) {
  auto less = [](const std::string& a, const std::string& b) { return CompareCityNames(a, b) < 0; };
  auto same = [](const std::string& a, const std::string& b) { return CompareCityNames(a, b) == 0; };
  CityIndexData out;
  std::sort(names.begin(), names.end(), less);
  // unique removes only neighbours, so the sort has to come first. Names that differ only in case
  // count as the same and leave one spelling.
  names.erase(std::unique(names.begin(), names.end(), same), names.end());
  // hi stays -1 when no object has a settlement; then only the names are returned, with no
  // entries.
  int lo = 1 << 30, hi = -1;
  for (std::size_t k = 0; k < nameOfObject.size(); ++k)
    if (!nameOfObject[k].empty()) lo = std::min(lo, objectIndex[k]), hi = std::max(hi, objectIndex[k]);
  std::size_t longest = 0;
  for (const std::string& n : names) longest = std::max(longest, n.size());
  out.names = names;
  // 0xDF is the highest value a byte can have after folding, and one byte more than the longest
  // name puts the line last: a longest name of 12 bytes gives 13, up to the cap of 30. It goes
  // into out.names only, so the search below does not see it.
  out.names.push_back(std::string(std::min<std::size_t>(longest + 1, 30), '\xDF'));
  if (hi < 0) return out;
  out.first = std::uint16_t(lo);
  // Objects 5 and 9 give first = 5 and five entries; objects 6 to 8 keep -1 unless they have a
  // settlement too.
  out.entries.assign(std::size_t(hi - lo + 1), -1);
  for (std::size_t k = 0; k < nameOfObject.size(); ++k) {
    if (nameOfObject[k].empty()) continue;
    // The position found is the name's number. Each object's name must be among names, as the
    // search returns a place for an absent one too.
    const auto it = std::lower_bound(names.begin(), names.end(), nameOfObject[k], less);
    out.entries[std::size_t(objectIndex[k] - lo)] = std::int16_t(it - names.begin());
  }
  return out;
}

void WriteCityIndex(const std::string& base, std::uint16_t first, const std::vector<std::int16_t>& entries,
                    const std::vector<std::string>& names) {
  // The header stores the end as 16 bits: first 65000 with 536 entries would end at 65536 and be
  // written as 0.
  if (std::size_t(first) + entries.size() > 65535)
    throw std::invalid_argument("city index entries pass object number 65535");
  ByteWriter index;
  // Twelve zero bytes and two 16-bit numbers make up the 16-byte header; the reader takes the
  // numbers from offsets 12 and 14.
  index.zeros(12);
  index.u16(first);
  index.u16(std::uint16_t(first + entries.size()));
  for (std::int16_t e : entries) index.i16(e);
  WriteWholeFile(CityIndexFileName(base), index.data());

  std::string text;
  for (const std::string& name : names) {
    // A break inside a name would make two lines of it and shift the number of every name after
    // it.
    if (name.find_first_of("\r\n") != std::string::npos)
      throw std::invalid_argument("a city name holds a line break");
    text += name;
    text += "\r\n";
  }
  WriteWholeFile(
      CityNamesFileName(base),
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

CityIndexFile ReadCityIndex(const std::string& base) {
  CityIndexFile out;
  const std::string indexPath = CityIndexFileName(base);
  std::vector<std::uint8_t> index;
  bool haveIndex = false;
  try {
    haveIndex = TryReadWholeFile(indexPath, index, kMaxCityIndexBytes);
    if (!haveIndex)
      out.Reports.push_back({indexPath,
                             {},
                             {},
                             Damage::NotFound,
                             "населённые пункты не связаны с объектами карты",
                             Loss::File,
                             1});
  } catch (const DataError& e) {
    // The report is kept but its loss is set to the whole index file, and reading goes on with the
    // names.
    DamageReport r = e.report();
    r.loss = Loss::File;
    out.Reports.push_back(std::move(r));
  }
  if (haveIndex && index.size() < kIndexHeaderSize)
    out.Reports.push_back({indexPath,
                           "заголовок",
                           {},
                           Damage::Truncated,
                           std::to_string(index.size()) + " байт, заголовок занимает 16 байт",
                           Loss::File,
                           1});
  if (haveIndex && index.size() >= kIndexHeaderSize) {
    out.First = GetU16(index.data() + 12);
    out.End = GetU16(index.data() + 14);
    if (out.End < out.First)
      out.Reports.push_back({indexPath, "заголовок", "End", Damage::EmptyRange,
                             std::to_string(out.First) + " .. " + std::to_string(out.End), Loss::Record, 1});
    const std::size_t claimed = out.End > out.First ? std::size_t(out.End - out.First) : 0;
    // Halving drops an odd last byte. With First 10, End 20 and a file of 27 bytes, 10 entries are
    // claimed and 5 present, so the report starts at object 15 and counts 5.
    const std::size_t present = (index.size() - kIndexHeaderSize) / 2;
    const std::size_t n = std::min(claimed, present);
    if (n < claimed)
      out.Reports.push_back(
          {indexPath,
           "запись объекта " + std::to_string(out.First + n),
           {},
           Damage::Truncated,
           "в заголовке " + std::to_string(claimed) + " записей, в файле " + std::to_string(present),
           Loss::Record,
           int(claimed - n)});
    out.Entries.resize(n);
    for (std::size_t k = 0; k < n; ++k) out.Entries[k] = GetI16(index.data() + kIndexHeaderSize + 2 * k);
    // Keeps End - First equal to the number of entries; an End below First becomes First.
    out.End = std::uint16_t(out.First + n);
  }

  const std::string namePath = CityNamesFileName(base);
  const std::vector<std::uint8_t> text = ReadWholeFile(namePath, kMaxCityNamesBytes);
  // Lines end CR LF; a bare LF or CR ends a line too, and a last line without an end counts.
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = char(text[i]);
    if (c == '\r' || c == '\n') {
      // Empty lines are kept as names, because entries refer to names by line number.
      out.Names.push_back(std::move(line));
      line.clear();
      // Skips the LF of a CR LF pair, which would otherwise add an empty name after each line.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) out.Names.push_back(std::move(line));

  int pastNames = 0, firstPast = -1;
  for (std::size_t k = 0; k < out.Entries.size(); ++k)
    if (out.Entries[k] >= 0 && std::size_t(out.Entries[k]) >= out.Names.size()) {
      // The entries stay as they are; a single report names the first such object and counts them
      // all.
      if (pastNames++ == 0) firstPast = int(out.First + k);
    }
  if (pastNames)
    out.Reports.push_back({indexPath,
                           "запись объекта " + std::to_string(firstPast),
                           {},
                           Damage::OutOfRange,
                           "номер названия за концом " + namePath + " (" + std::to_string(out.Names.size()) +
                               " строк)" +
                               (pastNames > 1 ? "; таких записей " + std::to_string(pastNames) : ""),
                           Loss::Record,
                           pastNames});
  return out;
}

}  // namespace qx
