#pragma once
// The virtual calculator: one model, a memory of variables and a screen, on the calculator's end
// of a cable. It sends variables when its user asks, and serves what the PC starts: it receives
// variables, hands out its screen and answers a lone EOT. It checks every packet the PC sends and
// notes each packet and each finding in its transcript; in strict mode a finding also ends the
// exchange with an error. Every wait has a time-out. One exchange at a time, on one thread.

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "calc/byte_link.h"
#include "calc/model.h"
#include "calc/packet_link.h"
#include "calc/screen.h"
#include "calc/transcript.h"
#include "calc/variable.h"

namespace lp {

struct CalcOptions {
  CalcByteLink::Duration timeout = std::chrono::seconds(3);           // every wait within an exchange
  CalcByteLink::Duration screen_ack_wait = std::chrono::seconds(1);   // for the PC's ACK after the screen
  bool strict = true;
};

// How an exchange ended.
struct Outcome {
  bool ok = true;
  bool idle = false;  // ServeOne: the PC started nothing within the wait
  std::string error;  // what went wrong, for a report

  static Outcome Ok() { return {}; }
  static Outcome Idle() { return {true, true, {}}; }
  static Outcome Failed(std::string why) { return {false, false, std::move(why)}; }
};

class VirtualCalculator {
 public:
  VirtualCalculator(CalcModel model, CableLines calc_end, CalcOptions options = {});

  const CalcModel& model() const { return model_; }
  const CalcOptions& options() const { return options_; }
  void set_options(const CalcOptions& options);
  // A flag that, once set, ends every wait at once.
  void set_cancel(const std::atomic<bool>* cancel) { bytes_.set_cancel(cancel); }
  Transcript& transcript() { return transcript_; }

  // Memory. Storing replaces a variable of the same type and name (a backup the backup).
  const std::vector<Variable>& memory() const { return memory_; }
  void Store(Variable v);
  // The first ordinary variable shown under that name, or nullptr.
  const Variable* Find(const std::string& name) const;
  const Variable* Backup() const;
  // Called with every variable received, once it is stored.
  void set_on_received(std::function<void(const Variable&)> f) { on_received_ = std::move(f); }

  Screen& screen() { return screen_; }
  // Whether the PC acknowledged the last screen it was sent.
  bool screen_acked() const { return screen_acked_; }

  // The exchanges the user starts on the calculator.
  Outcome SendVariable(const std::string& name);  // one variable, then EOT
  Outcome SendAll();                              // every ordinary variable as one group
  Outcome SendBackup();
  Outcome SendGroup(const std::vector<const Variable*>& group);

  // Waits up to wait for the PC to start an exchange (CalcByteLink::Forever(): until cancelled)
  // and serves it. Idle when nothing started.
  Outcome ServeOne(CalcByteLink::Duration wait = CalcByteLink::Forever());

  // Lets go of both lines.
  void Release() { bytes_.Release(); }

 private:
  Outcome SendOne(const Variable& v);
  Outcome ReceiveGroup(Packet first);
  Outcome ServeScreen();
  // Receives a packet and checks it; false (with outcome set) when the exchange must end.
  bool Expect(Packet& p, uint8_t command, uint16_t length, const std::string& what, Outcome& outcome);
  // Checks what the PC sent against what the exchange expects; notes each finding. False when one
  // ends the exchange (strict mode), with outcome set.
  bool Check(const Packet& p, uint8_t command, int length, const std::string& what, Outcome& outcome);
  // A finding: noted; in strict mode it ends the exchange.
  bool Finding(const std::string& text, Outcome& outcome);
  Outcome LinkFailure();
  std::string Label(const Variable& v) const { return "'" + VariableName(model_, v) + "'"; }

  CalcModel model_;
  CalcOptions options_;
  CalcByteLink bytes_;
  Transcript transcript_;
  PacketLink link_;
  std::vector<Variable> memory_;
  Screen screen_;
  bool screen_acked_ = false;
  std::function<void(const Variable&)> on_received_;
};

}  // namespace lp
