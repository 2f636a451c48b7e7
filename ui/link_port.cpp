#include "ui/link_port.h"

namespace lp {
namespace {

PortOpener& Opener() {
  static PortOpener opener;
  return opener;
}

std::unique_ptr<Port>& LinkPort() {
  static std::unique_ptr<Port> port;
  return port;
}

}  // namespace

void SetPortOpener(PortOpener opener) { Opener() = std::move(opener); }

void OpenLinkPort(bool parallel, int base, const std::string& device, std::string& error) {
  const PortSettings settings{parallel, base, device};
  error.clear();
  std::unique_ptr<Port> port = Opener() ? Opener()(settings, error)
                                        : OpenPortFromSettings(settings, error);
  if (!port) {
    port = std::make_unique<NoPort>();
    if (error.empty()) error = "No link port could be opened.";
  } else {
    error.clear();
  }
  SetActivePort(port.get());
  LinkPort() = std::move(port);
}

}  // namespace lp
