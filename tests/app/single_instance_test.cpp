/*
 * Checks that one lock file admits one running instance, that a later start can bring the first to
 * the front, and that the user is told in the right language. A start first tries claim; if that
 * fails, askFirstToFront signals the holder, whose callback runs once events are processed.
 */
#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <sstream>

#include "app/single_instance.h"
#include "core/messages.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

TEST(SingleInstance, ALaterStartBringsTheFirstToTheFront) {
  TempDir dir;
  const QString lock = QString::fromStdString(dir.file("sondrex.lock"));
  int raised = 0;
  {
    SingleInstance first(lock);
    ASSERT_TRUE(first.claim([&] { ++raised; }));
    SingleInstance second(lock);
    EXPECT_FALSE(second.claim([] {}));
    ASSERT_TRUE(second.askFirstToFront());
    // Both instances live in this thread, so the request arrives only while events are pumped
    // here. The loop ends at the first call, or after 500 rounds of up to 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && raised == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(raised, 1);
  }
  // Once the first has closed, the next start is the first again.
  SingleInstance next(lock);
  EXPECT_TRUE(next.claim([] {}));
  SingleInstance nobody(QString::fromStdString(dir.file("other.lock")));
  // Nobody has claimed this lock, so there is no one to answer the request.
  EXPECT_FALSE(nobody.askFirstToFront());
}

TEST(SingleInstance, TheNoticeSpeaksTheLanguageOfTheSettings) {
  TempDir dir;
  const std::string ini = dir.file("sondrex.ini");
  EXPECT_EQ(AlreadyRunningText(ini, kLangRus), MessageTable(kLangRus)[Msg::AlreadyRunning]);  // no file: the system's
  WriteFile(ini, "[Main]\r\nDefLang=DEU\r\n");
  const std::string text = AlreadyRunningText(ini, kLangRus);
  EXPECT_EQ(text, "sondrex läuft bereits.");
  std::ostringstream err;
  std::string boxed;
  // The same text goes to the error stream with a line end and to the box without one.
  TellAlreadyRunning(text, err, [&](const std::string& t) { boxed = t; });
  EXPECT_EQ(err.str(), text + "\n");
  EXPECT_EQ(boxed, text);
}

}  // namespace
}  // namespace sondrex::test
