#include "app/import_flow.h"

#include <filesystem>

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QStandardPaths>

#include "app/data_folder.h"
#include "app/import_dialog.h"
#include "app/import_files.h"
#include "app/startup.h"

namespace qx {

TImportFlow::TImportFlow(QWidget& window) : QObject(&window), window_(window) {
  Importer = FindImporter(ExecutableDir(nullptr));
  if (Importer.empty()) Importer = QStandardPaths::findExecutable(QStringLiteral("qximport")).toStdString();
}

std::string TImportFlow::AskOutputByDialog(const std::string& offered) {
  QFileDialog dialog(&window_, QString::fromUtf8("Куда сохранить новую карту"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The answer is a folder the importer makes; a data set there is asked about below.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setLabelText(QFileDialog::FileName, QString::fromUtf8("Папка набора:"));
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8("Импортировать"));
  const std::filesystem::path path(offered);
  dialog.setDirectory(QString::fromStdString(path.parent_path().string()));
  dialog.selectFile(QString::fromStdString(path.filename().string()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

void TImportFlow::Import(const std::vector<std::string>& sources) {
  if (sources.empty()) return;
  if (dialog_) {
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
    return;
  }
  const std::string offered = DefaultImportFolder(sources.front(), QDir::homePath().toStdString());
  const std::string outDir = AskOutput ? AskOutput(offered) : AskOutputByDialog(offered);
  if (outDir.empty()) return;
  if (LooksLikeDataSet(outDir)) {
    const bool replace =
        ConfirmReplace
            ? ConfirmReplace(outDir)
            : QMessageBox::question(&window_, QString::fromUtf8("Импорт карты"),
                                    QString::fromUtf8("В папке %1 уже есть набор данных. Заменить его?")
                                        .arg(QString::fromStdString(outDir))) == QMessageBox::Yes;
    if (!replace) return;
  }
  dialog_ = new TImportDialog(sources, outDir, &window_);
  dialog_->OnFinished = [this, outDir](EImportOutcome outcome, const QString& message) {
    Finished(outcome, message, outDir);
  };
  dialog_->show();
  dialog_->Start(Importer);
}

void TImportFlow::Finished(EImportOutcome outcome, const QString& message, const std::string& outDir) {
  // Called from the dialog's runner: the dialog goes once that call has returned.
  if (dialog_) dialog_->deleteLater();
  dialog_ = nullptr;
  if (outcome == EImportOutcome::Done) {
    if (OnImported) OnImported(outDir);
  } else if (outcome == EImportOutcome::Failed) {
    // The importer speaks English; the lead says in the window's words what happened.
    const QString text = QString::fromUtf8("Карта не импортирована, папка %1 осталась как была.\n\n")
                             .arg(QString::fromStdString(outDir)) +
                         message;
    if (ErrorBox)
      ErrorBox(text);
    else
      QMessageBox::critical(&window_, QString::fromUtf8("Импорт карты"), text);
  }
}

}  // namespace qx
