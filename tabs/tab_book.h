// A notebook of stacked pages with a TVornTabSet as its row of tabs: one page is
// visible at a time and its tab is the selected one; a click on a tab, a caption's
// accelerator or an arrow key (while the notebook has the focus) turns the page.
// A page change can be vetoed, and the focus follows the user to the first control
// of the new page. Pages are added, renamed, moved and deleted by caption through
// Pages().
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QFont>
#include <QWidget>

#include "tabs/tab_set.h"

namespace qx {

class TVornTabbedNotebook;

// One page: the parent of the controls shown on it. Created hidden and disabled.
class TVornTabPage : public QWidget {
  Q_OBJECT
public:
  explicit TVornTabPage(QWidget* parent = nullptr);
  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& c) { caption_ = c; }

private:
  QString caption_;
};

// The pages as a list of captions (the strings) and pages (the objects).
class TVornTabPageAccess {
public:
  explicit TVornTabPageAccess(TVornTabbedNotebook& book) : book_(book) {}
  TVornTabPageAccess(const TVornTabPageAccess&) = delete;
  TVornTabPageAccess& operator=(const TVornTabPageAccess&) = delete;

  int Count() const;
  QString String(int i) const;
  TVornTabPage* Object(int i) const;
  int IndexOf(const QString& caption) const;
  // Renames page i and its tab.
  void Set(int i, const QString& caption);
  // A new page at i (its tab too); the notebook turns to it.
  TVornTabPage* Insert(int i, const QString& caption);
  TVornTabPage* Add(const QString& caption) { return Insert(Count(), caption); }
  // Frees page i and deletes its tab.
  void Delete(int i);
  // Frees every page; no page is visible afterwards.
  void Clear();
  // Pages i and j change places, and so do their tabs; the visible page stays visible.
  void Move(int i, int j);

private:
  TVornTabbedNotebook& book_;
};

class TVornTabbedNotebook : public QWidget {
  Q_OBJECT
public:
  explicit TVornTabbedNotebook(QWidget* parent = nullptr);
  ~TVornTabbedNotebook() override;

  TVornTabPageAccess& Pages() { return *access_; }
  TVornTabPage* Page(int i) const;
  TVornTabSet& TabSet() { return *tabSet_; }

  int PageIndex() const { return pageIndex_; }
  // Asks OnChange (even for the visible page); on consent shows page v, hides the
  // old one, selects its tab, moves the focus to the new page when the notebook had
  // it, and raises OnPageChanged. A vetoed change sets the tab back.
  void SetPageIndex(int v);

  TTabPosition TabsPosition() const { return tabsPosition_; }
  void SetTabsPosition(TTabPosition p);
  int TabsStartMargin() const { return tabSet_->StartMargin(); }
  void SetTabsStartMargin(int v) { tabSet_->SetStartMargin(v); }
  int TabsEndMargin() const { return tabSet_->EndMargin(); }
  void SetTabsEndMargin(int v) { tabSet_->SetEndMargin(v); }
  int TabsHeight() const { return tabsHeight_; }
  // The tab row becomes the value + 4 pixels high.
  void SetTabsHeight(int v);
  QFont TabsFont() const { return tabSet_->font(); }
  void SetTabsFont(const QFont& f) { tabSet_->setFont(f); }
  void SetTabsSelectedColor(const QColor& c) { tabSet_->SetSelectedColor(c); }
  void SetTabsUnSelectedColor(const QColor& c) { tabSet_->SetUnselectedColor(c); }
  void SetTabsBackgroundColor(const QColor& c) { tabSet_->SetBackgroundColor(c); }
  void SetTabsDitherBackground(bool v) { tabSet_->SetDitherBackground(v); }

  std::function<void(TVornTabbedNotebook& sender, int newPage, bool& allowChange)> OnChange;
  std::function<void(TVornTabbedNotebook& sender)> OnPageChanged;

  // The area the pages fill.
  QRect PageRect() const;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  friend class TVornTabPageAccess;
  void PlaceChildren();
  void SyncTab();
  QWidget* FirstFocusable(QWidget* page) const;

  std::vector<TVornTabPage*> pages_;  // children of the notebook
  std::unique_ptr<TVornTabPageAccess> access_;
  TVornTabSet* tabSet_ = nullptr;
  int pageIndex_ = -1;
  TTabPosition tabsPosition_ = TTabPosition::tpTop;
  int tabsHeight_ = 20;
  bool syncing_ = false;
  bool turning_ = false;
};

}  // namespace qx
