#include "formats/plt_writer.h"

#include <cstdio>

#include "geo/datetime.h"
#include "geo/numeric.h"

namespace sondrex {

namespace {

constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void SplitSeconds(int64_t seconds, int64_t& days, int64_t& rest) {
  days = seconds / 86400;
  rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
}

}  // namespace

std::string PltAltitudeText(float depthFt, PltDepthForm form) {
  // A depth above the transducer (negative after a correction) is a positive
  // altitude; "--" would not be a number.
  const bool above = depthFt < 0;
  std::string digits = DecTextZeroed(DecText32(above ? -depthFt : depthFt));
  if (form == PltDepthForm::Cut5 && digits.size() > 5) digits.resize(5);
  return above ? digits : "-" + digits;
}

std::string PltDateText(int64_t seconds) {
  int64_t days, rest, year;
  unsigned month, day;
  SplitSeconds(seconds, days, rest);
  CivilFromDays(days, year, month, day);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02u-%s-%02d", day, kMonths[month - 1],
                static_cast<int>(((year % 100) + 100) % 100));
  return buf;
}

std::string PltTimeText(int64_t seconds) {
  int64_t days, rest;
  SplitSeconds(seconds, days, rest);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(rest / 3600),
                static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
  return buf;
}

std::string PltHeader(std::string_view description, int32_t pointCount) {
  std::string s =
      "OziExplorer Track Point File Version 2.1\r\n"
      "WGS 84\r\n"
      "Altitude is in Feet\r\n"
      "Reserved 3\r\n"
      "0,2,65535,";
  s += description;
  s += ",0,0,2,8421376\r\n";
  s += std::to_string(pointCount);
  s += "\r\n";
  return s;
}

namespace {

void AppendTwoDigits(std::string& s, int64_t v) {
  s += static_cast<char>('0' + v / 10 % 10);
  s += static_cast<char>('0' + v % 10);
}

}  // namespace

void PltWriter::addPoint(std::string_view lat, std::string_view lon, int segmentCode,
                         float depthFt, int64_t seconds) {
  points_ += lat;
  points_ += ',';
  points_ += lon;
  points_ += segmentCode ? ",1," : ",0,";
  points_ += PltAltitudeText(depthFt, form_);
  points_ += ",,";
  // Same texts as PltDateText and PltTimeText, without printf per point.
  int64_t days, rest, year;
  unsigned month, day;
  SplitSeconds(seconds, days, rest);
  CivilFromDays(days, year, month, day);
  AppendTwoDigits(points_, day);
  points_ += '-';
  points_ += kMonths[month - 1];
  points_ += '-';
  AppendTwoDigits(points_, ((year % 100) + 100) % 100);
  points_ += ',';
  AppendTwoDigits(points_, rest / 3600);
  points_ += ':';
  AppendTwoDigits(points_, rest / 60 % 60);
  points_ += ':';
  AppendTwoDigits(points_, rest % 60);
  points_ += "\r\n";
  ++count_;
}

std::string PltWriter::text(std::string_view description) const {
  std::string s = PltHeader(description, count_);
  s += points_;
  return s;
}

}  // namespace sondrex
