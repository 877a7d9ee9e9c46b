#include "support/test_host.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "core/settings.h"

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

std::string SamplePath(const std::string& name) {
  const std::filesystem::path p = std::filesystem::path(SONDREX_SAMPLES_DIR) / name;
  return std::filesystem::exists(p) ? p.string() : std::string();
}

}  // namespace sondrex::test
