/*
 * Builds a classifier in memory and writes it out as the set of files that TClassify loads.
 * AddClass and AddValueText grow a ClassifierData, and WriteClassifier checks it, encodes the
 * records to bytes and writes one file per table. The key order is checked on the encoded bytes,
 * with the same comparisons the binary search uses, because a lookup depends on exactly that
 * order. The content and order checks all run before the first file is written.
 */
#include "classifier/classify_writer.h"

#include <cstring>
#include <span>
#include <stdexcept>

#include "classifier/binary_io.h"
#include "classifier/classifier_files.h"
#include "classifier/classify.h"
#include "classifier/cp1251.h"

namespace qx {

// Appends one entry each to classes, names, classAttrs and cans, so the four stay parallel by
// index. Nothing is sorted here: classes must be added in ascending key order, or WriteClassifier
// refuses them.
void ClassifierData::AddClass(const ClassDescription& c, std::uint8_t priority,
                              const std::vector<std::uint8_t>& attrs) {
  // Checked before anything is appended: the copies below read eight bytes from the view, and a
  // throw here leaves the lists in step.
  if (c.code.size() != 8) throw std::invalid_argument("a class code has eight characters");
  TClassRecord r;
  std::memcpy(r.ClassCode.data(), c.code.data(), 8);
  r.Kind = c.kind;
  r.Priority = priority;
  r.MinScale = c.minScale;
  r.MaxScale = c.maxScale;
  r.ThinScale = c.thinScale;
  r.Color = c.color;
  r.Symbol = c.symbol;
  r.PenStyle = c.pen;
  r.PenWidth = c.width;
  r.Fill = c.fill;
  r.OutlineColor = c.outline;
  r.FontStyle = c.fontStyle;
  r.FontSize = c.fontSize;
  classes.push_back(r);
  names.push_back(Utf8ToCp1251(c.name));
  // ".atr": 255 marks the places without an attribute.
  std::array<std::uint8_t, 25> atr{};
  atr.fill(255);
  std::memcpy(atr.data(), c.code.data(), 8);
  atr[8] = c.kind;
  // The key takes bytes 0 to 8, which leaves 16 places; further attributes are dropped. With three
  // attributes, bytes 9 to 11 are filled and 12 to 24 stay 255.
  for (std::size_t k = 0; k < attrs.size() && 9 + k < atr.size(); ++k) atr[9 + k] = attrs[k];
  classAttrs.push_back(atr);
  std::array<std::uint8_t, 8> can{};
  std::memcpy(can.data(), c.code.data(), 8);
  cans.push_back(can);
}

std::uint16_t ClassifierData::AddValueText(std::string_view text) {
  // A reader takes the text up to the first NUL, so a NUL inside would cut it short.
  if (text.find('\0') != std::string_view::npos) throw std::invalid_argument("value text holds a NUL byte");
  // The added 1 is the closing NUL. Keeping the pool within 65535 bytes also makes each offset fit
  // the 16-bit result. In an empty pool "ab" gets offset 0 and takes three bytes, so the next text
  // gets offset 3.
  if (valueTexts.size() + text.size() + 1 > TClassify::kMaxTableBytes)
    throw std::length_error("value-text pool would exceed 65535 bytes");
  const auto offset = std::uint16_t(valueTexts.size());
  valueTexts.append(text);
  valueTexts.push_back('\0');
  return offset;
}

namespace {

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() > TClassify::kMaxTableBytes)
    throw std::invalid_argument(path + ": " + std::to_string(bytes.size()) +
                                " bytes exceed the limit of 65535");
  WriteWholeFile(path, bytes);
}

template <typename Record>
std::vector<std::uint8_t> EncodeAll(const std::vector<Record>& records) {
  std::vector<std::uint8_t> out(records.size() * Record::kSize);
  for (std::size_t i = 0; i < records.size(); ++i) records[i].Encode(out.data() + i * Record::kSize);
  return out;
}

template <std::size_t N>
std::vector<std::uint8_t> Concat(const std::vector<std::array<std::uint8_t, N>>& records) {
  std::vector<std::uint8_t> out;
  out.reserve(records.size() * N);
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// Compares each record with its neighbour, which is enough to prove the whole table ascending.
// Equal keys are refused too, since a search could find only one of them. A table of one record or
// none passes, and the record number in the message counts from 0.
void CheckSorted(const std::vector<std::uint8_t>& table, std::size_t recordSize,
                 int (*compare)(const void*, const void*), const char* what) {
  for (std::size_t off = recordSize; off < table.size(); off += recordSize) {
    // Compare as the lookup will: the later record's key against the earlier record.
    if (compare(table.data() + off, table.data() + off - recordSize) <= 0)
      throw std::invalid_argument(std::string(what) + " record " + std::to_string(off / recordSize) +
                                  " is not above the one before it");
  }
}

}  // namespace

void WriteClassifier(const std::string& basePath, const ClassifierData& data) {
  if (data.names.size() != data.classes.size())
    throw std::invalid_argument("class names (" + std::to_string(data.names.size()) +
                                ") do not match the classes (" + std::to_string(data.classes.size()) + ")");
  // The key comparison stops after a record's first NUL, so bytes behind a NUL in the code could
  // not tell two classes apart.
  for (const auto& c : data.classes) {
    if (std::memchr(c.ClassCode.data(), 0, c.ClassCode.size()) || c.Kind == 0)
      throw std::invalid_argument("class " + c.Code() + ": code holds NUL or kind is 0");
  }
  for (const auto& a : data.attrs) {
    if (a.AttrName.size() > TAttrRecord::kMaxName || a.AttrName.find('\0') != std::string::npos)
      throw std::invalid_argument("attribute " + a.Code() + ": name longer than 30 characters");
  }
  // Names are matched to classes by line position alone, so a break inside one would shift the
  // names after it.
  for (const auto& n : data.names) {
    if (n.find_first_of("\r\n\x1A", 0, 3) != std::string::npos)
      throw std::invalid_argument("class name holds a line break: " + n);
  }

  const auto classes = EncodeAll(data.classes);
  const auto attrs = EncodeAll(data.attrs);
  CheckSorted(classes, TClassRecord::kSize, CompareClassKey, "class");
  CheckSorted(attrs, TAttrRecord::kSize, CompareAttrCode, "attribute");

  std::vector<std::uint8_t> text;
  for (const auto& n : data.names) {
    text.insert(text.end(), n.begin(), n.end());
    text.push_back('\r');
    text.push_back('\n');
  }

  Write(basePath + kClassTableExt, classes);
  Write(basePath + kClassAttrsExt, Concat(data.classAttrs));
  Write(basePath + kValueTextsExt, std::vector<std::uint8_t>(data.valueTexts.begin(), data.valueTexts.end()));
  Write(basePath + kClassCansExt, Concat(data.cans));
  Write(basePath + kSymbolTableExt, EncodeAll(data.symbols));
  Write(basePath + kAttrTableExt, attrs);
  // Goes past the 65535-byte check in Write: names are found by line and not by 16-bit offset, and
  // the reader accepts up to 1 MB here.
  WriteWholeFile(basePath + kClassNamesExt, text);
  if (!data.bases.empty()) {
    const std::string bases = FormatClassBases(data.bases);
    WriteWholeFile(basePath + kClassBasesExt,
                   std::span(reinterpret_cast<const std::uint8_t*>(bases.data()), bases.size()));
  }
}

}  // namespace qx
