#include "mapdata/map_layer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "classifier/classify.h"
#include "mapdata/attr_block.h"

namespace qx {

void TMap::GetTypeName(std::string& s) const {
  s = "\xCD\xE5\xE8\xE7\xE2\xE5\xF1\xF2\xED\xFB\xE9 \xF2\xE8\xEF";  // "Неизвестный тип"
}

bool TMap::SelectObject(int index) {
  bool ok = Model && Model->GetObjectInfo(index, ObjInfo);
  if (!Model) ObjInfo = TObjectInfo{std::int16_t(index)};
  int cls = SelectClass();
  SelectedValid = ok && (DrawMode == 1 || cls >= 0);
  return SelectedValid;
}

TFastMap::TFastMap() { Model = TFastMap::CreateModel(); }

std::unique_ptr<TAbstractModel> TFastMap::CreateModel() { return std::make_unique<TFastModel>(); }

TFastModel* TFastMap::FastModel() const { return dynamic_cast<TFastModel*>(Model.get()); }

int TFastMap::SelectClass() {
  if (DrawMode == 1) return 0;
  const TFastModel* model = FastModel();
  const int index = model ? model->CurEntry().ClassIndex : -1;
  if (index < 0 || !Classify || !Classify->GetClass(index, ClassRec)) {
    ClassRec = TClassRecord{};
    ClassIndex = -1;
    return -1;
  }
  ClassIndex = std::int16_t(index);
  return index;
}

void TFastMap::GetAttributeText(std::vector<std::string>& strings) {
  if (!Classify) return;
  // A copy of a class made for the other kind of sheet reads as the class it copies.
  strings.emplace_back(Classify->Name(Classify->BaseClassIndex(ClassIndex)));
  if (!Model) return;
  const std::uint8_t* attrs = nullptr;
  const int size = Model->ReadAttributes(attrs);
  TAttrBlockReader reader(std::span<const std::uint8_t>(attrs, std::size_t(size)), *Classify);
  TAttrValue value;
  while (reader.Next(value)) {
    strings.push_back(std::string(value.Name) + ":");
    strings.push_back(value.ValueText());
  }
}

void TFastMap::ListMapFiles(std::vector<std::string>& strings) {
  std::error_code ec;
  auto dir = std::filesystem::current_path(ec);
  if (!ec) ListMapFilesIn(dir.string(), strings);
}

void TFastMap::ListMapFilesIn(const std::string& directory, std::vector<std::string>& strings) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> names;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  auto exists = [&](const std::string& name) { return std::binary_search(names.begin(), names.end(), name); };
  std::vector<std::string> found;
  for (const std::string& name : names) {
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size()) continue;
    const char letter = name[dot + 1];
    if (letter != 'a' && letter != 'A') continue;
    std::string partner = name;
    partner[dot + 1] = letter == 'a' ? 'b' : 'B';
    std::string other = partner;
    other[dot + 1] = letter == 'a' ? 'B' : 'b';
    if (!exists(partner) && !exists(other)) continue;
    std::string listed = name;
    listed[dot + 1] = ' ';
    found.push_back(listed);
  }
  std::sort(found.begin(), found.end());
  strings.insert(strings.end(), found.begin(), found.end());
}

}  // namespace qx
