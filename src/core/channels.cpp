#include "core/channels.h"

#include <string>

#include "base/text.h"

namespace sondrex {

const ChannelInfo* FindChannel(int code) {
  for (const ChannelInfo& c : kChannels)
    if (c.code == code) return &c;
  return nullptr;
}

const ChannelInfo* FindChannelByName(std::string_view text) {
  for (const ChannelInfo& c : kChannels)
    if (EqualsNoCase(text, c.cliName) || text == std::to_string(c.code)) return &c;
  return nullptr;
}

}  // namespace sondrex
