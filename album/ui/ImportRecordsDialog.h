#pragma once
// "Import Records": the user picks a semicolon-separated file and sees its records as the
// record list would show them, read into a scratch logbook with the project's fields; rows
// with a fault are red with their message as hint, and "Accept Data" is refused while any is.
// Accepting reads the file into the project's logbook. The preview never touches the project.

#include "album/logbook/LogBookDef.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TImportLogBookDialog : public QDialog {
  Q_OBJECT
 public:
  // headers: the record list's header item whose column texts the preview takes over.
  TImportLogBookDialog(TLogBookDef& logBook, const QTreeWidgetItem* headers,
                       QWidget* parent = nullptr);

  // Reads fileName into the scratch logbook and shows it.
  void Preview(const QString& fileName);
  // "Accept Data": imports the file into the project's logbook and closes with OK.
  void accept() override;

  QLineEdit* FileToImport() const { return fFile; }
  QTreeWidget* LogDataList() const { return fList; }
  QPushButton* OkBtn() const { return fOk; }
  const QStringList& Messages() const { return fMessages; }
  const TLogBookDef& Scratch() const { return fScratch; }

  std::function<void(const QString&)> ShowHelp;

 private:
  void Browse();

  TLogBookDef& fLogBook;
  TLogBookDef fScratch;
  QStringList fMessages;
  QString fPreviewed;  // the file of the preview shown
  QLineEdit* fFile;
  QTreeWidget* fList;
  QPushButton* fOk;
};
