/*
 * Drives TelnetFilter with hand-built telnet byte strings and compares the data it lets through
 * and the replies it produces. The first table covers the parser and the answers to a client's
 * requests with a filter that does not ask the terminal type; the second covers Opening and what
 * the client says before and after it. Both build a new filter for each row, so options start
 * unknown. TelnetEscape is tested by itself at the end.
 */
#include "platform/term/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sgpt {
namespace {

// Telnet bytes written readably: IAC, WILL, WONT, DO, DONT, SB, SE.
const std::string IAC = "\xFF";
const std::string WILL = "\xFB";
const std::string WONT = "\xFC";
const std::string DO = "\xFD";
const std::string DONT = "\xFE";
const std::string SB = "\xFA";
const std::string SE = "\xF0";
// Built by count, because a literal "\0" taken as a C string would give an empty string. BINARY is
// the same byte, named for its use as an option.
const std::string NUL(1, '\0');
const std::string BINARY(1, '\0');
const std::string ECHO = "\x01";
const std::string SGA = "\x03";
const std::string TTYPE = "\x18";
const std::string NAWS = "\x1F";

TEST(TelnetFilterTest, TakesCommandsOutAndAnswersAsAServer) {
  struct Case {
    const char* what;
    // Each element is one Receive call, so a row split in the middle of a command shows that the
    // parser's state outlives the call.
    std::vector<std::string> reads;
    // An example: CR CR NUL CR LF is three Enters. The second CR is no tail of the first and
    // stays, while the NUL and the LF are dropped.
    std::string data;
    // Repeats tell the option states apart. A second DONT ECHO is silent because the option is
    // already off, but DO TTYPE is refused both times, since a refused request leaves the option
    // off and asks for a change again.
    std::string replies;
  } cases[] = {
      {"plain bytes pass", {"abc\x80\xFE"}, "abc\x80\xFE", ""},
      {"IAC IAC is one 255",
       {"a" + IAC + IAC + "b"},
       "a\xFF"
       "b",
       ""},
      {"IAC IAC split across reads",
       {"a" + IAC, IAC + "b"},
       "a\xFF"
       "b",
       ""},
      {"two-byte commands vanish",
       {IAC + "\xF1" + "x" + IAC + "\xF9" + IAC + "\xF6" + IAC + SE + "y"},
       "xy",
       ""},
      {"the door echoes, suppresses go-ahead, sends 8-bit",
       {IAC + DO + ECHO + IAC + DO + SGA + IAC + DO + BINARY + "k"},
       "k",
       IAC + WILL + ECHO + IAC + WILL + SGA + IAC + WILL + BINARY},
      {"the door takes 8-bit and no go-ahead, refuses the rest",
       {IAC + WILL + SGA + IAC + WILL + BINARY + IAC + WILL + TTYPE + IAC + WILL + NAWS},
       "",
       IAC + DO + SGA + IAC + DO + BINARY + IAC + DONT + TTYPE + IAC + DONT + NAWS},
      {"a request for an option the door does not perform is refused",
       {IAC + DO + TTYPE, IAC + DO + TTYPE},
       "",
       IAC + WONT + TTYPE + IAC + WONT + TTYPE},
      {"a state already agreed is not acknowledged again",
       {IAC + DO + ECHO + IAC + DO + ECHO + IAC + WILL + SGA + IAC + WILL + SGA},
       "",
       IAC + WILL + ECHO + IAC + DO + SGA},
      {"disabling is agreed to once",
       {IAC + DONT + ECHO + IAC + DONT + ECHO + IAC + WONT + BINARY + IAC + WONT +
        BINARY},
       "",
       IAC + WONT + ECHO + IAC + DONT + BINARY},
      {"on, off and on again",
       {IAC + DO + SGA + IAC + DONT + SGA + IAC + DO + SGA},
       "",
       IAC + WILL + SGA + IAC + WONT + SGA + IAC + WILL + SGA},
      {"negotiation split after IAC and after the verb",
       {"a" + IAC, DO, ECHO + "b"},
       "ab",
       IAC + WILL + ECHO},
      {"subnegotiation taken out whole",
       {"1" + IAC + SB + NAWS + NUL + "\x50" + NUL + "\x18" + IAC + SE + "2"},
       "12",
       ""},
      {"subnegotiation split across reads, IAC IAC and IAC inside",
       {"1" + IAC, SB + TTYPE + NUL + "xterm" + IAC, IAC + "\r" + IAC, SE + "2"},
       "12",
       ""},
      {"a negotiation inside a subnegotiation is no negotiation",
       {IAC + SB + IAC + DO + ECHO + IAC + SE + "z"},
       "z",
       ""},
      {"CR NUL is one CR", {"y\r" + NUL + "n"}, "y\rn", ""},
      {"CR LF is one CR", {"y\r\nn"}, "y\rn", ""},
      {"a lone CR at the end of a read is passed at once, its LF dropped later",
       {"y\r", "\nn"},
       "y\rn",
       ""},
      {"a lone CR at the end of a read, its NUL in the next",
       {"y\r", NUL + "n"},
       "y\rn",
       ""},
      {"CR then a key is both", {"\ra"}, "\ra", ""},
      {"CR CR is two Enters", {"\r\r" + NUL + "\r\n"}, "\r\r\r", ""},
      {"NUL and LF elsewhere are data", {NUL + "\n" + "a\n"}, NUL + "\na\n", ""},
      {"a command between CR and LF keeps the Enter whole",
       {"\r" + IAC + "\xF1" + "\n" + "x"},
       "\rx",
       ""},
      {"255 after CR is data", {"\r" + IAC + IAC}, "\r\xFF", ""},
  };
  for (const Case& c : cases) {
    // Built without asking for the terminal type, which is why WILL TTYPE is answered DONT in this
    // table.
    TelnetFilter filter;
    std::string data;
    std::string replies;
    for (const std::string& read : c.reads) {
      TelnetFilter::Received received = filter.Receive(read);
      // Data and replies are joined over the reads, so a row expects the same result wherever its
      // input is cut.
      data += received.data;
      replies += received.replies;
    }
    EXPECT_EQ(data, c.data) << c.what;
    EXPECT_EQ(replies, c.replies) << c.what;
  }
}

// Starts at SB, without the leading IAC, so the rows write IAC + SEND. Is below returns the
// client's whole answer with both IACs in it.
const std::string SEND = SB + TTYPE + "\x01" + IAC + SE;
std::string Is(const std::string& name) {
  return IAC + SB + TTYPE + NUL + name + IAC + SE;
}

// The door's own opening (character mode, the terminal type) and what the
// client's answers make of it: RFC 1143's rules, so that nobody answers an
// answer and no client is made to answer twice.
TEST(TelnetFilterTest, OpensCharacterModeAndAsksTheTerminalType) {
  struct Case {
    const char* what;
    bool ask;
    // An option's two sides are separate: after the client's WILL SGA the opening no longer sends
    // DO SGA but still offers WILL SGA.
    std::string before;  // what the client sent before the opening
    std::string opening;
    std::vector<std::string> after;
    // When WILL TTYPE and the name share a read, nothing is sent. When WILL comes alone, one more
    // SEND follows; a repeated WILL then finds the option on and draws no reply.
    std::string replies;  // to what came after the opening
    // True after a name or a WONT TTYPE, and also when nothing was asked; the silent client, which
    // sends plain typing, leaves it false.
    bool settled;
    // The first name stands: "xterm", pieced together from three reads, is not replaced by the
    // "XTERM" that follows. No WILL TTYPE is needed for a name to be taken.
    std::string terminalType;
  } cases[] = {
      {"a client that agrees and answers",
       true,
       "",
       IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA + IAC + DO + TTYPE + IAC +
           SEND,
       {IAC + DO + ECHO + IAC + DO + SGA + IAC + WILL + SGA + IAC + WILL + TTYPE +
        Is("XTERM-256COLOR")},
       "",
       true,
       "XTERM-256COLOR"},
      {"no terminal type asked",
       false,
       "",
       IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA,
       {IAC + WILL + TTYPE},
       IAC + DONT + TTYPE,
       true,
       ""},
      {"what the client spoke of is not asked again",
       true,
       IAC + DO + ECHO + IAC + WILL + SGA + IAC + WONT + TTYPE,
       IAC + WILL + SGA,
       {},
       "",
       true,
       ""},
      {"a client that offered its terminal type is asked at once",
       true,
       IAC + WILL + TTYPE,
       IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA + IAC + SEND,
       {Is("ansi")},
       "",
       true,
       "ansi"},
      {"a client that refuses",
       true,
       "",
       IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA + IAC + DO + TTYPE + IAC +
           SEND,
       {IAC + DONT + ECHO + IAC + WONT + SGA + IAC + WONT + TTYPE},
       "",
       true,
       ""},
      {"a client that agrees only in a later read is asked once more",
       true,
       "",
       IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA + IAC + DO + TTYPE + IAC +
           SEND,
       {IAC + WILL + TTYPE, IAC + WILL + TTYPE, Is("VT100")},
       IAC + SEND,
       true,
       "VT100"},
      {"the first name counts, split across reads",
       true,
       "",
       IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA + IAC + DO + TTYPE + IAC +
           SEND,
       {IAC + SB + TTYPE + NUL + "xte", "rm" + IAC, SE + Is("XTERM")},
       "",
       true,
       "xterm"},
      {"a silent client",
       true,
       "",
       IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + SGA + IAC + DO + TTYPE + IAC +
           SEND,
       {"typed"},
       "",
       false,
       ""},
  };
  for (const Case& c : cases) {
    TelnetFilter filter(c.ask);
    // Has to run before Opening, which leaves out what the client has already spoken of. The
    // replies drawn here are not compared.
    filter.Receive(c.before);
    EXPECT_EQ(filter.Opening(), c.opening) << c.what;
    std::string replies;
    // The same filter goes on after Opening, so these bytes meet options waiting for an answer,
    // and agreeing to ECHO or SGA draws no reply.
    for (const std::string& read : c.after) replies += filter.Receive(read).replies;
    EXPECT_EQ(replies, c.replies) << c.what;
    EXPECT_EQ(filter.TerminalTypeSettled(), c.settled) << c.what;
    EXPECT_EQ(filter.terminalType(), c.terminalType) << c.what;
  }
}

TEST(TelnetEscapeTest, DoublesEach255) {
  EXPECT_EQ(TelnetEscape(""), "");
  // The neighbour FE and the CR LF pair pass unchanged; the escaping adds no NUL after a CR.
  EXPECT_EQ(TelnetEscape("plain \r\n\x1B[0m\xFE"), "plain \r\n\x1B[0m\xFE");
  EXPECT_EQ(TelnetEscape("\xFF"), "\xFF\xFF");
  // The literal is split because 'b' is a hex digit and would be read into \xFF. Three of the five
  // bytes are 255, so eight come out.
  EXPECT_EQ(TelnetEscape("a\xFF\xFF"
                         "b\xFF"),
            "a\xFF\xFF\xFF\xFF"
            "b\xFF\xFF");
}

}  // namespace
}  // namespace sgpt
