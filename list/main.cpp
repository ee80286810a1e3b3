// sgptlist: the SysOp's tool for the listings in the bulletins. Reads the
// bulletins that SGPT.CFG names and prints them as a table or JSON, checks
// them, makes a web page of them, or removes listings from them under the
// doors' lock.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/program_info.h"
#include "list/sgptlist.h"
#include "platform/linux/programs/list_host_posix.h"

int main(int argc, char** argv) {
  if (const std::optional<std::string> info =
          sgpt::InfoText(argc, argv, "sgptlist", sgpt::ListUsageText)) {
    std::fputs(info->c_str(), stdout);
    return 0;
  }
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const sgpt::ParsedListArguments parsed = sgpt::ParseListArguments(arguments);
  if (!parsed.options) {
    std::cerr << "sgptlist: " << parsed.error << "\n" << sgpt::ListUsageText();
    return 2;
  }
  try {
    sgpt::HostListing host;
    return sgpt::RunList(*parsed.options, host, std::cout, std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "sgptlist: " << error.what() << "\n";
  }
  return 1;
}
