#include "support/test_host.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "core/settings.h"
#include "platform/files.h"

namespace sondrex::test {

TestHost::TestHost() {
  for (const SettingKey& k : SettingKeys()) controls[k.name] = k.builtIn;
}

std::string TestHost::control(std::string_view name) const {
  auto it = controls.find(name);
  return it == controls.end() ? std::string() : it->second;
}

void TestHost::setControl(std::string_view name, const std::string& value) {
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
      path_ = Utf8Path(p);
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FsPath(path_), ec);
}

std::string TempDir::file(const std::string& name) const {
  return Utf8Path(FsPath(path_) / FsPath(name));
}

std::string ReadFile(const std::string& path) {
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

std::string SamplePath(const std::string& name) {
  const std::filesystem::path p = FsPath(SONDREX_SAMPLES_DIR) / FsPath(name);
  return std::filesystem::exists(p) ? Utf8Path(p) : std::string();
}

}  // namespace sondrex::test
