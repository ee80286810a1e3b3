#pragma once

#include <span>
#include <string>
#include <string_view>

namespace sgpt {

// A capability string without its padding specifications ($<...>): the
// console is a terminal emulator or a pseudo-terminal, and those need none.
std::string WithoutPadding(std::string_view capability);

// A terminfo string capability with its parameters filled in, as curses'
// tiparm fills in number parameters: the stack language of terminfo(5)
// (%p1..%p9, %d and its printf flags, width and precision, %c, %{n}, %'c',
// arithmetic, bit and logical operators, %i, %? %t %e %;, variables). At
// most nine parameters count; those not given are 0. A capability that
// names no parameter has its pops take the parameters in order, as termcap
// strings expect. String parameters do not exist here: %s prints an empty
// string and %l pushes 0. Variables start at 0 for every capability filled
// in, static ones (%PA..%PZ) too, which curses keeps from one call to the
// next.
std::string FillParameters(std::string_view capability, std::span<const int> parameters);

}  // namespace sgpt
