#include "devtool/ui/EditAirspaceDialog.h"

#include "devtool/airspace/AirspaceCommands.h"
#include "devtool/ui/UiText.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr char kNewAirspaceText[] =
    "*Airspace category\r\nAC \r\n*Airspace name\r\nAN \r\n*Airspace floor (Remark)\r\nAL \r\n"
    "*Airspace ceiling\r\nAH \r\n*Use records V, DP, DA, DB or DC\r\n"
    "*Pos. formats: DD.dd... or DD:MM.mm... or DD:MM:SS\r\n";

}  // namespace

bool RunEditAirspaceDialog(QWidget* parent, Airspaces& list, int index) {
  const bool exists = index >= 0 && index < static_cast<int>(list.size());
  QDialog dialog(parent);
  dialog.setObjectName("EditCtr");
  dialog.setWindowTitle(T("Edit CTR"));
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QPlainTextEdit(&dialog);
  text->setObjectName("text");
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  text->setPlainText(Shown(exists ? AirspaceEditText(list[static_cast<std::size_t>(index)])
                                  : std::string(kNewAirspaceText)));
  text->setMinimumSize(480, 320);
  layout->addWidget(text);
  auto* form = new QFormLayout;
  auto* distance = new QLineEdit(
      QString::number(exists ? list[static_cast<std::size_t>(index)].warningDistance
                             : kDefaultWarningDistance),
      &dialog);
  distance->setObjectName("warningDistance");
  form->addRow(T("&Warning distance (m)"), distance);
  layout->addLayout(form);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (ApplyAirspaceEdit(list, exists ? index : -1, Typed(text->toPlainText()),
                          Typed(distance->text())) >= 0)
      dialog.accept();
  });
  return dialog.exec() == QDialog::Accepted;
}
