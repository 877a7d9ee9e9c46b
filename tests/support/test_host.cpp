/*
 * Implements the host that stands in for the window, and the file, text and command-line helpers
 * around it. The host keeps controls in a map and counts or stores what a job does to it, so a
 * test can read the results afterwards. The RunCli functions build on the process helpers: one
 * goes through the shell, the other starts the program directly and collects its output from a
 * temporary folder.
 */
#include "support/test_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "core/controls.h"
#include "core/settings.h"
#include "platform/files.h"
#include "support/process.h"

namespace sondrex::test {

TestHost::TestHost() {
  for (const SettingKey& k : SettingKeys()) controls[k.name] = k.builtIn;
  // Set after the loop, so this control starts empty whatever the key list holds.
  controls[ctl::SPD] = "";
}

namespace {

// A name the window has no control of is a mistake of the caller.
void ExpectControlName(std::string_view name) {
  // ADD_FAILURE marks the test as failed but doesn't stop it, so the calling method still goes on
  // with the name.
  if (!IsControlName(name)) ADD_FAILURE() << "no control named \"" << name << "\"";
}

}  // namespace

std::string TestHost::control(std::string_view name) const {
  ExpectControlName(name);
  auto it = controls.find(name);
  // A valid name that has no entry yet reads as empty.
  return it == controls.end() ? std::string() : it->second;
}

void TestHost::setControl(std::string_view name, const std::string& value) {
  ExpectControlName(name);
  controls[std::string(name)] = value;
}

void TestHost::setStatus(const std::string& text) {
  status_ = text;
  if (keepHistory) statusHistory.push_back(text);
}

void TestHost::processEvents() {
  // Counted before the callback, so the first call passes 1.
  ++events;
  if (onEvents) onEvents(events);
}

bool TestHost::askYesNo(const std::string&, const std::string&) {
  ++questions;
  return answerYes;
}

void TestHost::messageBox(const std::string& text, const std::string& title) {
  messageBoxes.push_back(title + ": " + text);
}

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto p = base / ("sondrex-test-" + std::to_string(rd()));
    // False means the name was already taken, so another is tried; a folder made by someone else
    // is never adopted and later deleted.
    if (std::filesystem::create_directory(p)) {
      path_ = Utf8Path(p);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(FsPath(path_), ec);
}

std::string TempDir::file(const std::string& name) const {
  return Utf8Path(FsPath(path_) / FsPath(name));
}

std::string ReadFile(const std::string& path) {
  // Binary mode keeps CR LF as it is on Windows; a file that can't be opened reads as empty.
  std::ifstream in(FsPath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(FsPath(path)); }

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    // Only CR LF ends a line; a lone LF stays inside it. For "a\r\n\r\nb" the second search finds
    // an end at its own start, so the result is "a" and "b".
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    if (end > at) lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

std::vector<std::string> CommaFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t at = 0;
  for (;;) {
    const size_t comma = line.find(',', at);
    // For the last field comma is npos, and substr cuts the too large length down to the rest of
    // the line. "a,,b" gives three fields, and an empty line gives one empty field.
    fields.push_back(line.substr(at, comma - at));
    if (comma == std::string::npos) return fields;
    at = comma + 1;
  }
}

std::string SettingsText(const std::map<std::string, std::string>& overrides, const std::string& without) {
  std::string text = "[Main]\r\n";
  for (const SettingKey& k : SettingKeys()) {
    // Hidden keys are left out even when overrides names them, and an override that matches no key
    // is ignored.
    if (k.kind == KeyKind::Hidden || k.name == without) continue;
    auto it = overrides.find(k.name);
    text += std::string(k.name) + "=" + (it != overrides.end() ? it->second : std::string(k.builtIn)) + "\r\n";
  }
  return text;
}

std::string SamplePath(const std::string& name) {
  const std::filesystem::path p = FsPath(SONDREX_SAMPLES_DIR) / FsPath(name);
  return std::filesystem::exists(p) ? Utf8Path(p) : std::string();
}

CliRun RunCli(const std::string& args) {
  CliRun r;
  r.exitCode = RunShell(ShellQuoted(SONDREX_CLI_PATH) + " " + args, r.output, false);
  return r;
}

CliRun RunCli(const std::vector<std::string>& args) {
  TempDir io;
  std::vector<std::string> all{SONDREX_CLI_PATH};
  all.insert(all.end(), args.begin(), args.end());
  // Declared after io, so the child is gone before its output folder is removed.
  ChildProcess child(all, io.file("stdout"), io.file("stderr"));
  CliRun r;
  r.exitCode = child.wait();
  // Read only after wait, when the output is complete.
  r.output = ReadFile(io.file("stdout"));
  return r;
}

void MakeLink(const std::string& target, const std::string& link) {
  std::error_code ec;
  std::filesystem::create_symlink(FsPath(target), FsPath(link), ec);
  if (ec) std::filesystem::create_hard_link(FsPath(target), FsPath(link));
}

std::string LastLine(const std::string& out) {
  std::string s = out;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  // The line ends at the tail are gone by now, so "a\nb\n\n" gives "b"; a text of one line is
  // returned whole.
  return s.substr(s.rfind('\n') == std::string::npos ? 0 : s.rfind('\n') + 1);
}

}  // namespace sondrex::test
