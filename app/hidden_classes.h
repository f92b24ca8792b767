// The classes the filter hides, as text the settings keep per data set: each class by
// its code and kind ("71111110:3"), so that a list still fits the data set after an
// import that added or dropped classes (and so moved every index).
#pragma once

#include <QString>
#include <QStringList>

namespace qx {

class TClassify;
struct TClassRecord;

QString ClassKeyText(const TClassRecord& record);

// The keys of the classes the filter hides now, in class order.
QStringList HiddenClassKeys(const TClassify& classify);

// Shows every class but those keys name (keys of no class are passed over); true when
// that changed what the filter shows. Without a filter set nothing changes.
bool HideOnly(TClassify& classify, const QStringList& keys);

}  // namespace qx
