#pragma once
// The comment editor: a frame with a memo and a tool bar that wraps the selection in markup
// tags ([b], [i], [u], [url]), inserts smileys from the smiley window and picture references
// from the record's pictures; the dialog that shows the frame large. It edits every memo field
// of the record editor and the record's description ("Edit Description").

#include <QDialog>
#include <QWidget>

#include <functional>

class QMenu;
class QPlainTextEdit;
class QToolBar;
class QToolButton;

class TfrmTextEditor : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmTextEditor(QWidget* parent = nullptr);

  void SetValue(const QString& text);
  QString GetValue() const;
  // The record's picture-list value as given (entries separated by ";"); the picture menu
  // offers "Selected text is image URL" and then one item per entry (its file name, the entry
  // as hint).
  void SetPicturesList(const QString& pictures);
  QString GetPictureList() const { return fPicList; }

  // The selection replaced by WrapInTags of it (nothing selected: nothing changes).
  void WrapSelection(const QString& open, const QString& close);
  // The selection followed by text replaces the selection (the caret when nothing is
  // selected).
  void InsertAfterSelection(const QString& text);
  // Opens the smiley window beside the smiley button; a click there inserts the smiley's code
  // after the selection.
  void ShowSmileys();
  // "[  ]": the large editor with this frame's text and pictures; OK takes its text.
  void ExpandCommand();

  // The help of the large editor's Help button.
  std::function<void(const QString&)> ShowHelp;

  QPlainTextEdit* Memo;
  QToolBar* ToolBar;
  QToolButton* ExpandButton;
  QToolButton* SmileyButton;
  QToolButton* BoldButton;
  QToolButton* ItalicButton;
  QToolButton* UnderlineButton;
  QToolButton* PictureButton;
  QToolButton* LinkButton;
  QMenu* ImagesPopupMenu;

 private:
  QString fPicList;
};

// The large editor: one comment editor frame filling the dialog, its memo wrapping words,
// with OK, Cancel and Help. On showing, the memo has the focus with the caret at the start.
class TTextEditor : public QDialog {
  Q_OBJECT
 public:
  explicit TTextEditor(QWidget* parent = nullptr);
  TfrmTextEditor* Editor;
  std::function<void(const QString&)> ShowHelp;

 protected:
  void showEvent(QShowEvent* event) override;
};
