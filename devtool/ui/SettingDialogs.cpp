#include "devtool/ui/SettingDialogs.h"

#include "devtool/commands/DeviceCommands.h"
#include "devtool/core/DriverUi.h"
#include "devtool/files/TrackFileText.h"
#include "devtool/ui/UiText.h"
#include "platform/SerialPorts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

QDialogButtonBox* Buttons(QDialog& dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  return buttons;
}

bool ReadUnsigned(const QString& text, int& value) {
  bool ok = false;
  const uint number = text.trimmed().toUInt(&ok);
  if (!ok || number > 0x7FFFFFFF) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace

bool AskGraphIntervals(QWidget* parent, GraphIntervals& intervals) {
  QDialog dialog(parent);
  dialog.setObjectName("SetViewIntervals");
  dialog.setWindowTitle(T("Set view intervals"));
  auto* form = new QFormLayout(&dialog);
  auto* vario = new QLineEdit(QString::number(intervals.vario), &dialog);
  auto* glide = new QLineEdit(QString::number(intervals.glide), &dialog);
  auto* polar = new QLineEdit(QString::number(intervals.polar), &dialog);
  form->addRow(T("Vario interval (s)"), vario);
  form->addRow(T("Glide interval (s)"), glide);
  form->addRow(T("Polar interval") + " " + T("(track points)"), polar);
  QDialogButtonBox* buttons = Buttons(dialog);
  form->addRow(buttons);
  GraphIntervals typed = intervals;
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (!ReadUnsigned(vario->text(), typed.vario) || !ReadUnsigned(glide->text(), typed.glide) ||
        !ReadUnsigned(polar->text(), typed.polar) || typed.vario == 0 || typed.glide == 0 ||
        typed.polar == 0) {
      ShowErrorBox("Decode input", "Bad input");
      return;
    }
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return false;
  intervals = typed;
  return true;
}

std::optional<std::string> ChooseComPort(QWidget* parent, const std::string& current) {
  QDialog dialog(parent);
  dialog.setObjectName("SetComPort");
  dialog.setWindowTitle(T("Set COM port"));
  auto* form = new QFormLayout(&dialog);
  auto* ports = new QComboBox(&dialog);
  ports->setEditable(true);
  const std::vector<std::string> found = platform::ListSerialPorts();
  for (std::size_t i = 0; i < found.size(); ++i)
    ports->addItem(
        PathText(platform::ComPortName(static_cast<int>(i) + 1)) + "   " + PathText(found[i]),
        PathText(found[i]));
  ports->setEditText(PathText(current));
  auto* user = new QLineEdit(&dialog);
  user->setPlaceholderText(T("COM number (1-50)"));
  form->addRow(T("&Port"), ports);
  form->addRow(T("&User port"), user);
  QDialogButtonBox* buttons = Buttons(dialog);
  form->addRow(buttons);
  std::string chosen;
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    std::string error;
    const std::optional<int> number = platform::ParseUserPort(Typed(user->text()), &error);
    if (!error.empty()) {
      ShowErrorBox("Set COM port", error);
      return;
    }
    if (number) {
      chosen = platform::ComPortName(*number);
    } else {
      const int index = ports->findText(ports->currentText());
      chosen =
          PathOf(index >= 0 ? ports->itemData(index).toString() : ports->currentText().trimmed());
    }
    if (chosen.empty()) return;
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return chosen;
}

void AskLoopFlightGap(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(T("Set gap distance"));
  auto* form = new QFormLayout(&dialog);
  auto* edit = new QLineEdit(QString::number(SettingNumber(Setting::LoopFlightGap)), &dialog);
  form->addRow(T("Loop flight gap (m)"), edit);
  QDialogButtonBox* buttons = Buttons(dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    std::int64_t value = 0;
    if (edit->text().trimmed().isEmpty()) {
      ShowErrorBox("Set gap distance", "Missing input");
      return;
    }
    if (!ParseInteger(Typed(edit->text()), value) || value < 0 || value > 1000000) {
      ShowErrorBox("Set gap distance", "Bad input");
      return;
    }
    SetSettingNumber(Setting::LoopFlightGap, static_cast<std::uint32_t>(value));
    dialog.accept();
  });
  dialog.exec();
}

void AskNumberSetting(QWidget* parent, Setting setting, const char* caption, const char* label,
                      int scale) {
  QDialog dialog(parent);
  dialog.setWindowTitle(T(caption));
  auto* form = new QFormLayout(&dialog);
  auto* edit = new QLineEdit(QString::number(SettingNumber(setting) / static_cast<unsigned>(scale)),
                             &dialog);
  form->addRow(T(label), edit);
  QDialogButtonBox* buttons = Buttons(dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    int value = 0;
    if (!ReadUnsigned(edit->text(), value) || value > 100000) {
      ShowErrorBox(caption, "Bad input");
      return;
    }
    SetSettingNumber(setting, static_cast<std::uint32_t>(value * scale));
    dialog.accept();
  });
  dialog.exec();
}

std::optional<std::pair<int, std::string>> AskCustomButton(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setWindowTitle(T("Customize GPS button"));
  auto* form = new QFormLayout(&dialog);
  auto* types = new QComboBox(&dialog);
  for (const DeviceCommand& command : DeviceCommands())
    types->addItem(T(command.menuText), command.id);
  const int current = types->findData(static_cast<int>(SettingNumber(Setting::GpsButtonType)));
  types->setCurrentIndex(current < 0 ? 0 : current);
  auto* name = new QLineEdit(Shown(SettingText(Setting::GpsButtonName)), &dialog);
  name->setMaxLength(static_cast<int>(kButtonNameMax));
  form->addRow(T("Select GPS type"), types);
  form->addRow(T("Button name"), name);
  form->addRow(new QLabel(T("The button changes at the next start."), &dialog));
  QDialogButtonBox* buttons = Buttons(dialog);
  form->addRow(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    if (name->text().trimmed().isEmpty()) {
      ShowErrorBox("Set button name", "Missing name");
      return;
    }
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return std::make_pair(types->currentData().toInt(), Typed(name->text().trimmed()));
}
