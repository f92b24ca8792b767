#include "app/import_dialog.h"

#include <cmath>
#include <filesystem>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {
namespace {

QString Seconds(double s) {
  if (s < 60) return QString::fromUtf8("%1 с").arg(std::lround(s));
  const long m = std::lround(s / 60);
  return QString::fromUtf8("%1 мин").arg(m);
}

QString FileNames(const std::vector<std::string>& sources) {
  QStringList names;
  for (const std::string& s : sources)
    names << QString::fromStdString(std::filesystem::path(s).filename().string());
  return names.join(QStringLiteral(", "));
}

}  // namespace

QString ImportStageTitle(const std::string& stage) {
  static const struct {
    const char* Stage;
    const char* Title;
  } kTitles[] = {
      {"reading", "чтение источников"}, {"projecting", "перевод в проекцию карты"},
      {"shaping", "сборка объектов"},   {"generalising", "генерализация"},
      {"overview", "обзорная карта"},   {"detail sheets", "листы подробной карты"},
      {"writing", "запись набора"},
  };
  for (const auto& t : kTitles)
    if (stage == t.Stage) return QString::fromUtf8(t.Title);
  return QString::fromStdString(stage);
}

QString StageEstimate(double fraction, double seconds) {
  // Before a few per cent and half a second the rate is mostly start-up cost.
  if (fraction < 0.03 || seconds < 0.5 || fraction >= 1) return {};
  return QString::fromUtf8("осталось около ") + Seconds(seconds * (1 - fraction) / fraction);
}

TImportDialog::TImportDialog(const std::vector<std::string>& sources, const std::string& outDir,
                             QWidget* parent)
    : QDialog(parent), sources_(sources), outDir_(outDir) {
  setObjectName("ImportDialog");
  setWindowTitle(QString::fromUtf8("Импорт карты"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* what = new QLabel(
      QString::fromUtf8("Из: %1\nВ папку: %2").arg(FileNames(sources), QString::fromStdString(outDir)), this);
  what->setWordWrap(true);
  layout->addWidget(what);
  stages_ = new QLabel(QString::fromUtf8("Запуск программы импорта…"), this);
  stages_->setObjectName("ImportStages");
  stages_->setTextFormat(Qt::PlainText);
  layout->addWidget(stages_);
  bar_ = new QProgressBar(this);
  bar_->setRange(0, 1000);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  layout->addWidget(bar_);
  estimate_ = new QLabel(this);
  estimate_->setObjectName("ImportEstimate");
  layout->addWidget(estimate_);
  cancelButton_ = new QPushButton(QString::fromUtf8("Отменить"), this);
  cancelButton_->setAutoDefault(false);
  layout->addWidget(cancelButton_, 0, Qt::AlignRight);
  setMinimumWidth(420);

  runner_ = new TImportRunner(this);
  runner_->OnProgress = [this](const TImportProgress& p) { ShowProgress(p); };
  runner_->OnFinished = [this](EImportOutcome outcome, const QString& message) { Ended(outcome, message); };
  connect(cancelButton_, &QPushButton::clicked, this, &TImportDialog::reject);
  auto* tick = new QTimer(this);
  tick->setInterval(500);
  connect(tick, &QTimer::timeout, this, &TImportDialog::ShowEstimate);
  tick->start();
}

void TImportDialog::Start(const std::string& importer) {
  clock_.start();
  runner_->Start(importer, sources_, outDir_);
}

void TImportDialog::reject() {
  if (!runner_->Running()) return QDialog::reject();
  if (runner_->CancelAsked()) return;
  runner_->Cancel();
  cancelButton_->setEnabled(false);
  estimate_->setText(QString::fromUtf8("Остановка импорта…"));
}

void TImportDialog::ShowProgress(const TImportProgress& p) {
  // A stage may begin again (each source is read in turn; a map too large is made
  // again with fewer details): it stays one line.
  if (stagesSeen_.empty() || stagesSeen_.back().Stage != p.Stage) {
    stagesSeen_.push_back({p.Stage, 0});
  } else if (p.Seconds < stagesSeen_.back().Seconds) {
    // Begun again: the stage's time is that of all its runs.
    stagesSeen_.back().Before += stagesSeen_.back().Seconds;
  }
  stagesSeen_.back().Seconds = p.Seconds;
  QStringList lines;
  for (std::size_t i = 0; i < stagesSeen_.size(); ++i) {
    const bool current = i + 1 == stagesSeen_.size();
    lines << (current ? QString::fromUtf8("▸ ") : QString::fromUtf8("✓ ")) +
                 ImportStageTitle(stagesSeen_[i].Stage) +
                 (current
                      ? QString::fromUtf8("…")
                      : QString::fromUtf8(" — ") + Seconds(stagesSeen_[i].Before + stagesSeen_[i].Seconds));
  }
  stages_->setText(lines.join(QLatin1Char('\n')));
  if (p.Fraction < 0) {
    bar_->setRange(0, 0);  // busy: the stage does not know how far it is
  } else {
    bar_->setRange(0, 1000);
    bar_->setValue(int(std::lround(p.Fraction * 1000)));
  }
  last_ = p;
  lastAt_ = clock_.isValid() ? clock_.elapsed() : 0;
  ShowEstimate();
}

void TImportDialog::ShowEstimate() {
  if (!last_ || !clock_.isValid() || runner_->CancelAsked()) return;
  const TImportProgress& p = *last_;
  // Time without news from the stage counts as slower going, not as none.
  const double stageSeconds = p.Seconds + double(clock_.elapsed() - lastAt_) / 1000;
  QString text = p.Fraction >= 0 ? QString::fromUtf8("%1 %").arg(std::lround(p.Fraction * 100))
                                 : QString::fromUtf8("обработано %1").arg(p.Done);
  if (const QString left = StageEstimate(p.Fraction, stageSeconds); !left.isEmpty())
    text += QStringLiteral(", ") + left;
  text += QString::fromUtf8("; прошло %1").arg(Seconds(double(clock_.elapsed()) / 1000));
  estimate_->setText(text);
}

void TImportDialog::Ended(EImportOutcome outcome, const QString& message) {
  if (outcome == EImportOutcome::Done)
    accept();
  else
    QDialog::reject();
  if (OnFinished) OnFinished(outcome, message);
}

}  // namespace qx
