/*
 * Stores one 32-bit number per object of a sheet as a bare array without header or count, so the
 * reader must be told the object count and takes the file's size as its check. Reading is all or
 * nothing: an empty result stands for no usable numbers, and damage is reported with no loss of
 * map data.
 */
#include "mapdata/object_ids.h"

#include "classifier/binary_io.h"

namespace qx {

std::string ObjectIdFileName(const std::string& base, const std::string& code) { return base + ".I" + code; }

void WriteObjectIds(const std::string& path, const std::vector<std::uint32_t>& ids) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(ids.size() * 4);
  // Low byte first on any machine: 258 is written as 2, 1, 0, 0.
  for (std::uint32_t id : ids)
    for (int k = 0; k < 4; ++k) bytes.push_back(std::uint8_t(id >> (8 * k)));
  WriteWholeFile(path, bytes);
}

std::vector<std::uint32_t> ReadObjectIds(const std::string& path, int objectCount,
                                         std::vector<DamageReport>& reports) {
  if (objectCount < 0) objectCount = 0;
  // Widened before multiplying, so a large count cannot overflow an int.
  const std::uint64_t expected = std::uint64_t(objectCount) * 4;
  std::vector<std::uint8_t> raw;
  constexpr const char* kLost = "части разрезанных объектов находятся каждая отдельно";
  try {
    // A file longer than the sheet's numbers is refused before it is read.
    if (!TryReadWholeFile(path, raw, expected)) return {};
  } catch (const DataError& e) {
    DamageReport r = e.report();
    r.detail += (r.detail.empty() ? "" : "; ") + std::string(kLost);
    r.loss = Loss::None;
    reports.push_back(std::move(r));
    return {};
  }
  // For 10 objects 40 bytes are due; with 36 even the nine whole numbers are dropped.
  if (raw.size() != expected) {
    reports.push_back({path,
                       {},
                       {},
                       Damage::Truncated,
                       std::to_string(raw.size()) + " байт на " + std::to_string(objectCount) +
                           " объектов по 4 байта: " + kLost,
                       Loss::None,
                       1});
    return {};
  }
  std::vector<std::uint32_t> ids(static_cast<std::size_t>(objectCount));
  for (std::size_t i = 0; i < ids.size(); ++i)
    ids[i] = std::uint32_t(raw[4 * i]) | std::uint32_t(raw[4 * i + 1]) << 8 |
             std::uint32_t(raw[4 * i + 2]) << 16 | std::uint32_t(raw[4 * i + 3]) << 24;
  return ids;
}

}  // namespace qx
