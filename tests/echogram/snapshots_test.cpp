// Snapshot files: names, folders and failures.
#include <gtest/gtest.h>

#include "support/compiler_faults.h"
#include "base/failure.h"
#include "echogram/snapshots.h"
#include "support/test_host.h"

namespace sondrex::test {
namespace {

// Checks how snapshots are named, where they are saved and what happens when the folder is missing
// or cannot be made. SnapRig gives each test its own folder and a job with saving switched on.
// PrepareSnapshotFolder has to run before SaveReviewSnapshot, which writes into the echo folder,
// while SaveGraph writes straight into the target path.
TEST(TimeOfDayName, HoursMinutesSecondsWithoutColons) {
  EXPECT_EQ(TimeOfDayName(1556705554), "101234");  // 2019-05-01 10:12:34
  EXPECT_EQ(TimeOfDayName(86400 * 3), "000000");
  EXPECT_EQ(TimeOfDayName(86400 * 3 - 1), "235959");
  // In C++ -1 % 86400 is -1, so a plain remainder is not enough here: the time wraps to the last
  // second of the day before.
  EXPECT_EQ(TimeOfDayName(-1), "235959");
}

struct SnapRig {
  TempDir dir;
  TestJob job;
  SnapRig() {
    // The trailing slash matters, as file and folder names are expected directly behind this path.
    job.host.controls["TargetPath"] = dir.path() + "/";
    // GCC 12's -Wrestrict fault on a one-character string assignment (GCC bug 105329).
    SONDREX_GCC_RESTRICT_FAULT_BEGIN
    job.host.controls["SaveGraf"] = "1";
    SONDREX_GCC_RESTRICT_FAULT_END
  }
};

TEST(SaveGraph, NamedByTheTimeOfDayOrTheGivenName) {
  SnapRig r;
  SaveGraph(r.job.host, "");
  EXPECT_EQ(ReadFile(r.dir.file("100000.bmp")), "BM graphs");  // the test clock stands at 10:00:00
  r.job.host.bitmap = "BM other";
  SaveGraph(r.job.host, "1234");
  EXPECT_EQ(ReadFile(r.dir.file("1234.bmp")), "BM other");
}

TEST(SaveGraph, MissingFolderFails) {
  SnapRig r;
  r.job.host.controls["TargetPath"] = r.dir.file("gone") + "/";
  try {
    SaveGraph(r.job.host, "7");
    // FAIL records the failure and returns without throwing, so the handler below sees nothing but
    // what SaveGraph threw.
    FAIL() << "saved into a missing folder";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code(), kFailPathNotFound);
  }
}

TEST(SnapshotFolder, MadeWithSaveGrafAndItsReviewSnapshotsGoThere) {
  SnapRig r;
  r.job.host.controls["TargetPath"] = r.dir.file("a/b") + "/";
  PrepareSnapshotFolder(r.job.ctx);
  EXPECT_EQ(r.job.host.beeps, 0);
  SaveReviewSnapshot(r.job.host, 250);
  EXPECT_EQ(ReadFile(r.dir.file("a/b/echo/250.bmp")), "BM graphs");

  SnapRig off;
  SONDREX_GCC_RESTRICT_FAULT_BEGIN  // as above
  off.job.host.controls["SaveGraf"] = "0";
  SONDREX_GCC_RESTRICT_FAULT_END
  PrepareSnapshotFolder(off.job.ctx);
  EXPECT_FALSE(FileExists(off.dir.file("echo")));
}

TEST(SnapshotFolder, FolderThatCannotBeMadeIsReportedAndItsSnapshotsFail) {
  SnapRig r;
  // A plain file already holding the name keeps the folder from being made. Preparing reports that
  // with a beep and a status and goes on; the later save is what throws.
  WriteFile(r.dir.file("echo"), "a file where the folder should be");
  PrepareSnapshotFolder(r.job.ctx);
  EXPECT_EQ(r.job.host.beeps, 1);
  EXPECT_EQ(r.job.host.status(), " ! error creating target folder...");
  EXPECT_THROW(SaveReviewSnapshot(r.job.host, 1), Failure);
}

}  // namespace
}  // namespace sondrex::test
