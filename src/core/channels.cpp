#include "core/channels.h"

#include <string>

namespace sondrex {

const ChannelInfo* FindChannel(int code) {
  for (const ChannelInfo& c : kChannels)
    if (c.code == code) return &c;
  return nullptr;
}

const ChannelInfo* FindChannelByName(std::string_view text) {
  for (const ChannelInfo& c : kChannels)
    if (text == c.cliName || text == std::to_string(c.code)) return &c;
  return nullptr;
}

std::string ChannelLabel(uint8_t code) {
  std::string s = std::to_string(code);
  if (const ChannelInfo* c = FindChannel(code)) s += " (" + std::string(c->cliName) + ")";
  return s;
}

std::string ChannelLabels(const std::function<bool(uint8_t code)>& which) {
  std::string list;
  for (int c = 0; c < 256; ++c) {
    if (!which(static_cast<uint8_t>(c))) continue;
    list += list.empty() ? "" : ", ";
    list += ChannelLabel(static_cast<uint8_t>(c));
  }
  return list;
}

}  // namespace sondrex
