// The files of the log jobs read by the programs they are meant for:
// GPSBabel reads every track, mkgmap compiles every depth map.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include <gtest/gtest.h>

#include "logs/log_jobs.h"
#include "logs/log_fixture.h"
#include "support/process.h"

namespace sondrex::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

struct LatLon {
  double lat, lon;
  std::string date;  // yyyy/mm/dd
  double secondOfDay = 0;
};

double SecondOfDay(const char* hhmmss) {
  int h = 0, m = 0;
  double sec = 0;
  return std::sscanf(hhmmss, "%d:%d:%lf", &h, &m, &sec) == 3 ? h * 3600 + m * 60 + sec : -1;
}

// Our points with the date and time of fields 6 and 7 in GPSBabel's form.
std::vector<LatLon> PltPoints(const std::string& plt) {
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  std::vector<LatLon> points;
  const auto lines = Lines(plt);
  for (size_t k = 6; k < lines.size(); ++k) {
    if (lines[k].empty()) continue;
    LatLon p{};
    char month[4] = {}, time[9] = {};
    int day = 0, year = 0;
    if (std::sscanf(lines[k].c_str(), "%lf,%lf,%*[^,],%*[^,],%*[^,],%2d-%3c-%2d,%8c", &p.lat, &p.lon, &day, month,
                    &year, time) != 6)
      continue;
    char date[40];  // room for any int the format may meet
    std::snprintf(date, sizeof date, "%04d/%02d/%02d", year < 30 ? 2000 + year : 1900 + year,
                  static_cast<int>(kMonths.find(month) / 3 + 1), day);
    p.date = date;
    p.secondOfDay = SecondOfDay(time);
    points.push_back(p);
  }
  return points;
}

// GPSBabel's reading of a PLT: the points of its unicsv output, with the
// time it found (field 5 of the point lines is the only one it reads).
std::vector<LatLon> BabelPoints(const std::string& pltPath, const std::string& csvPath) {
  std::string output;
  const int rc = RunShell("gpsbabel -t -i ozi -f " + ShellQuoted(pltPath) + " -o unicsv -F " + ShellQuoted(csvPath), output);
  EXPECT_EQ(rc, 0) << output;
  EXPECT_EQ(output, "") << output;
  std::vector<LatLon> points;
  const auto lines = Lines(ReadFile(csvPath));
  EXPECT_EQ(lines.empty() ? "" : lines[0], "No,Latitude,Longitude,Altitude,Date,Time");
  for (size_t k = 1; k < lines.size(); ++k) {
    int no;
    LatLon p{};
    char date[16] = {}, time[16] = {};
    if (std::sscanf(lines[k].c_str(), "%d,%lf,%lf,%*[^,],%10[^,],%15s", &no, &p.lat, &p.lon, date, time) != 5)
      continue;
    p.date = date;
    p.secondOfDay = SecondOfDay(time);
    points.push_back(p);
  }
  return points;
}

void ExpectBabelReadsTheTrack(const LogRun& run) {
  const std::vector<LatLon> ours = PltPoints(run.out(".plt"));
  ASSERT_GT(ours.size(), 3u);
  const std::vector<LatLon> babel = BabelPoints(run.dir.file("t.plt"), run.dir.file("babel.csv"));
  ASSERT_EQ(babel.size(), ours.size());
  for (size_t k = 0; k < ours.size(); ++k) {
    EXPECT_NEAR(babel[k].lat, ours[k].lat, 1e-6) << k;
    EXPECT_NEAR(babel[k].lon, ours[k].lon, 1e-6) << k;
    EXPECT_EQ(babel[k].date, ours[k].date) << k;
    // GPSBabel 1.8 cuts field 5 to a whole second below (7 decimals of a day
    // are 8.64 ms) and adds a millisecond part of its own.
    EXPECT_NEAR(babel[k].secondOfDay, ours[k].secondOfDay, 1.0) << k;
  }
}

// Compiled with no failure; `tolerated` names the one SEVERE note a form may
// draw (empty: none).
void ExpectMkgmapCompiles(const LogRun& run, const std::string& tolerated) {
  const std::string outDir = run.dir.file("img");
  std::string output;
  const int rc = RunShell("mkgmap --output-dir=" + ShellQuoted(outDir) + " " + ShellQuoted(run.dir.file("t.mp")), output);
  EXPECT_EQ(rc, 0) << output;
  EXPECT_NE(output.find("Number of ExitExceptions: 0"), std::string::npos) << output;
  EXPECT_NE(output.find("Number of MapFailedExceptions: 0"), std::string::npos) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
  for (const std::string& line : Lines(output)) {
    if (line.find("SEVERE") == std::string::npos) continue;
    EXPECT_TRUE(!tolerated.empty() && line.find(tolerated) != std::string::npos) << line;
  }
  EXPECT_TRUE(FileExists(outDir + "/63240001.img")) << output;
}

// A survey with gaps, on one lake or (worldwide) in all four quarters of the
// globe. mkgmap gets the lake: for a map spanning the globe it warns that its
// overview polygon needs a coarser level, which no real survey meets.
void CsvJobRun(LogRun& run, bool worldwide) {
  run.job.settings.MaxDiff = 200;
  run.job.settings.DistDiff = 5;
  std::string log = "Channel;Time;A;B;C;Depth;E;F;G;H;I;X;Y;Ms\r\n";
  for (int k = 0; k < 40; ++k) {
    const long x = (worldwide && k >= 20 ? -4200000 : 4200000) + 7 * k + (k % 10 == 9 ? 500 : 0);
    const long y = (worldwide && k >= 30 ? -7500000 : 7500000) + 5 * k;
    log += "Downscan;0;0;0;0;" + std::to_string(8 + k % 7) + ".25;0;0;0;0;0;" + std::to_string(x) + ";" +
           std::to_string(y) + ";" + std::to_string(1000 * k) + "\r\n";
  }
  run.source("lake.csv", log);
  ASSERT_EQ(JobCsv(run.job.ctx), "");
}

void NmeaJobRun(LogRun& run, bool worldwide) {
  run.job.settings.MaxDiff = 50;
  std::string log;
  for (int k = 0; k < 30; ++k) {
    char gga[160], dbt[64];
    const bool south = worldwide && k >= 20;
    std::snprintf(gga, sizeof gga, "$GPGGA,1015%02d.00,%s%02d.%04d,%s,%s%02d.%04d,%s,1,08,0.9,12.0,M,14.0,M,,*47",
                  k, south ? "33" : "55", 45 + k / 10, 1000 + 60 * k, south ? "S" : "N", south ? "151" : "037",
                  37, 2500 + 90 * k, south ? "W" : "E");
    std::snprintf(dbt, sizeof dbt, "$SDDBT,%d.%d,f,0.0,M,0.0,F*3A", 9 + k % 5, k % 10);
    log += std::string(gga) + "\r\n" + dbt + "\r\n";
  }
  run.source("lake.log", log);
  ASSERT_EQ(JobLog(run.job.ctx), "");
}

TEST(RealClients, GpsBabelReadsTheTracksOfBothLogJobs) {
  if (!HaveTool("gpsbabel")) GTEST_SKIP() << "gpsbabel is not installed";
  LogRun csv;
  CsvJobRun(csv, true);
  ExpectBabelReadsTheTrack(csv);
  LogRun nmea;
  NmeaJobRun(nmea, true);
  ExpectBabelReadsTheTrack(nmea);
}

// A comma in the target name stays inside the track's name.
TEST(RealClients, GpsBabelNamesTheTrackWithItsWholeName) {
  if (!HaveTool("gpsbabel")) GTEST_SKIP() << "gpsbabel is not installed";
  LogRun run;
  run.job.host.setControl("TargetName", "lake,north");
  NmeaJobRun(run, false);
  std::string output;
  ASSERT_EQ(RunShell("gpsbabel -t -i ozi -f " + ShellQuoted(run.dir.file("lake,north.plt")) + " -o gpx -F -", output), 0) << output;
  EXPECT_NE(output.find("<name>lake\xC3\x91north</name>"), std::string::npos) << output;  // 209 read as 1252
}

TEST(RealClients, MkgmapCompilesTheMapsOfBothLogJobs) {
  if (!HaveTool("mkgmap")) GTEST_SKIP() << "mkgmap is not installed";
  LogRun csv;
  CsvJobRun(csv, false);
  ExpectMkgmapCompiles(csv, "");
  LogRun nmea;
  NmeaJobRun(nmea, false);
  // The NMEA header's Level0=28 is finer than the overview map can hold:
  // mkgmap notes it and writes the overview at 24 bits.
  ExpectMkgmapCompiles(nmea, "cannot be written in level 0 resolution 28, using 24 instead");
}

}  // namespace
}  // namespace sondrex::test
