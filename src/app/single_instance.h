#pragma once
// One window at a time. The first start holds a lock file and listens on a
// local socket beside it; a later start finds the lock taken, asks the first
// one to come to the front and tells the user.
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class QLocalServer;

namespace sondrex {

class SingleInstance : public QObject {
public:
  // `lockPath` is the lock file; the socket is the same path with ".socket".
  explicit SingleInstance(const QString& lockPath);
  ~SingleInstance() override;

  // True for the first start, which then calls `toFront` whenever a later one asks.
  bool claim(std::function<void()> toFront);
  // From a later start: asks the first one to come to the front; false when
  // it does not answer.
  bool askFirstToFront();

private:
  QLockFile lock_;
  QString socketPath_;
  std::unique_ptr<QLocalServer> server_;
  std::function<void()> toFront_;
};

// What a later start says, in the language of the settings file (else the
// system's): the text goes to standard error and to `box`.
std::string AlreadyRunningText(const std::string& settingsFile, int32_t systemLangId);
void TellAlreadyRunning(const std::string& text, std::ostream& err,
                        const std::function<void(const std::string& text)>& box);

}  // namespace sondrex
