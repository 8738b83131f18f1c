#include "album/ui/TextEditor.h"

#include "album/locale/Localization.h"
#include "album/project/RecordValues.h"
#include "album/recordview/CommentMarkup.h"
#include "album/ui/AlbumIcons.h"
#include "album/ui/SmileysWindow.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFont>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString T(const char* item, const char* text) {
  return Tr(QStringLiteral("TextEditor"), QLatin1String(item), QString::fromUtf8(text));
}

}  // namespace

TfrmTextEditor::TfrmTextEditor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("TextEditor"));
  ToolBar = new QToolBar(this);
  ToolBar->setIconSize(QSize(16, 16));
  ToolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto button = [this](const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(ToolBar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    ToolBar->addWidget(b);
    return b;
  };
  ExpandButton = button("ExpandButton", QStringLiteral("[  ]"), T("Expand", "Expand the editor"));
  SmileyButton = button("SmileyButton", QStringLiteral(":)"), T("Smileys", "Smileys"));
  SmileyButton->setIcon(QPixmap::fromImage(icons::Smiley(1)));
  SmileyButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  BoldButton = button("BoldButton", QStringLiteral(" B "), QStringLiteral("[b]...[/b]"));
  ItalicButton = button("ItalicButton", QStringLiteral("I"), QStringLiteral("[i]...[/i]"));
  UnderlineButton = button("UnderlineButton", QStringLiteral("U"), QStringLiteral("[u]...[/u]"));
  for (auto [b, style] :
       {std::pair{BoldButton, 0}, std::pair{ItalicButton, 1}, std::pair{UnderlineButton, 2}}) {
    QFont font = b->font();
    font.setBold(style == 0);
    font.setItalic(style == 1);
    font.setUnderline(style == 2);
    b->setFont(font);
  }
  PictureButton =
      button("PictureButton", QStringLiteral("Picture"),
             QStringLiteral("[img]image file name[/img]      [img]http://image_url[/img] "));
  PictureButton->setIcon(icons::Picture());
  PictureButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ImagesPopupMenu = new QMenu(this);
  ImagesPopupMenu->setObjectName(QStringLiteral("ImagesPopupMenu"));
  PictureButton->setMenu(ImagesPopupMenu);
  PictureButton->setPopupMode(QToolButton::InstantPopup);
  LinkButton = button("LinkButton", QStringLiteral("Link"),
                      QStringLiteral("[url]http://url[/url]     [url=http://url]text[/url]"));

  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar);
  layout->addWidget(Memo, 1);
  setFocusProxy(Memo);

  connect(BoldButton, &QToolButton::clicked, this, [this] { WrapSelection("[b]", "[/b]"); });
  connect(ItalicButton, &QToolButton::clicked, this, [this] { WrapSelection("[i]", "[/i]"); });
  connect(UnderlineButton, &QToolButton::clicked, this, [this] { WrapSelection("[u]", "[/u]"); });
  connect(LinkButton, &QToolButton::clicked, this, [this] { WrapSelection("[url]", "[/url]"); });
  connect(SmileyButton, &QToolButton::clicked, this, &TfrmTextEditor::ShowSmileys);
  connect(ExpandButton, &QToolButton::clicked, this, &TfrmTextEditor::ExpandCommand);
  SetPicturesList(QString());
}

void TfrmTextEditor::SetValue(const QString& text) {
  Memo->setPlainText(text);
}

QString TfrmTextEditor::GetValue() const {
  return Memo->toPlainText();
}

void TfrmTextEditor::SetPicturesList(const QString& pictures) {
  fPicList = pictures;
  ImagesPopupMenu->clear();
  QAction* url = ImagesPopupMenu->addAction(T("SelectedIsImageUrl", "Selected text is image URL"));
  url->setObjectName(QStringLiteral("SelectedIsImageUrl"));
  connect(url, &QAction::triggered, this, [this] { WrapSelection("[img]", "[/img]"); });
  for (const QString& entry : PictureListEntries(pictures)) {
    const QString name = entry.mid(std::max(entry.lastIndexOf(u'/'), entry.lastIndexOf(u'\\')) + 1);
    QAction* item = ImagesPopupMenu->addAction(icons::Picture(), name);
    item->setToolTip(entry);
    item->setStatusTip(entry);
    connect(item, &QAction::triggered, this, [this, entry] {
      InsertAfterSelection(recordview::WrapInTags("[img]", "[/img]", entry));
    });
  }
  ImagesPopupMenu->setToolTipsVisible(true);
}

void TfrmTextEditor::WrapSelection(const QString& open, const QString& close) {
  QTextCursor cursor = Memo->textCursor();
  if (!cursor.hasSelection()) return;
  // The memo gives line breaks of a selection as U+2029.
  const QString selected = cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
  cursor.insertText(recordview::WrapInTags(open, close, selected));
  Memo->setTextCursor(cursor);
}

void TfrmTextEditor::InsertAfterSelection(const QString& text) {
  QTextCursor cursor = Memo->textCursor();
  const QString selected = cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n');
  cursor.insertText(selected + text);
  Memo->setTextCursor(cursor);
}

void TfrmTextEditor::ShowSmileys() {
  TSmilesWnd& smileys = TSmilesWnd::Instance(this);
  const QPoint at = SmileyButton->mapToGlobal(QPoint(SmileyButton->width(), 0));
  QPointer<TfrmTextEditor> self(this);
  smileys.Popup(at, [self](int index) {
    if (!self) return;
    self->InsertAfterSelection(recordview::SmileyCode(index));
    self->Memo->setFocus();
  });
}

void TfrmTextEditor::ExpandCommand() {
  TTextEditor dialog(this);
  dialog.ShowHelp = ShowHelp;
  dialog.Editor->SetValue(GetValue());
  dialog.Editor->SetPicturesList(fPicList);
  if (dialog.exec() == QDialog::Accepted) SetValue(dialog.Editor->GetValue());
}

TTextEditor::TTextEditor(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TTextEditor"));
  setWindowTitle(T("Caption", "Text Editor"));
  Editor = new TfrmTextEditor(this);
  Editor->ExpandButton->setEnabled(false);
  Editor->Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Editor->Memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  Editor->Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Editor->Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  buttons->button(QDialogButtonBox::Ok)
      ->setText(
          Tr(QStringLiteral("DialogButtons"), QStringLiteral("OK_Button"), QStringLiteral("&OK")));
  buttons->button(QDialogButtonBox::Cancel)
      ->setText(Tr(QStringLiteral("DialogButtons"), QStringLiteral("Cancel_Button"),
                   QStringLiteral("&Cancel")));
  buttons->button(QDialogButtonBox::Help)
      ->setText(Tr(QStringLiteral("DialogButtons"), QStringLiteral("Help_Button"),
                   QStringLiteral("&Help")));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
    if (ShowHelp) ShowHelp(QStringLiteral("records_comment.html"));
  });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Editor, 1);
  layout->addWidget(buttons);
  resize(640, 480);
}

void TTextEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the dialog is up: the caret at the very start, nothing selected.
  QTimer::singleShot(0, this, [this] {
    Editor->Memo->setFocus();
    QTextCursor cursor = Editor->Memo->textCursor();
    cursor.movePosition(QTextCursor::Start);
    Editor->Memo->setTextCursor(cursor);
  });
}
