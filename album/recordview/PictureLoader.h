#pragma once
// Makes the record view's 200 x 200 picture thumbnails on a thread of its own, so the window
// never waits for a picture to be read and decoded. The main thread hands it one picture at a
// time (Load) and gets the thumbnail back through the Loaded signal, delivered on the main
// thread; the cache is only ever touched there.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

namespace recordview {

// The thumbnail's look and its texts. The error texts hold "%s" for the picture's file name.
struct TThumbnailStyle {
  QColor window = QColor(240, 240, 240);
  QColor highlight = QColor(48, 140, 198);
  QString notFound = QStringLiteral("File \"%s\" not found");
  QString cannotOpen = QStringLiteral("The file %s cannot be opened.");
  QString badFormat = QStringLiteral("%s is not a picture this program can read.");
};

// The thumbnail of a picture: window colour with a highlight-coloured frame from (5, 5) to
// (195, 195); inside it the picture scaled to fit 188 x 188 (aspect kept, centred), with a
// position marker at (1, 1) when the picture holds a GPS position; or, when the file is
// missing or cannot be read, the error text word-wrapped and centred in the highlight colour.
// Stops early, giving a null image, once stop becomes true.
QImage MakePictureThumbnail(const QString& path, const TThumbnailStyle& style,
                            const std::atomic<bool>* stop = nullptr);

class TPictureLoader : public QObject {
  Q_OBJECT
 public:
  explicit TPictureLoader(QObject* parent = nullptr);
  // Asks the thread to stop and waits for it (at most the rest of one picture).
  ~TPictureLoader() override;

  // Starts making the thumbnail of path with style; false while another one is being made.
  bool Load(const QString& path, const TThumbnailStyle& style);
  bool Busy() const { return fBusy; }

 Q_SIGNALS:
  void Loaded(const QString& path, const QImage& thumbnail);

 private:
  std::unique_ptr<QThread> fThread;
  std::unique_ptr<QObject> fWorker;  // lives in fThread
  std::shared_ptr<std::atomic<bool>> fStop;
  bool fBusy = false;
};

}  // namespace recordview
