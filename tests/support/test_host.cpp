#include "support/test_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sys/wait.h>

#include "core/controls.h"
#include "core/settings.h"

namespace sondrex::test {

TestHost::TestHost() {
  for (const SettingKey& k : SettingKeys()) controls[k.name] = k.builtIn;
  controls[ctl::SPD] = "";
}

namespace {

// A name the window has no control of is a mistake of the caller.
void ExpectControlName(std::string_view name) {
  if (!IsControlName(name)) ADD_FAILURE() << "no control named \"" << name << "\"";
}

}  // namespace

std::string TestHost::control(std::string_view name) const {
  ExpectControlName(name);
  auto it = controls.find(name);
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
    if (std::filesystem::create_directory(p)) {
      path_ = p.string();
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const {
  return (std::filesystem::path(path_) / name).string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> NonEmptyLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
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
    fields.push_back(line.substr(at, comma - at));
    if (comma == std::string::npos) return fields;
    at = comma + 1;
  }
}

std::string SettingsText(const std::map<std::string, std::string>& overrides, const std::string& without) {
  std::string text = "[Main]\r\n";
  for (const SettingKey& k : SettingKeys()) {
    if (k.kind == KeyKind::Hidden || k.name == without) continue;
    auto it = overrides.find(k.name);
    text += std::string(k.name) + "=" + (it != overrides.end() ? it->second : std::string(k.builtIn)) + "\r\n";
  }
  return text;
}

std::string SamplePath(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(SONDREX_SAMPLES_DIR) / name;
  return std::filesystem::exists(p) ? p.string() : std::string();
}

// Output (both streams) and exit status of a shell command.
int RunShell(const std::string& command, std::string& output) {
  output.clear();
  std::FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CliRun RunCli(const std::string& args) {
  CliRun r;
  std::FILE* p = popen((std::string(SONDREX_CLI_PATH) + " " + args + " 2>/dev/null </dev/null").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  const int status = pclose(p);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string LastLine(const std::string& out) {
  std::string s = out;
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s.substr(s.rfind('\n') == std::string::npos ? 0 : s.rfind('\n') + 1);
}

}  // namespace sondrex::test
