#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/pc/serial_channel.h"

namespace sgpt {

struct LineState;

// The caller's COM port as the door drives it: the serial channel, the UART's
// modem registers by address and the BIOS COM2 word, over the session's line
// record. It knows nothing of screens, keys or time: waiting for CTS and
// ending the visit on a lost carrier are the door's.
class CallerLine {
 public:
  CallerLine(SerialChannel& channel, IoPorts& ports, BiosDataArea& bios,
             LineState& state);
  CallerLine(const CallerLine&) = delete;
  CallerLine& operator=(const CallerLine&) = delete;

  // Takes the registers of the port named in the line record: COM1's for
  // COM1: and COM0:, COM2's for COM2:, none for any other name. For COM2:
  // the BIOS COM2 bytes are saved and set to COM2's base where they differ.
  void SelectPort();
  // Opens the channel from the open text, on the connection the BBS handed
  // over when there is one.
  void Open(std::string_view openText, const std::optional<HandedOverLine>& handedOver);

  // Whether SelectPort found registers; without them there is no CTS or
  // carrier to read and no DTR to raise.
  bool HasPort() const;
  bool CtsOn();
  bool CarrierOn();

  bool ServesCom0() const { return channel_.ServesCom0(); }
  bool HandleIsConnectedSocket(std::string_view handle) const {
    return channel_.HandleIsConnectedSocket(handle);
  }
  bool IsOpen() const { return channel_.IsOpen(); }
  // The bytes to the caller; nothing when they are empty or the line is not
  // open.
  void Send(std::string_view bytes);
  // Bytes for the caller kept to go in one Send: Gather adds to them,
  // TakeGathered hands them over and empties them.
  void Gather(std::string_view bytes) { gathered_ += bytes; }
  size_t Gathered() const { return gathered_.size(); }
  std::string TakeGathered() { return std::exchange(gathered_, {}); }
  // Sends the gathered bytes and empties them; their room is kept for the
  // next screen's.
  void SendGathered();
  // The bytes the line could not send at once go on as far as it takes
  // them now; the count still held. SendDescriptor becomes writable when
  // held bytes can move on (-1: none).
  size_t SendHeld() { return channel_.SendHeld(); }
  int SendDescriptor() const { return channel_.SendDescriptor(); }
  bool HasInput() { return channel_.HasInput(); }
  char ReadByte() { return channel_.ReadByte(); }
  int WaitDescriptor() const { return channel_.WaitDescriptor(); }
  void NoteNoHangUp() { channel_.NoteNoHangUp(); }
  // How the caller is connected, as the SysOp's tools list it.
  std::string ChannelName() const { return channel_.ChannelName(); }
  // The caller's terminal asked what it is (SerialChannel::AskTerminal).
  bool AskTerminal(bool colourCaller) { return channel_.AskTerminal(colourCaller); }
  bool TerminalAnswered() { return channel_.TerminalAnswered(); }
  void EndTerminalWait() { channel_.EndTerminalWait(); }
  std::string TerminalDecisionText() const { return channel_.TerminalDecisionText(); }

  // The exits' port steps. Raising: the line closed, then the modem control
  // register read and written back with DTR set. Keeping DTR's value: the
  // register read with DTR set before the close and written back after it,
  // so the other bits keep the state they had while the port was open.
  void CloseRaisingDtr();
  void CloseKeepingDtrValue();
  // Puts back the BIOS COM2 bytes that SelectPort changed; bytes it found
  // right were never changed and are not written.
  void RestoreBiosCom2();

 private:
  void CloseChannel();

  SerialChannel& channel_;
  IoPorts& ports_;
  BiosDataArea& bios_;
  LineState& state_;
  std::string gathered_;
};

}  // namespace sgpt
