#pragma once
// A tile server on 127.0.0.1 for tests, answering by the first path segment:
//   /png/z/x/y.png    a generated 256 x 256 PNG (colour from x, y and z, the numbers drawn)
//   /jpg/z/x/y.jpg    the same as JPEG
//   /404/...          404 Not Found
//   /slow/z/x/y.png   a PNG after SlowMs
//   /trunc/...        a PNG cut in half after a Content-Length of the whole
//   /html/...         200 with an HTML error page
// It records every request (path and time) and the most requests it had open at once.
// Lives on the thread that creates it; its answers need that thread's event loop.

#include <QBuffer>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace maptest {

// A tile image whose colour tells x, y and z apart; frame and diagonal mark its edges.
inline QImage TileImage(int x, int y, int z) {
  QImage img(256, 256, QImage::Format_RGB32);
  img.fill(QColor((x * 67 + z * 29) % 200 + 40, (y * 53 + z * 17) % 200 + 40, 150 + (z * 11) % 100));
  QPainter p(&img);
  p.setPen(QColor(60, 60, 60));
  p.drawRect(0, 0, 255, 255);
  p.drawLine(0, 0, 40, 40);
  return img;
}

inline QByteArray Encode(const QImage& img, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, format);
  return bytes;
}

class TTileTestServer : public QObject {
 public:
  TTileTestServer() {
    fServer.listen(QHostAddress::LocalHost, 0);
    fClock.start();
    QObject::connect(&fServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = fServer.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString Base() const { return QStringLiteral("http://127.0.0.1:%1").arg(fServer.serverPort()); }

  struct TRequest {
    QByteArray path;
    qint64 ms;  // since the server started
    QByteArray userAgent;
  };
  std::vector<TRequest> requests;
  int open = 0, maxOpen = 0;
  int SlowMs = 1500;
  // Extra response headers of every PNG answer.
  QByteArray extraHeaders;

  int Count(const QByteArray& path) const {
    int n = 0;
    for (const TRequest& r : requests)
      n += r.path == path;
    return n;
  }

 private:
  void Read(QTcpSocket* s) {
    QByteArray& buf = fBuffers[s];
    buf += s->readAll();
    const int end = int(buf.indexOf("\r\n\r\n"));
    if (end < 0) return;
    const QByteArray head = buf.left(end);
    buf.clear();
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QByteArray path = first.value(1);
    QByteArray agent;
    for (const QByteArray& l : lines)
      if (l.toLower().startsWith("user-agent:")) agent = l.mid(11).trimmed();
    requests.push_back({path, fClock.elapsed(), agent});
    ++open;
    maxOpen = std::max(maxOpen, open);
    const QList<QByteArray> parts = path.split('/');  // "", kind, z, x, y.ext
    const QByteArray kind = parts.value(1);
    const int z = parts.value(2).toInt(), x = parts.value(3).toInt();
    const int y = parts.value(4).split('.').value(0).toInt();
    if (kind == "png" || kind == "jpg") {
      Answer(s, 200, kind == "png" ? "image/png" : "image/jpeg",
             Encode(TileImage(x, y, z), kind == "png" ? "PNG" : "JPG"));
    } else if (kind == "slow") {
      QTimer::singleShot(SlowMs, s, [this, s, x, y, z] {
        Answer(s, 200, "image/png", Encode(TileImage(x, y, z), "PNG"));
      });
    } else if (kind == "trunc") {
      const QByteArray png = Encode(TileImage(x, y, z), "PNG");
      s->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
               QByteArray::number(png.size()) + "\r\n\r\n" + png.left(png.size() / 2));
      s->flush();
      --open;
      s->disconnectFromHost();
    } else if (kind == "html") {
      Answer(s, 200, "text/html", "<html><body>Tile service error</body></html>");
    } else {
      Answer(s, 404, "text/plain", "not found");
    }
  }
  void Answer(QTcpSocket* s, int status, const char* type, const QByteArray& body) {
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) +
                       (status == 200 ? " OK" : " Not Found") + "\r\nContent-Type: " + type +
                       "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (status == 200 && QByteArray(type).startsWith("image/")) reply += extraHeaders;
    reply += "\r\n" + body;
    s->write(reply);
    --open;
  }

  QTcpServer fServer;
  QElapsedTimer fClock;
  std::map<QTcpSocket*, QByteArray> fBuffers;
};

}  // namespace maptest
