#include "app/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <ostream>

#include "core/ini.h"
#include "core/messages.h"

namespace sondrex {

namespace {
constexpr int kAnswerMs = 1000;  // a running window answers at once; a hung one is not waited for
constexpr char kToFront = 'F';
}  // namespace

SingleInstance::SingleInstance(const QString& lockPath) : lock_(lockPath), socketPath_(lockPath + ".socket") {}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim(std::function<void()> toFront) {
  if (!lock_.tryLock(0)) return false;
  toFront_ = std::move(toFront);
  server_ = std::make_unique<QLocalServer>();
  // Holding the lock, a socket left by a window that crashed is ours to remove.
  QLocalServer::removeServer(socketPath_);
  if (!server_->listen(socketPath_)) return true;  // the window runs; a later start is only told
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::readyRead, s, [this, s] {
        if (s->readAll().contains(kToFront) && toFront_) toFront_();
        s->disconnectFromServer();
      });
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
  return true;
}

bool SingleInstance::askFirstToFront() {
  QLocalSocket s;
  s.connectToServer(socketPath_);
  if (!s.waitForConnected(kAnswerMs)) return false;
  s.write(&kToFront, 1);
  const bool sent = s.waitForBytesWritten(kAnswerMs);
  s.disconnectFromServer();
  return sent;
}

std::string AlreadyRunningText(const std::string& settingsFile, int32_t systemLangId) {
  int32_t lang = 0;
  try {
    lang = MessageTable::langIdFromCode(IniRead(settingsFile, "Main", "DefLang"));
  } catch (...) {
    // An unreadable settings file only costs the language.
  }
  if (lang == 0) lang = systemLangId;
  MessageTable messages(kLangEng);
  messages.apply(lang);
  return messages[Msg::AlreadyRunning];
}

void TellAlreadyRunning(const std::string& text, std::ostream& err,
                        const std::function<void(const std::string& text)>& box) {
  err << text << "\n";
  err.flush();
  if (box) box(text);
}

}  // namespace sondrex
