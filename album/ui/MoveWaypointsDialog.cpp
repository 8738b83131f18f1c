#include "album/ui/MoveWaypointsDialog.h"

#include "album/locale/Localization.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TMoveWPToDlg::TMoveWPToDlg(const QStringList& folders, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TMoveWPToDlg"));
  setWindowTitle(Tr(QStringLiteral("MoveWPToDlg"), QStringLiteral("Caption"),
                    QStringLiteral("Move waypoints to folder")));
  auto* layout = new QVBoxLayout(this);
  FolderList = new QListWidget;
  FolderList->setObjectName(QStringLiteral("FolderList"));
  FolderList->addItems(folders);
  layout->addWidget(FolderList);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkBtn = new QPushButton(
      Tr(QStringLiteral("DialogButtons"), QStringLiteral("OK_Button"), QStringLiteral("&OK")));
  OkBtn->setDefault(true);
  OkBtn->setEnabled(false);
  auto* cancel = new QPushButton(Tr(QStringLiteral("DialogButtons"),
                                    QStringLiteral("Cancel_Button"), QStringLiteral("&Cancel")));
  buttons->addWidget(OkBtn);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FolderList, &QListWidget::currentRowChanged, this,
          [this](int row) { OkBtn->setEnabled(row >= 0); });
  connect(FolderList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  resize(300, 320);
}

int TMoveWPToDlg::Folder() const {
  return FolderList->currentRow();
}
