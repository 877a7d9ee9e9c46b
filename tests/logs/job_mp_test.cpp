// Polyline vertices of an MP map to a point file beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "logs/log_jobs.h"
#include "logs/log_fixture.h"

namespace sondrex::test {
namespace {

struct MpRun {
  TestJob job;
  TempDir dir;
  std::string run(const std::string& bytes) {
    WriteFile(dir.file("lake.mp"), bytes);
    job.host.setControl("Source", dir.file("lake.mp"));
    job.host.setBusyPointer(true);
    JobMp(job.ctx);
    return FileExists(dir.file("lake.txt")) ? ReadFile(dir.file("lake.txt")) : "<none>";
  }
};

TEST(JobMp, LabelledPolylinesGiveTheirVertices) {
  MpRun r;
  const std::string out = r.run(CrLf({"[IMG ID]", "Name=lake", "[END-IMG ID]", "[POI]", "Type=0x1000",
                                      "Label=7", "Data0=(1,2)", "[END]", "  [POLYLINE]  ", "Type=0x20",
                                      "Label=5", "Data0=(55.1,37.2),(55.2,37.3)", "Data1=(55.4,37.5)", "[END]",
                                      "[polyline]", "label=0", "data0=(56.1,38.2),(56.2,38.3)", "[END]",
                                      "[Polyline]", "Data0=(57.1,39.2)", "[END]", "[POLYGON]", "Label=9",
                                      "Data0=(58.1,40.2)", "[END]"}));
  EXPECT_EQ(out, CrLf({"", "55.1,37.2,5", "55.2,37.3,5", "", "55.4,37.5,5", "", "", "56.1,38.2,-1",
                       "56.2,38.3,-1", "", ""}));
  EXPECT_EQ(r.job.host.status(), " point file with the coordinates of the polylines created successfully");
  EXPECT_EQ(r.job.host.beeps, 0);
}

TEST(JobMp, ShortFilesAndLongFirstLinesAreRead) {
  MpRun r;
  EXPECT_EQ(r.run("[POLYLINE]\r\nLabel=3\r\nData0=(1,2)\r\n"), CrLf({"", "1,2,3", ""}));
  MpRun longLine;
  EXPECT_EQ(longLine.run("; " + std::string(300, 'x') + "\r\n[POLYLINE]\nLabel=3\nData0=(1,2)"),
            CrLf({"", "1,2,3", ""}));
}

// A vertex off the globe or without finite numbers, and a label spelt as no
// finite number, give no point; a note names the line.
TEST(JobMp, ImpossibleVerticesAndNonFiniteLabelsAreNoPoints) {
  MpRun r;
  const std::string out = r.run(CrLf({"[POLYLINE]", "Label=5", "Data0=(55.1,37.2),(nan,inf),(95,200),(55.2,-181)",
                                      "Data1=(55.3,37.4)", "[END]", "[POLYLINE]", "Label=nan", "Data0=(55.5,37.5)",
                                      "[END]", "[POLYLINE]", "Label=-Infinity", "Data0=(55.6,37.6)", "[END]",
                                      "[POLYLINE]", "Label=7", "Data0=(-89.9,180)", "[END]"}));
  EXPECT_EQ(out, CrLf({"", "55.1,37.2,5", "", "55.3,37.4,5", "", "", "", "", "-89.9,180,7", ""}));
  EXPECT_EQ(r.job.host.status(), " point file with the coordinates of the polylines created successfully");
  const std::string source = r.dir.file("lake.mp");
  EXPECT_EQ(r.job.host.notes, (std::vector<std::string>{source + ": impossible position in line 3",
                                                         source + ": label is no finite depth in line 7",
                                                         source + ": label is no finite depth in line 11"}));
}

TEST(JobMp, RefusalsAndFailures) {
  struct Case {
    const char* what;
    std::string source;
    std::string status;
    bool beep;
  } cases[] = {
      {"no labelled polyline", CrLf({"[POLYLINE]", "Data0=(1,2)", "[END]"}),
       " * polylines with depths in the source file is not found", true},
      {"empty file", "", " * polylines with depths in the source file is not found", true},
      {"unix line ends", "[POLYLINE]\nLabel=3\nData0=(1,2)\n", " ! Unix newlines style are not supported", true},
      {"vertex without comma", CrLf({"[POLYLINE]", "Label=3", "Data0=(12)"}),
       " * specify the source file in 'polish' format to continue", true},
      {"data without brackets", CrLf({"[POLYLINE]", "Label=3", "Data0="}),
       " * specify the source file in 'polish' format to continue", true},
  };
  for (const Case& c : cases) {
    MpRun r;
    EXPECT_EQ(r.run(c.source), "<none>") << c.what;
    EXPECT_EQ(r.job.host.status(), c.status) << c.what;
    EXPECT_EQ(r.job.host.beeps > 0, c.beep) << c.what;
  }
}

TEST(JobMp, AFailureAfterAVertexListKeepsWhatWasWritten) {
  MpRun r;
  EXPECT_EQ(r.run(CrLf({"[POLYLINE]", "Label=3", "Data0=(1,2)", "Data1=(nocomma)"})), CrLf({"", "1,2,3", ""}));
  EXPECT_EQ(r.job.host.status(), " * specify the source file in 'polish' format to continue");
}

// Labels come in the map's code page (1251 unless its header says otherwise);
// the point file is UTF-8.
TEST(JobMp, LabelsAreConvertedFromTheMapsCodePage) {
  const struct {
    std::string header;
    std::string label;
    std::string expected;
  } cases[] = {
      {"", "\xC3\xEB\xF3\xE1\xE8\xED\xE0 5", "Глубина 5"},
      {"CodePage=1251", "\xC3\xEB 5", "Гл 5"},
      {"CodePage=1252", "Tiefe \xE4", "Tiefe ä"},
      {"CodePage=65001", "Глубина", "Глубина"},  // copied as it is
  };
  for (const auto& c : cases) {
    MpRun r;
    EXPECT_EQ(r.run(CrLf({"[IMG ID]", c.header, "[END-IMG ID]", "[POLYLINE]", "Label=" + c.label, "Data0=(1,2)"})),
              CrLf({"", "1,2," + c.expected, ""}))
        << c.header;
  }
}

// Only a bare LF as the first line end is refused: a first line ended by a
// bare CR is read, whatever follows.
TEST(JobMp, FirstLineEndDecidesTheRefusal) {
  MpRun cr;
  EXPECT_EQ(cr.run("[POLYLINE]\rLabel=3\nData0=(1,2)\n"), CrLf({"", "1,2,3", ""}));
  MpRun lf;
  EXPECT_EQ(lf.run("[POLYLINE]\nLabel=3\r\nData0=(1,2)\r\n"), "<none>");
  EXPECT_EQ(lf.job.host.status(), " ! Unix newlines style are not supported");
}

TEST(JobMp, ARunWithoutVerticesRemovesTheOldPointFile) {
  MpRun r;
  WriteFile(r.dir.file("lake.txt"), "\r\n1,2,3\r\n");
  EXPECT_EQ(r.run(CrLf({"[POLYLINE]", "Data0=(1,2)"})), "<none>");
}

TEST(JobMp, MissingSource) {
  TestJob job;
  TempDir dir;
  job.host.setControl("Source", dir.file("none.mp"));
  job.host.setBusyPointer(true);
  JobMp(job.ctx);
  EXPECT_EQ(job.host.status(), " * specify the source file in 'polish' format to continue");
  EXPECT_FALSE(FileExists(dir.file("none.txt")));
  EXPECT_EQ(job.host.beeps, 1);
}


// Lines are cut at 1 MiB as in the log jobs: a label keeps its first bytes,
// a vertex list its whole vertices.
TEST(JobMp, LongLinesAreCutAtOneMebibyte) {
  constexpr size_t kCut = size_t{1} << 20;
  MpRun label;
  const std::string out = label.run("[POLYLINE]\r\nLabel=" + std::string(3 * kCut, '7') + "\r\nData0=(1,2)\r\n");
  EXPECT_EQ(out, CrLf({"", "1,2," + std::string(kCut - 6, '7'), ""}));

  MpRun data;
  std::string list = "Data0=(55.1,37.2)";
  for (int k = 1; k < 100000; ++k) list += ",(55.1,37.2)";
  const std::vector<std::string> lines = NonEmptyLines(data.run("[POLYLINE]\r\nLabel=5\r\n" + list + "\r\n"));
  // Vertex k ends at byte 6 + 12k + 10; the last "),(" wholly inside the
  // first MiB follows vertex 87379.
  EXPECT_EQ(lines.size(), 87380u);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "55.1,37.2,5"), 87380);
  EXPECT_EQ(data.job.host.status(), " point file with the coordinates of the polylines created successfully");
}

// The stop is asked after every line: the lists read so far are kept.
TEST(JobMp, StopsAtTheNextLineAndKeepsWhatItRead) {
  MpRun r;
  std::string map;
  for (int k = 0; k < 1000; ++k) map += "[POLYLINE]\r\nLabel=" + std::to_string(k) + "\r\nData0=(55.1,37.2)\r\n[END]\r\n";
  r.job.host.onEvents = [&](long) { r.job.flags.StopRequest = true; };
  const std::vector<std::string> lines = NonEmptyLines(r.run(map));
  EXPECT_EQ(r.job.host.status(), " * processing aborted by user");
  EXPECT_TRUE(r.job.flags.StopServed);
  // The window is served every 100 lines: 25 lists are read by then.
  EXPECT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines.back(), "55.1,37.2,24");
}

}  // namespace
}  // namespace sondrex::test
