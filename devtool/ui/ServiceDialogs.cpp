/*
 * Builds the dialogs for sending tracks and checking them online. Aviarchive uploads first ask for
 * the parameters; the upload itself then runs through a step object that writes status text to an
 * optional label and lets the user pick competitions. The FTP dialog fills its fields from the
 * settings, lets the user pick a local file through a filter list, and sends once a local name is
 * given. Online validation asks for an IGC file, remembers its folder and reports whether the
 * check returned a nonnegative result.
 */
#include "devtool/ui/ServiceDialogs.h"

#include "devtool/core/DriverUi.h"
#include "devtool/core/Settings.h"
#include "devtool/services/AviarchiveTables.h"
#include "devtool/services/AviarchiveUpload.h"
#include "devtool/services/FtpFileChoice.h"
#include "devtool/services/FtpUpload.h"
#include "devtool/services/IgcValidation.h"
#include "devtool/ui/UiText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <optional>
#include <span>

namespace {

// Each entry's id is stored as item data, so a choice is read back with currentData rather than by
// its row. The start row comes from AviarchiveChoiceRow for the stored id.
QComboBox* ChoiceList(QWidget* parent, std::span<const ServiceChoice> table, int id) {
  auto* list = new QComboBox(parent);
  for (const ServiceChoice& c : table)
    list->addItem(Shown(c.name), c.id);
  list->setCurrentIndex(AviarchiveChoiceRow(table, id));
  return list;
}

// "Send track to Aviarchive": the parameters, or nothing when cancelled.
std::optional<UploadParameters> AskUploadParameters(QWidget* parent) {
  // The fields start from the stored parameters, except the takeoff name, which always starts
  // empty.
  const UploadParameters stored = StoredUploadParameters();
  QDialog dialog(parent);
  dialog.setObjectName("SendTrackToAviarchive");
  dialog.setWindowTitle(T("Send track to Aviarchive"));
  auto* form = new QFormLayout(&dialog);
  auto* user = new QLineEdit(Shown(stored.userId), &dialog);
  auto* password = new QLineEdit(Shown(stored.password), &dialog);
  password->setEchoMode(QLineEdit::Password);
  auto* model = new QLineEdit(Shown(stored.model), &dialog);
  for (QLineEdit* e : {user, password, model})
    e->setMaxLength(39);
  user->setObjectName("userId");
  password->setObjectName("password");
  model->setObjectName("model");
  QComboBox* classes = ChoiceList(&dialog, AviarchiveClasses(), stored.classId);
  classes->setObjectName("class");
  auto* tandem = new QCheckBox(T("&Tandem"), &dialog);
  tandem->setObjectName("tandem");
  tandem->setChecked(stored.tandem);
  QComboBox* countries = ChoiceList(&dialog, AviarchiveCountries(), stored.countryId);
  countries->setObjectName("country");
  auto* comps = new QComboBox(&dialog);
  comps->setObjectName("comps");
  // The row index becomes typed.competitions: 0 All, 1 None, 2 Select.
  comps->addItems({T("All"), T("None"), T("Select")});
  auto* start = new QLineEdit(&dialog);
  start->setMaxLength(39);
  start->setObjectName("start");
  auto* save = new QCheckBox(T("S&ave parameters"), &dialog);
  save->setObjectName("save");
  save->setChecked(true);
  form->addRow(T("&User ID"), user);
  form->addRow(T("&Password"), password);
  form->addRow(T("&Model"), model);
  form->addRow(T("C&lass"), classes);
  form->addRow(QString(), tandem);
  form->addRow(T("Co&untry") + " " + T("of flight"), countries);
  form->addRow(T("C&omps"), comps);
  form->addRow(new QLabel(
      T("If Aviarchive cannot find a registered takeoff you can fill in a name here"), &dialog));
  form->addRow(T("&Start"), start);
  form->addRow(QString(), save);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(T("&Send"), QDialogButtonBox::AcceptRole)->setObjectName("send");
  buttons->addButton(T("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
  form->addRow(buttons);
  // typed is filled only by the accepted handler, and it is returned only when the dialog was
  // accepted.
  UploadParameters typed;
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    typed.userId = Typed(user->text());
    typed.password = Typed(password->text());
    typed.model = Typed(model->text());
    typed.start = Typed(start->text());
    typed.classId = classes->currentData().toInt();
    typed.countryId = countries->currentData().toInt();
    typed.tandem = tandem->isChecked();
    typed.competitions = comps->currentIndex();
    // A nonempty error keeps the dialog open with what the user typed.
    const std::string error = CheckUploadParameters(typed);
    if (!error.empty()) {
      ShowErrorBox("Send track to Aviarchive", error);
      return;
    }
    // Only parameters that passed the check are stored, and only while "Save parameters" is
    // ticked.
    if (save->isChecked()) StoreUploadParameters(typed);
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return typed;
}

// Adapts the Aviarchive upload steps to Qt widgets; a null status label just drops the status
// texts.
class DialogSteps : public IAviarchiveSteps {
 public:
  DialogSteps(QWidget* parent, QLabel* status) : fParent(parent), fStatus(status) {}
  void Status(const std::string& text) override {
    if (fStatus) fStatus->setText(T(text));
  }
  bool ChooseCompetitions(CompetitionForm& form) override {
    QDialog dialog(fParent);
    dialog.setObjectName("AviarchiveCompetitions");
    dialog.setWindowTitle(T("Aviarchive competitions"));
    auto* layout = new QVBoxLayout(&dialog);
    std::vector<QCheckBox*> boxes;
    // There is one box per competition, all ticked at first, in the order of form.competitions.
    for (const CompetitionEntry& c : form.competitions) {
      // The title as it is: an "&" in it is no mnemonic.
      auto* box = new QCheckBox(QString::fromUtf8(c.value.c_str()).replace('&', "&&"), &dialog);
      box->setChecked(true);
      layout->addWidget(box);
      boxes.push_back(box);
    }
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(T("&Select"), QDialogButtonBox::AcceptRole)->setObjectName("select");
    buttons->addButton(T("&Cancel"), QDialogButtonBox::RejectRole)->setObjectName("cancel");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Cancel gives false and leaves every selected flag as it was; otherwise box i sets
    // competitions[i].
    if (dialog.exec() != QDialog::Accepted) return false;
    for (std::size_t i = 0; i < boxes.size(); ++i)
      form.competitions[i].selected = boxes[i]->isChecked();
    return true;
  }

 private:
  QWidget* fParent;
  QLabel* fStatus;
};

}  // namespace

void UploadToAviarchive(QWidget* parent, QLabel* status, std::string_view kml,
                        unsigned firstPointTime) {
  // Cancelling the parameters ends the command before anything is sent.
  const std::optional<UploadParameters> parameters = AskUploadParameters(parent);
  if (!parameters) return;
  DialogSteps steps(parent, status);
  SendTrackToAviarchive(*parameters, kml, firstPointTime, steps);
}

// All fields except the password and the local file start from the settings; the password always
// starts empty.
void SendTrackWithFtp(QWidget* parent) {
  QDialog dialog(parent);
  dialog.setObjectName("SendTrackWithFtp");
  dialog.setWindowTitle(T("Send track with FTP"));
  dialog.setMinimumWidth(480);  // room for an address and a local path
  auto* form = new QFormLayout(&dialog);
  auto* server = new QLineEdit(Shown(SettingText(Setting::FtpAddress)), &dialog);
  server->setMaxLength(192);
  auto* remote = new QLineEdit(PathText(SettingText(Setting::FtpRemoteName)), &dialog);
  auto* user = new QLineEdit(Shown(SettingText(Setting::FtpUserId)), &dialog);
  auto* password = new QLineEdit(&dialog);
  password->setEchoMode(QLineEdit::Password);
  for (QLineEdit* e : {remote, user, password})
    e->setMaxLength(199);
  server->setObjectName("server");
  remote->setObjectName("remoteName");
  user->setObjectName("userId");
  password->setObjectName("password");
  auto* passive = new QCheckBox(T("Passive &mode"), &dialog);
  passive->setChecked(SettingNumber(Setting::FtpPassiveMode) != 0);
  passive->setObjectName("passive");
  auto* local = new QLineEdit(&dialog);
  local->setObjectName("localFile");
  form->addRow(T("Server &address"), server);
  form->addRow(T("&Remote file name"), remote);
  form->addRow(T("&User ID"), user);
  form->addRow(T("&Password"), password);
  form->addRow(QString(), passive);
  form->addRow(T("&Local file name"), local);
  auto* row = new QHBoxLayout;
  auto* get = new QPushButton(T("&Get file"), &dialog);
  auto* cancel = new QPushButton(T("&Cancel"), &dialog);
  auto* send = new QPushButton(T("&Send"), &dialog);
  get->setObjectName("getFile");
  cancel->setObjectName("cancel");
  send->setObjectName("send");
  for (QPushButton* b : {get, cancel, send})
    row->addWidget(b);
  form->addRow(row);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  // Picking a file runs the chosen path through TakeFtpLocalFile, which may change it, and shows
  // the result in the local field.
  QObject::connect(get, &QPushButton::clicked, &dialog, [&] {
    const std::vector<FtpFileFilter> filters = FtpFileFilters();
    QStringList texts;
    for (const FtpFileFilter& f : filters)
      texts << Shown(f.text);
    QFileDialog files(&dialog, T("Select track for FTP"),
                      PathText(SettingText(Setting::FtpLocalFolder)));
    files.setObjectName("SelectTrackForFtp");
    files.setFileMode(QFileDialog::AnyFile);  // a typed name gets its type's extension
    files.setNameFilters(texts);
    // FtpStartFilter gives a 1-based filter number, so a result of 1 selects texts[0].
    files.selectNameFilter(texts[FtpStartFilter(SettingNumber(Setting::FtpLocalFileExt)) - 1]);
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty()) return;
    std::string path = PathOf(files.selectedFiles().first());
    // The chosen filter's index plus one goes back as a 1-based number; a nonzero result leaves
    // the local field unchanged.
    if (TakeFtpLocalFile(static_cast<int>(texts.indexOf(files.selectedNameFilter())) + 1, path) !=
        0)
      return;
    local->setText(PathText(path));
  });
  QObject::connect(send, &QPushButton::clicked, &dialog, [&] {
    // An empty local name shows an error and keeps the dialog open.
    if (local->text().isEmpty()) {
      ShowErrorBox("Send file", "Missing local file name");
      return;
    }
    FtpRequest request;
    request.server = Typed(server->text());
    request.remoteName = PathOf(remote->text());
    request.userId = Typed(user->text());
    request.password = Typed(password->text());
    request.localFile = PathOf(local->text());
    request.passive = passive->isChecked();
    // accept hides the dialog before the send starts; exec returns only after this handler, and so
    // the send, has finished.
    dialog.accept();
    SendFileByFtp(request);
  });
  dialog.exec();
}

// Gives false when no file is chosen. Otherwise it stores the file's folder for the next time and
// gives true when ValidateIgcFile returns a nonnegative value, with status filled in by it.
bool ValidateIgcOnline(QWidget* parent, std::string& status) {
  const QString chosen = QFileDialog::getOpenFileName(parent, T("Read track log"),
                                                      PathText(SettingText(Setting::IgcDir)),
                                                      T("IGC track log files") + " (*.igc)");
  if (chosen.isEmpty()) return false;
  SetSettingText(Setting::IgcDir, PathOf(QFileInfo(chosen).absolutePath()));
  return ValidateIgcFile(PathOf(chosen), &status) >= 0;
}
