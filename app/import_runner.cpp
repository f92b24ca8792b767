#include "app/import_runner.h"

#include <signal.h>

#include <charconv>
#include <cstdlib>

namespace qx {
namespace {

constexpr std::string_view kProgressTag = "qximport-progress";
// Exit statuses of qximport: stopped on request, and a source or an output folder the
// user can mend.
constexpr int kExitInterrupted = 130;
// The importer's words are shown in a box: a runaway output is cut, not kept whole.
constexpr int kMaxMessageLines = 40;

bool ParseNumber(std::string_view s, double& out) {
  if (s.empty()) return false;
  const std::string copy(s);
  char* end = nullptr;
  out = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size();
}

}  // namespace

std::optional<TImportProgress> ParseProgressLine(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 6 || fields[0] != kProgressTag || fields[1].empty()) return std::nullopt;
  TImportProgress p;
  p.Stage = fields[1];
  p.Unit = fields[4];
  const auto [end, ec] = std::from_chars(fields[3].data(), fields[3].data() + fields[3].size(), p.Done);
  if (ec != std::errc() || end != fields[3].data() + fields[3].size()) return std::nullopt;
  if (!ParseNumber(fields[2], p.Fraction) || !ParseNumber(fields[5], p.Seconds)) return std::nullopt;
  if (!(p.Fraction <= 1)) return std::nullopt;  // also refuses NaN
  if (p.Fraction < 0) p.Fraction = -1;
  if (!(p.Seconds >= 0)) p.Seconds = 0;
  return p;
}

TImportRunner::TImportRunner(QObject* parent) : QObject(parent) {}

TImportRunner::~TImportRunner() {
  if (!process_ || process_->state() == QProcess::NotRunning) return;
  OnFinished = nullptr;
  OnProgress = nullptr;
  Cancel();
  if (!process_->waitForFinished(5000)) {
    process_->kill();
    process_->waitForFinished(1000);
  }
}

void TImportRunner::Start(const std::string& importer, const std::vector<std::string>& sources,
                          const std::string& outDir) {
  if (running_) return;
  // Start may be called from OnFinished, within a signal of the old process.
  if (process_) {
    process_->disconnect(this);
    process_->deleteLater();
  }
  process_ = new QProcess(this);
  pending_.clear();
  messages_.clear();
  importer_ = importer;
  cancelAsked_ = false;
  running_ = true;
  QStringList args{QStringLiteral("--progress-lines"), QStringLiteral("-o"), QString::fromStdString(outDir)};
  // A source whose name starts with '-' would be read as an option.
  for (const std::string& s : sources)
    args << (s.starts_with('-') ? QStringLiteral("./") + QString::fromStdString(s)
                                : QString::fromStdString(s));
  connect(process_, &QProcess::readyReadStandardError, this, &TImportRunner::ReadErrorStream);
  // The summary on standard output is not shown; read away, it cannot fill the pipe.
  connect(process_, &QProcess::readyReadStandardOutput, this, [this] { process_->readAllStandardOutput(); });
  connect(process_, &QProcess::finished, this, &TImportRunner::Ended);
  connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) FailedToStart();
  });
  if (importer.empty()) {
    // Reported after Start returns, as any other failure to start is.
    QMetaObject::invokeMethod(this, &TImportRunner::FailedToStart, Qt::QueuedConnection);
    return;
  }
  process_->start(QString::fromStdString(importer), args);
}

void TImportRunner::Cancel() {
  if (!running_ || !process_) return;
  cancelAsked_ = true;
  const qint64 pid = process_->processId();
  if (pid > 0) ::kill(pid_t(pid), SIGINT);
}

void TImportRunner::ReadErrorStream() {
  pending_ += process_->readAllStandardError();
  for (qsizetype nl; (nl = pending_.indexOf('\n')) >= 0;) {
    TakeLine(pending_.left(nl));
    pending_.remove(0, nl + 1);
  }
}

void TImportRunner::TakeLine(const QByteArray& line) {
  if (auto p = ParseProgressLine(std::string_view(line.constData(), std::size_t(line.size())))) {
    if (OnProgress) OnProgress(*p);
    return;
  }
  const QString text = QString::fromUtf8(line).trimmed();
  if (!text.isEmpty() && messages_.size() < kMaxMessageLines) messages_ << text;
}

void TImportRunner::Ended(int exitCode, QProcess::ExitStatus status) {
  if (!running_) return;
  ReadErrorStream();
  if (!pending_.isEmpty()) TakeLine(pending_);
  pending_.clear();
  if (status == QProcess::NormalExit && exitCode == 0) return Finish(EImportOutcome::Done, {});
  if (cancelAsked_ || (status == QProcess::NormalExit && exitCode == kExitInterrupted))
    return Finish(EImportOutcome::Cancelled, {});
  QString message = messages_.join(QLatin1Char('\n'));
  if (message.isEmpty())
    message = status == QProcess::CrashExit
                  ? QString::fromUtf8("Импорт оборвался: программа импорта завершилась аварийно.")
                  : QString::fromUtf8("Импорт не удался: программа импорта вернула код %1.").arg(exitCode);
  Finish(EImportOutcome::Failed, message);
}

void TImportRunner::FailedToStart() {
  if (!running_) return;
  const QString why =
      importer_.empty() ? QString::fromUtf8("программа qximport не найдена рядом с qxview")
                        : QString::fromStdString(importer_) + QStringLiteral(": ") + process_->errorString();
  Finish(EImportOutcome::Failed, QString::fromUtf8("Не удалось запустить импорт: ") + why);
}

void TImportRunner::Finish(EImportOutcome outcome, const QString& message) {
  running_ = false;
  if (OnFinished) OnFinished(outcome, message);
}

}  // namespace qx
