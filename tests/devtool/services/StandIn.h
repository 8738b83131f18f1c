#pragma once
// Loopback stand-ins for the web and FTP services: a python3 script of this folder started as a
// child process, listening on 127.0.0.1 at the port it prints first; ended with the test. And
// the test's own certificates, made with the openssl command.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>

class StandIn {
 public:
  ~StandIn() { Stop(); }

  // Starts script (a file of this folder) with args; true once it listens.
  bool Start(const QString& script, const QStringList& args) {
    // The system's python3: the stand-ins need its Debian modules (python3-pyftpdlib).
    fProcess.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{QStringLiteral(ODYSSA_STANDINS "/") + script} + args);
    if (!fProcess.waitForStarted(10000)) return false;
    while (!fProcess.canReadLine())
      if (!fProcess.waitForReadyRead(10000)) return false;
    fPort = fProcess.readLine().trimmed().toInt();
    return fPort > 0;
  }

  void Stop() {
    if (fProcess.state() == QProcess::NotRunning) return;
    fProcess.kill();
    fProcess.waitForFinished(5000);
  }

  int Port() const { return fPort; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(fPort); }

 private:
  QProcess fProcess;
  int fPort = 0;
};

// Makes <dir>/<name>.pem and <dir>/<name>.key: a self-signed certificate for 127.0.0.1.
inline bool MakeCertificate(const QString& dir, const QString& name) {
  QProcess openssl;
  openssl.start(
      QStringLiteral("openssl"),
      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
       dir + "/" + name + ".key", "-out", dir + "/" + name + ".pem"});
  return openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}
