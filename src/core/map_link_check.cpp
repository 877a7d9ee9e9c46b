#include "core/map_link_check.h"

#include "ozi/ozi_api.h"

namespace sondrex {

MapLinkCheck CheckMapLink(Host& host, const MessageTable& msg, OziApi* api) {
  MapLinkCheck result;
  try {
    if (!api) {
      host.beep();
      host.setStatus(msg[Msg::CopyOziApi]);
      return result;
    }
    host.setStatus(msg[Msg::ApiVersion] + api->getApiVersion());
    result.opened = true;
    host.setStatus(host.status() + msg[Msg::OziVersion] + api->getVersion());
    if (api->findOzi() != 0) {
      host.beep();
      host.setStatus(msg[Msg::RunOzi]);
      return result;
    }
    result.on = true;
  } catch (...) {
    // Any other failure of the check switches the link off without a message.
    result.on = false;
  }
  return result;
}

}  // namespace sondrex
