#include "album/ui/RecordEditor.h"

#include "album/common/DateTime.h"
#include "album/locale/Localization.h"
#include "album/logbook/LogBookDef.h"
#include "album/project/RecordValues.h"
#include "album/track/GpsTrack.h"
#include "album/ui/DurationEdit.h"
#include "album/ui/ImageInfoDialog.h"
#include "album/ui/PictureSelector.h"
#include "album/ui/TextEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace {

QString M(const char* item, const char* text) {
  return Tr(QStringLiteral("Main"), QLatin1String(item), QString::fromUtf8(text));
}

constexpr int kControlWidth = 150;

// The file name edit of a "file" field: the text and a button that picks a picture.
class TFileNameEdit : public QWidget {
 public:
  TFileNameEdit() : edit(new QLineEdit) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* pick = new QToolButton;
    pick->setText(QStringLiteral("..."));
    layout->addWidget(edit, 1);
    layout->addWidget(pick);
    QObject::connect(pick, &QToolButton::clicked, this, [this] {
      const QString file = QFileDialog::getOpenFileName(
          this, QString(), edit->text(),
          QStringLiteral("Image files (*.jpg *.tif *.jpeg *.gif *.bmp);;All Files (*)"));
      if (!file.isEmpty()) edit->setText(file);
    });
  }
  QLineEdit* edit;
};

QDate DateOf(const TCellValue& v) {
  if (const auto* d = std::get_if<TDateValue>(&v)) {
    const QDateTime dt = DateTimeToQDateTime(d->Date);
    if (dt.isValid()) return dt.date();
  }
  return {};
}

int IntOf(const TCellValue& v) {
  if (const auto* i = std::get_if<int>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return int(std::lround(*d));
  if (const auto* s = std::get_if<QString>(&v)) return s->toInt();
  return 0;
}

double DoubleOf(const TCellValue& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int>(&v)) return *i;
  if (const auto* s = std::get_if<QString>(&v)) return s->toDouble();
  return 0;
}

}  // namespace

TRecordEditor::TRecordEditor(const TRecordEditorContext& context, int row, const QString& track,
                             QWidget* parent)
    : QDialog(parent),
      fContext(context),
      fTable(context.logBook->tables[0]),
      fRow(row >= 0 && row < context.logBook->tables[0].Data.RowCount() ? row : -1),
      fTabs(new QTabWidget) {
  setObjectName(QStringLiteral("RecordEditor"));
  setWindowTitle(fRow < 0 ? M("RecordEditor.NewRecord", "New Record")
                          : M("RecordEditor.EditRecord", "Edit Record"));
  GenerateForm();
  FillTracksCombo();
  LoadDataRow();
  SetUpLinkedFields();
  if (fTrackList) {
    connect(fTrackList, &QComboBox::currentIndexChanged, this, &TRecordEditor::TrackChosen);
    // A new record for a track starts from that track's values.
    if (fRow < 0 && !track.isEmpty()) {
      const int i = fTrackList->findText(track, Qt::MatchFixedString);
      if (i > 0) fTrackList->setCurrentIndex(i);
    }
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                       QDialogButtonBox::Help);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
    if (fContext.showHelp) fContext.showHelp(QStringLiteral("records_create.html"));
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(fTabs, 1);
  layout->addWidget(buttons);
}

QWidget* TRecordEditor::Control(const QString& fieldName) const {
  const int f = fTable.GetFieldIndex(fieldName);
  return f >= 0 ? fControls[std::size_t(f)] : nullptr;
}

QLabel* TRecordEditor::Label(const QString& fieldName) const {
  const int f = fTable.GetFieldIndex(fieldName);
  return f >= 0 ? fLabels[std::size_t(f)] : nullptr;
}

QWidget* TRecordEditor::CreateControl(int f) {
  const TFieldDef& field = fTable.Fields[f];
  QWidget* control = nullptr;
  switch (field.DataType) {
    case dtBoolean:
      control = new QCheckBox;
      break;
    case dtOption: {
      auto* combo = new QComboBox;
      QStringList items;
      fTable.CollectDistinctValues(field.Name, items);
      // The values the definition gives are offered as well.
      for (const QString& v : field.Values)
        if (!v.isEmpty() && !items.contains(v)) items << v;
      items.sort(Qt::CaseInsensitive);
      const bool fixed = field.CollectionType == ctFixed;
      combo->setEditable(!fixed);
      if (fixed) combo->addItem(QString());
      combo->addItems(items);
      if (!fixed) {
        combo->setCurrentIndex(-1);
        combo->completer()->setCompletionMode(QCompleter::InlineCompletion);
      }
      combo->setEnabled(!fixed || !items.isEmpty());
      control = combo;
      break;
    }
    case dtFile:
      control = new TFileNameEdit;
      break;
    case dtDate: {
      auto* date = new QDateEdit;
      date->setCalendarPopup(false);
      date->setButtonSymbols(QAbstractSpinBox::NoButtons);
      date->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
      date->setDate(QDate::currentDate());
      control = date;
      break;
    }
    case dtShortTime:
      control = new TDurationEdit(false);
      break;
    case dtLongTime:
      control = new TDurationEdit(true);
      break;
    case dtMemo: {
      // The comment editor; the description's picture menu offers the record's pictures.
      auto* memo = new TfrmTextEditor;
      memo->setFixedHeight(150);
      memo->ShowHelp = fContext.showHelp;
      control = memo;
      break;
    }
    case dtInteger: {
      auto* spin = new QSpinBox;
      spin->setRange(field.Name == QLatin1String("count") ? 1 : 0, INT_MAX);
      control = spin;
      break;
    }
    case dtFloat: {
      auto* spin = new QDoubleSpinBox;
      spin->setRange(0, INT_MAX);
      spin->setDecimals(2);
      control = spin;
      break;
    }
    case dtTrack:
      fTrackList = new QComboBox;
      control = fTrackList;
      break;
    case dtPictureList:
      if (!fPictures) {
        fPictures = new TPictureSelector(fContext.projectFolder);
        fPictures->setFixedHeight(100);
        fPictures->EditInfo = [this](const QString& path) { ShowImageInfo(this, path); };
        control = fPictures;
        break;
      }
      [[fallthrough]];
    default:
      control = new QLineEdit;
      break;
  }
  control->setObjectName(field.Name);
  if (field.DataType == dtMemo || control == fPictures)
    control->setMinimumWidth(2 * kControlWidth);
  else
    control->setFixedWidth(field.DataType == dtLongTime ? kControlWidth + 60 : kControlWidth);
  return control;
}

void TRecordEditor::GenerateForm() {
  fControls.assign(std::size_t(fTable.Fields.Count()), nullptr);
  fLabels.assign(std::size_t(fTable.Fields.Count()), nullptr);
  QWidget* pages[2] = {new QWidget, new QWidget};
  QHBoxLayout* rows[2] = {new QHBoxLayout(pages[0]), new QHBoxLayout(pages[1])};
  // The columns of a page, each a stack of group boxes of its own.
  std::map<std::pair<int, int>, QVBoxLayout*> columns;
  const auto columnOf = [&](int page, int column) {
    QVBoxLayout*& stack = columns[{page, column}];
    if (!stack) stack = new QVBoxLayout;
    return stack;
  };
  for (int g = 0; g < fTable.Layout.Groups.Count(); ++g) {
    const TLayoutGroupDef& group = fTable.Layout.Groups[g];
    if (group.Fields.isEmpty()) continue;
    // "General" holds its groups; every other tab name goes to the second page.
    const int page = group.Tab.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 ? 0 : 1;
    const int column = std::max(group.Column, 1) - 1;
    auto* box = new QGroupBox(group.Caption);
    auto* inner = new QHBoxLayout(box);
    std::vector<QFormLayout*> forms;
    for (int c = 0; c < std::max(group.getColumns(), 1); ++c) {
      forms.push_back(new QFormLayout);
      inner->addLayout(forms.back());
    }
    for (const TLayoutGroupDef::Field& gf : group.Fields) {
      const int f = fTable.GetFieldIndex(gf.Name);
      if (f < 0 || fControls[std::size_t(f)]) continue;
      const TFieldDef& field = fTable.Fields[f];
      QWidget* control = CreateControl(f);
      auto* label = new QLabel(field.Caption.isEmpty() ? field.Name : field.Caption);
      label->setBuddy(control);
      fControls[std::size_t(f)] = control;
      fLabels[std::size_t(f)] = label;
      const int c = std::clamp(group.getColumn(gf.Name), 1, int(forms.size())) - 1;
      forms[std::size_t(c)]->addRow(label, control);
    }
    columnOf(page, column)->addWidget(box);
  }
  // Columns in their order, each topped up with a stretch so its boxes stand at the top.
  for (auto& [key, stack] : columns) {
    stack->addStretch(1);
    rows[key.first]->addLayout(stack, 1);
  }
  fTabs->addTab(pages[0], M("RecordEditor.GeneralTab", "General"));
  fTabs->addTab(pages[1], M("RecordEditor.SecondTab", "More..."));
}

void TRecordEditor::FillTracksCombo() {
  if (!fTrackList) return;
  QStringList names;
  if (fRow < 0)
    fContext.logBook->FillWithFreeTracks(names);
  else
    fContext.logBook->Tracks.FillTrackNames(names);
  fTrackList->addItem(M("RecordEditor.NoTrack", "<No track>"));
  fTrackList->addItems(names);
  fTrackList->setCurrentIndex(0);
}

TCellValue TRecordEditor::ControlValue(int f) const {
  QWidget* c = fControls[std::size_t(f)];
  if (auto* check = qobject_cast<QCheckBox*>(c)) return check->isChecked();
  if (auto* date = qobject_cast<QDateEdit*>(c))
    return TDateValue{QDateTimeToDateTime(QDateTime(date->date(), QTime(0, 0), Qt::UTC))};
  if (auto* duration = qobject_cast<TDurationEdit*>(c)) return duration->Value();
  if (auto* spin = qobject_cast<QSpinBox*>(c)) return spin->value();
  if (auto* spin = qobject_cast<QDoubleSpinBox*>(c)) return spin->value();
  if (auto* memo = qobject_cast<TfrmTextEditor*>(c)) return memo->GetValue();
  if (auto* file = dynamic_cast<TFileNameEdit*>(c)) return file->edit->text();
  if (c == fTrackList)
    return fTrackList->currentIndex() <= 0 ? QString() : fTrackList->currentText();
  if (auto* combo = qobject_cast<QComboBox*>(c)) return combo->currentText();
  if (c == fPictures) return fPictures->Value();
  if (auto* edit = qobject_cast<QLineEdit*>(c)) return edit->text();
  return {};
}

void TRecordEditor::SetControlValue(int f, const TCellValue& value) {
  QWidget* c = fControls[std::size_t(f)];
  const QString text = CellText(value);
  if (auto* check = qobject_cast<QCheckBox*>(c)) {
    const bool* b = std::get_if<bool>(&value);
    check->setChecked(b && *b);
  } else if (auto* date = qobject_cast<QDateEdit*>(c)) {
    if (DateOf(value).isValid()) date->setDate(DateOf(value));
  } else if (auto* duration = qobject_cast<TDurationEdit*>(c)) {
    duration->SetValue(IntOf(value));
  } else if (auto* spin = qobject_cast<QSpinBox*>(c)) {
    spin->setValue(IntOf(value));
  } else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(c)) {
    dspin->setValue(DoubleOf(value));
  } else if (auto* memo = qobject_cast<TfrmTextEditor*>(c)) {
    memo->SetValue(text);
  } else if (auto* file = dynamic_cast<TFileNameEdit*>(c)) {
    file->edit->setText(text);
  } else if (c == fTrackList) {
    const int i = text.isEmpty() ? 0 : fTrackList->findText(text, Qt::MatchFixedString);
    if (i < 0) {
      // A track the registry does not know any more stays as the record names it.
      fTrackList->addItem(text);
      fTrackList->setCurrentIndex(fTrackList->count() - 1);
    } else {
      fTrackList->setCurrentIndex(i);
    }
  } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
    const int i = combo->findText(text);
    if (i >= 0)
      combo->setCurrentIndex(i);
    else if (combo->isEditable())
      combo->setEditText(text);
  } else if (c == fPictures) {
    fPictures->SetValue(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(c)) {
    edit->setText(text);
  }
}

void TRecordEditor::LoadDataRow() {
  fLoadedControlValues.assign(fControls.size(), TCellValue());
  for (int f = 0; f < int(fControls.size()); ++f) {
    if (!fControls[std::size_t(f)]) continue;
    if (fRow >= 0) {
      const TTableDataRow& values = fTable.Data.Row(fRow);
      if (std::size_t(f) < values.size()) SetControlValue(f, values[std::size_t(f)]);
    }
    fLoadedControlValues[std::size_t(f)] = ControlValue(f);
  }
}

void TRecordEditor::SaveDataRow() {
  const bool isNew = fRow < 0;
  if (isNew) fRow = fTable.Data.Append();
  TTableDataRow& values = fTable.Data.Row(fRow);
  for (int f = 0; f < int(fControls.size()) && std::size_t(f) < values.size(); ++f) {
    if (!fControls[std::size_t(f)]) continue;
    const TCellValue now = ControlValue(f);
    if (now == fLoadedControlValues[std::size_t(f)]) {
      // A control left as it was loaded keeps the row's value exactly (a date its time, a
      // number its decimals); a number field of a new record left alone stays empty.
      if (!isNew) continue;
      QWidget* c = fControls[std::size_t(f)];
      if (qobject_cast<QAbstractSpinBox*>(c) && !qobject_cast<QDateEdit*>(c)) continue;
      if (qobject_cast<TDurationEdit*>(c)) continue;
    }
    values[std::size_t(f)] = now;
  }
}

void TRecordEditor::accept() {
  SaveDataRow();
  if (fPictures) fPictures->DeleteNotedFiles();
  QDialog::accept();
}

void TRecordEditor::TrackChosen() {
  if (!fTrackList || fTrackList->currentIndex() <= 0 || !fContext.loadTrack || !fContext.options)
    return;
  TGpsTrack* track = fContext.loadTrack(fTrackList->currentText());
  if (!track) return;
  for (const auto& [name, value] :
       TrackTakeOverValues(*track, fContext.airProject, *fContext.options)) {
    const int f = fTable.GetFieldIndex(name);
    if (f < 0 || !fControls[std::size_t(f)]) continue;
    TCellValue v = value;
    // A duration field that counts days gets the hours past a day as days.
    if (fTable.Fields[f].DataType == dtLongTime && std::holds_alternative<int>(v)) {
      const TDurationParts p = SplitShortTime(std::get<int>(v));
      v = LongTimeValue(p.hours / 24, p.hours % 24, p.minutes);
    }
    SetControlValue(f, v);
  }
}

void TRecordEditor::SetUpLinkedFields() {
  if (auto* ground = qobject_cast<QCheckBox*>(Control(QStringLiteral("ground_handling")))) {
    const auto apply = [this](bool checked) {
      for (const QString& name : GroundHandlingDependents()) {
        if (QWidget* c = Control(name)) c->setEnabled(!checked);
        if (QLabel* l = Label(name)) l->setEnabled(!checked);
      }
    };
    connect(ground, &QCheckBox::clicked, this, [this, apply](bool checked) {
      apply(checked);
      if (!checked) return;
      const QString text = M("RecordEditor.GroundHandling", "Ground handling");
      for (const QString& name : GroundHandlingFilled()) {
        if (auto* combo = qobject_cast<QComboBox*>(Control(name))) {
          if (combo->isEditable())
            combo->setEditText(text);
          else if (combo->findText(text) >= 0)
            combo->setCurrentIndex(combo->findText(text));
        } else if (auto* edit = qobject_cast<QLineEdit*>(Control(name))) {
          edit->setText(text);
        }
      }
    });
    apply(ground->isChecked());
  }
  QWidget* description = Control(QStringLiteral("description"));
  const int fotolink = fTable.GetFieldIndex(QStringLiteral("fotolink"));
  if (fPictures && description && fotolink >= 0 && fControls[std::size_t(fotolink)] == fPictures &&
      fTable.Fields[fTable.GetFieldIndex(QStringLiteral("description"))].DataType == dtMemo) {
    const auto hand = [this, description] {
      if (auto* memo = qobject_cast<TfrmTextEditor*>(description))
        memo->SetPicturesList(fPictures->Value());
    };
    fPictures->Changed = hand;
    hand();
  }
}
