/*
 * Keeps a vector of page widgets and the captions of a tab strip in step, index for index, and
 * turns from page to page. Tab clicks, arrow keys, pages shown from outside and new pages end in
 * SetPageIndex, which swaps the visible page and then selects its tab through SyncTab. Both
 * directions would echo, so syncing_ silences the strip's click while the notebook moves the tab,
 * and turning_ silences the event filter while it shows a page. Each flag's earlier value is put
 * back afterwards, so nested calls keep the outer state.
 */
#include "tabs/tab_book.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <QApplication>
#include <QKeyEvent>

#include "platform/canvas.h"

namespace qx {

// ---------------------------------------------------------------- TVornTabPage

TVornTabPage::TVornTabPage(QWidget* parent) : QWidget(parent) {
  hide();
  setEnabled(false);
  setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------- TVornTabPageAccess

int TVornTabPageAccess::Count() const { return int(book_.pages_.size()); }

QString TVornTabPageAccess::String(int i) const {
  TVornTabPage* p = Object(i);
  return p ? p->Caption() : QString();
}

TVornTabPage* TVornTabPageAccess::Object(int i) const { return book_.Page(i); }

int TVornTabPageAccess::IndexOf(const QString& caption) const {
  for (int i = 0; i < Count(); ++i)
    if (String(i) == caption) return i;
  return -1;
}

void TVornTabPageAccess::Set(int i, const QString& caption) {
  TVornTabPage* p = Object(i);
  if (!p) throw std::out_of_range("page index " + std::to_string(i) + " out of bounds");
  p->SetCaption(caption);
  book_.tabSet_->Tabs().Set(i, caption);
}

TVornTabPage* TVornTabPageAccess::Insert(int i, const QString& caption) {
  i = std::clamp(i, 0, Count());
  auto* page = new TVornTabPage(&book_);
  page->SetCaption(caption);
  page->setGeometry(book_.PageRect());
  book_.pages_.insert(book_.pages_.begin() + i, page);
  page->installEventFilter(&book_);
  // The visible page keeps its identity: inserting at 1 while page 1 is visible makes it page 2.
  // With no page visible, -1 is below any clamped i and stays.
  if (book_.pageIndex_ >= i) ++book_.pageIndex_;
  {
    const bool was = book_.syncing_;
    book_.syncing_ = true;
    book_.tabSet_->Tabs().Insert(i, caption);
    book_.syncing_ = was;
  }
  // OnChange may refuse this turn; the new page then exists and is returned, but stays hidden.
  book_.SetPageIndex(i);
  book_.update();
  return page;
}

void TVornTabPageAccess::Delete(int i) {
  TVornTabPage* page = Object(i);
  if (!page) throw std::out_of_range("page index " + std::to_string(i) + " out of bounds");
  if (i == book_.pageIndex_)
    book_.pageIndex_ = -1;
  else if (i < book_.pageIndex_)
    --book_.pageIndex_;
  // The strip's click below comes back into SetPageIndex, which indexes pages_, so the page must
  // be out of the vector by then and pageIndex_ already corrected.
  book_.pages_.erase(book_.pages_.begin() + i);
  delete page;
  // Deleting the selected tab raises its click: the notebook turns to the page
  // that took its place.
  book_.tabSet_->Tabs().Delete(i);
  if (book_.pageIndex_ < 0 && book_.tabSet_->TabIndex() >= 0) book_.SetPageIndex(book_.tabSet_->TabIndex());
  // The strip leaves its selected number alone when an earlier tab goes: with page 2 of 4 visible,
  // deleting 0 makes pageIndex_ 1 while the strip still says 2.
  book_.SyncTab();
  book_.update();
}

void TVornTabPageAccess::Clear() {
  for (TVornTabPage* p : book_.pages_) delete p;
  book_.pages_.clear();
  book_.pageIndex_ = -1;
  const bool was = book_.syncing_;
  book_.syncing_ = true;
  book_.tabSet_->Tabs().Clear();
  book_.syncing_ = was;
}

void TVornTabPageAccess::Move(int i, int j) {
  if (!Object(i) || !Object(j)) throw std::out_of_range("page index out of bounds");
  if (i == j) return;
  // A swap, not a shift: moving 0 to 2 in A, B, C gives C, B, A.
  std::swap(book_.pages_[std::size_t(i)], book_.pages_[std::size_t(j)]);
  book_.tabSet_->Tabs().Exchange(i, j);
  if (book_.pageIndex_ == i)
    book_.pageIndex_ = j;
  else if (book_.pageIndex_ == j)
    book_.pageIndex_ = i;
  book_.SyncTab();
}

// ---------------------------------------------------------------- TVornTabbedNotebook

TVornTabbedNotebook::TVornTabbedNotebook(QWidget* parent)
    : QWidget(parent), access_(std::make_unique<TVornTabPageAccess>(*this)) {
  tabSet_ = new TVornTabSet(this);
  tabSet_->SetTabPosition(tabsPosition_);
  tabSet_->SetTabHeight(tabsHeight_);
  QFont f(ResolveFontFamily("MS Sans Serif"));
  f.setPointSize(8);
  tabSet_->setFont(f);
  tabSet_->OnClick = [this] {
    if (!syncing_) SetPageIndex(tabSet_->TabIndex());
  };
  // A tab chosen by the mouse or its accelerator takes the focus into the notebook,
  // so that it moves on to the new page's first control.
  tabSet_->installEventFilter(this);
  setFocusPolicy(Qt::StrongFocus);
  resize(300, 250);
  // A widget not yet shown gets its resize event only later, so the strip is placed by hand before
  // the first page is added.
  PlaceChildren();
  access_->Add(QStringLiteral("Page0"));
}

TVornTabbedNotebook::~TVornTabbedNotebook() {
  // The strip is a child and is destroyed by the base class, after this class's members are gone,
  // so its ways back in are cut first.
  tabSet_->removeEventFilter(this);
  tabSet_->OnClick = nullptr;
}

TVornTabPage* TVornTabbedNotebook::Page(int i) const {
  return i >= 0 && i < int(pages_.size()) ? pages_[std::size_t(i)] : nullptr;
}

QRect TVornTabbedNotebook::PageRect() const {
  const int tabs = tabsHeight_ + 4;
  const int h = std::max(0, height() - tabs);
  return tabsPosition_ == TTabPosition::tpTop ? QRect(0, tabs, width(), h) : QRect(0, 0, width(), h);
}

void TVornTabbedNotebook::PlaceChildren() {
  const int tabs = tabsHeight_ + 4;
  tabSet_->setGeometry(tabsPosition_ == TTabPosition::tpTop
                           ? QRect(0, 0, width(), tabs)
                           : QRect(0, std::max(0, height() - tabs), width(), tabs));
  const QRect r = PageRect();
  for (TVornTabPage* p : pages_) p->setGeometry(r);
}

void TVornTabbedNotebook::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  PlaceChildren();
}

void TVornTabbedNotebook::SetTabsPosition(TTabPosition p) {
  tabsPosition_ = p;
  tabSet_->SetTabPosition(p);
  PlaceChildren();
}

void TVornTabbedNotebook::SetTabsHeight(int v) {
  // The strip throws on a height it cannot draw, so it goes first and tabsHeight_ then stays
  // unchanged.
  tabSet_->SetTabHeight(v);
  tabsHeight_ = v;
  PlaceChildren();
}

void TVornTabbedNotebook::SyncTab() {
  const bool was = syncing_;
  syncing_ = true;
  try {
    tabSet_->SetTabIndex(pageIndex_);
  } catch (...) {
    syncing_ = was;
    throw;
  }
  syncing_ = was;
}

QWidget* TVornTabbedNotebook::FirstFocusable(QWidget* page) const {
  int guard = 0;
  // The focus chain is a ring through the whole window, so widgets outside the page are skipped;
  // the guard bounds the walk.
  for (QWidget* w = page->nextInFocusChain(); w && w != page && guard < 10000;
       w = w->nextInFocusChain(), ++guard) {
    if (!page->isAncestorOf(w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(page) && w->isEnabledTo(page)) return w;
  }
  return nullptr;
}

void TVornTabbedNotebook::SetPageIndex(int v) {
  bool allow = true;
  if (OnChange) OnChange(*this, v, allow);
  if (!allow) {
    SyncTab();
    return;
  }
  // A click may already have moved the tab, so it is set back even when no page turns.
  if (v == pageIndex_ || v < 0 || v >= int(pages_.size())) {
    SyncTab();
    return;
  }
  // The focus must not stay on a control that is about to be hidden.
  QWidget* focus = QApplication::focusWidget();
  if (focus && isAncestorOf(focus)) setFocus(Qt::OtherFocusReason);

  TVornTabPage* page = pages_[std::size_t(v)];
  {
    const bool was = turning_;
    turning_ = true;
    page->setGeometry(PageRect());
    page->raise();
    page->setEnabled(true);
    page->show();
    if (TVornTabPage* old = Page(pageIndex_); old && old != page) {
      old->hide();
      old->setEnabled(false);
    }
    turning_ = was;
  }
  pageIndex_ = v;
  SyncTab();
  // True also when the focus was pulled out of the old page above. A page without a focusable
  // control leaves it on the notebook, where the arrow keys keep working.
  if (hasFocus()) {
    if (QWidget* first = FirstFocusable(page)) first->setFocus(Qt::TabFocusReason);
  }
  if (OnPageChanged) OnPageChanged(*this);
}

void TVornTabbedNotebook::keyPressEvent(QKeyEvent* e) {
  const int count = int(pages_.size());
  if (count == 0) {
    QWidget::keyPressEvent(e);
    return;
  }
  switch (e->key()) {
    case Qt::Key_Left:
    // Wraps round: with 3 pages, Left on page 0 goes to 2 and Right on page 2 goes to 0.
    case Qt::Key_Up: SetPageIndex(pageIndex_ <= 0 ? count - 1 : pageIndex_ - 1); break;
    case Qt::Key_Right:
    case Qt::Key_Down: SetPageIndex(pageIndex_ >= count - 1 ? 0 : pageIndex_ + 1); break;
    default: QWidget::keyPressEvent(e); return;
  }
  e->accept();
}

bool TVornTabbedNotebook::eventFilter(QObject* watched, QEvent* e) {
  // A page shown by the application (not by turning to it) turns the notebook to it.
  if (e->type() == QEvent::ShowToParent && !turning_) {
    const auto it = std::find(pages_.begin(), pages_.end(), watched);
    if (it != pages_.end() && int(it - pages_.begin()) != pageIndex_) {
      const int index = int(it - pages_.begin());
      SetPageIndex(index);
      // A vetoed turn leaves the visible page alone.
      if (pageIndex_ != index) {
        const bool was = turning_;
        turning_ = true;
        pages_[std::size_t(index)]->hide();
        pages_[std::size_t(index)]->setEnabled(false);
        turning_ = was;
      }
    }
  }
  // The filter runs before the strip handles the press, so the notebook has the focus by the time
  // SetPageIndex passes it on.
  if (watched == tabSet_ && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::Shortcut)) {
    QWidget* focus = QApplication::focusWidget();
    const bool inside = focus && (focus == this || isAncestorOf(focus));
    if (isEnabled() && isVisible() && !inside) setFocus(Qt::MouseFocusReason);
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace qx
