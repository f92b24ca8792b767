#include "app/hidden_classes.h"

#include <QSet>

#include "classifier/bit_set.h"
#include "classifier/class_records.h"
#include "classifier/classify.h"

namespace qx {

QString ClassKeyText(const TClassRecord& record) {
  return QString::fromLatin1(record.ClassCode.data(), qsizetype(record.ClassCode.size())) + QLatin1Char(':') +
         QString::number(record.Kind);
}

QStringList HiddenClassKeys(const TClassify& classify) {
  QStringList keys;
  if (!classify.FilterSet) return keys;
  const int count = classify.ClassTableCount();
  for (int i = 0; i < count; ++i) {
    TClassRecord r;
    if (classify.GetClass(i, r) && !classify.Shown(i)) keys.push_back(ClassKeyText(r));
  }
  return keys;
}

bool HideOnly(TClassify& classify, const QStringList& keys) {
  if (!classify.FilterSet) return false;
  const QSet<QString> hidden(keys.begin(), keys.end());
  const int count = std::min(classify.ClassTableCount(), int(classify.FilterSet->ByteCount()) * 8);
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    TClassRecord r;
    if (!classify.GetClass(i, r)) continue;
    const bool show = !hidden.contains(ClassKeyText(r));
    if (show == classify.Shown(i)) continue;
    if (show)
      IncludeBit(*classify.FilterSet, i);
    else
      ExcludeBit(*classify.FilterSet, i);
    changed = true;
  }
  return changed;
}

}  // namespace qx
