#include "album/ui/WaypointEditor.h"

#include "album/locale/Localization.h"
#include "album/track/WayPoints.h"
#include "album/ui/CoordsFrame.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TWaypointEditor::TWaypointEditor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TWaypointEditor"));
  setWindowTitle(Tr(QStringLiteral("WaypointEditor"), QStringLiteral("Caption"),
                    QStringLiteral("Waypoint Editor")));
  auto label = [](const char* item, const char* text) -> QString {
    return Tr(QStringLiteral("Main"), QLatin1String(item), QLatin1String(text)) + ':';
  };
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  NameEdit = new QLineEdit;
  NameEdit->setObjectName(QStringLiteral("NameEdit"));
  CommentEdit = new QPlainTextEdit;
  CommentEdit->setObjectName(QStringLiteral("CommentEdit"));
  CommentEdit->setTabChangesFocus(true);
  CommentEdit->setFixedHeight(70);
  form->addRow(label("WaypointsList.Name", "Name"), NameEdit);
  form->addRow(label("WaypointsList.Comment", "Comment"), CommentEdit);
  layout->addLayout(form);
  Coords = new TfrmCoords(this);
  Coords->AllowEmpty = false;
  layout->addWidget(Coords);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OkBtn = new QPushButton(
      Tr(QStringLiteral("DialogButtons"), QStringLiteral("OK_Button"), QStringLiteral("&OK")));
  OkBtn->setObjectName(QStringLiteral("OkBtn"));
  OkBtn->setDefault(true);
  OkBtn->setEnabled(false);
  CancelBtn = new QPushButton(Tr(QStringLiteral("DialogButtons"), QStringLiteral("Cancel_Button"),
                                 QStringLiteral("&Cancel")));
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);
  layout->addLayout(buttons);
  connect(OkBtn, &QPushButton::clicked, this, &TWaypointEditor::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &TWaypointEditor::reject);
  connect(NameEdit, &QLineEdit::textChanged, this, &TWaypointEditor::Changed);
  connect(CommentEdit, &QPlainTextEdit::textChanged, this, &TWaypointEditor::Changed);
  Coords->OnChange = [this] { Changed(); };
}

void TWaypointEditor::Changed() {
  OkBtn->setEnabled(!NameEdit->text().trimmed().isEmpty());
}

void TWaypointEditor::SetWaypoint(const TGpsWayPoint& wp) {
  const QSignalBlocker name(NameEdit), comment(CommentEdit);
  NameEdit->setText(wp.name);
  CommentEdit->setPlainText(wp.Comment);
  Coords->SetWP(wp);
  OkBtn->setEnabled(false);
}

void TWaypointEditor::FillWaypoint(TGpsWayPoint& wp) const {
  wp.name = NameEdit->text();
  wp.Comment = CommentEdit->toPlainText();
  Coords->FillWP(wp);
}

void TWaypointEditor::accept() {
  if (NameEdit->text().trimmed().isEmpty()) return;
  if (!Coords->CheckValues()) return;  // the conversion said why
  QDialog::accept();
}
