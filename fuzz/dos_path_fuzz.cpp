// DOS paths come from SGPT.CFG and the drop file. Against a real directory
// tree, any path resolves inside the drive or the current directory, to the
// entries its components name (exactly, or else without regard to letter
// case), or fails with one of the door's file codes naming the path; a file
// opened reads exactly the lines of its bytes, and an append adds exactly its
// bytes at the end (the tree is put back after each). Paths with ".." are
// left out: they leave the tree on purpose.
//
// fuzz-sources: platform/pc/dos_files.cpp platform/linux/files/dos_files_posix.cpp
// fuzz-sources: platform/linux/files/disk_calls_posix.cpp
// fuzz-sources: platform/pc/dos_error.cpp

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/linux/files/dos_files_posix.h"

using namespace sgpt;

namespace {

struct Tree {
  std::string root;
  std::string current;
  // The run's end takes the scratch tree away.
  ~Tree() {
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
};

void Put(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A drive with the directories and names a BBS has, in several cases, a FIFO,
// a link to a device and a link to a file.
Tree MakeTree() {
  char pattern[] = "/tmp/sgpt-dos-path-fuzz-XXXXXX";
  Require(mkdtemp(pattern) != nullptr, "scratch directory");
  Tree tree{pattern, std::string(pattern) + "/door"};
  const std::string& r = tree.root;
  for (const char* dir : {"/door", "/wildcat", "/wildcat/Bull", "/WildCat", "/a", "/a/b"})
    mkdir((r + dir).c_str(), 0755);
  Put(r + "/wildcat/door.sys", "COM1:\r\n2400\r\n");
  Put(r + "/wildcat/DOOR.SYS", "COM0:\n");
  Put(r + "/wildcat/Bull/Bull1.SCR", "\x1B[0mentry\r\n\x1A");
  Put(r + "/door/sgpt.cfg", "2\rOwl\r\n\r\n");
  Put(r + "/door/SGPT.TXT", std::string(5000, 'x') + "\r\nshort\n");
  Put(r + "/a/b/c", "");
  mkfifo((r + "/door/fifo").c_str(), 0644);
  symlink("/dev/zero", (r + "/door/zero").c_str());
  symlink((r + "/wildcat/door.sys").c_str(), (r + "/door/link.sys").c_str());
  return tree;
}

const Tree& TheTree() {
  static const Tree tree = MakeTree();
  return tree;
}

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::vector<std::string> Components(std::string_view path, std::string_view separators) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (separators.find(c) != std::string_view::npos) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool IsFileCode(int code) {
  switch (code) {
    case error_code::kFileNotFound:
    case error_code::kBadFileName:
    case error_code::kPermissionDenied:
    case error_code::kPathFileAccess:
    case error_code::kPathNotFound:
      return true;
    default:
      return false;
  }
}

std::string Content(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Appends an entry where the path leads and checks it landed whole at the
// end of a file; then gives the tree back as it was.
void CheckAppend(HostDosFiles& files, std::string_view dosPath, const std::string& host) {
  struct stat st;
  const bool existed = lstat(host.c_str(), &st) == 0;
  const bool regular = existed && stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  const std::string before = regular ? Content(host) : "";
  const std::string entry = "\r\nentry\r\n";
  try {
    files.Append(dosPath, entry);
  } catch (const DosError& error) {
    Require(IsFileCode(error.code()), "a file code on appending");
    Require(error.path() == dosPath, "the error names the path");
    if (regular) Require(Content(host) == before, "a failed append changes nothing");
    return;
  }
  if (!existed) {
    Require(Content(host) == entry, "a new file holds the entry");
    unlink(host.c_str());
  } else if (regular) {
    Require(Content(host) == before + entry, "the entry is added at the end");
    Require(truncate(host.c_str(), static_cast<off_t>(before.size())) == 0, "put back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view dosPath(reinterpret_cast<const char*>(data), size);
  if (dosPath.find("..") != std::string_view::npos) return 0;
  const Tree& tree = TheTree();
  HostDosFiles files(tree.root, tree.current);

  std::string host;
  try {
    host = files.Resolve(dosPath);
  } catch (const DosError& error) {
    Require(IsFileCode(error.code()), "a file code");
    Require(error.path() == dosPath, "the error names the path");
    return 0;
  }
  const bool fromRoot = (dosPath.size() >= 2 && dosPath[1] == ':') ||
                        (!dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/'));
  const std::string& base = fromRoot ? tree.root : tree.current;
  Require(host.compare(0, base.size(), base) == 0 &&
              (host.size() == base.size() || host[base.size()] == '/'),
          "inside the drive or the current directory");
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  std::vector<std::string> wanted = Components(rest, "\\/");
  std::vector<std::string> got =
      Components(std::string_view(host).substr(base.size()), "/");
  Require(wanted.size() == got.size(), "one entry for each component");
  for (size_t i = 0; i < wanted.size(); ++i) {
    Require(SameFolded(wanted[i], got[i]), "each entry is its component in some case");
  }

  CheckAppend(files, dosPath, host);

  std::vector<std::string> lines;
  try {
    std::unique_ptr<LineReader> reader = files.OpenForReading(dosPath);
    while (!reader->AtEnd()) lines.push_back(reader->ReadLine());
  } catch (const DosError& error) {
    Require(IsFileCode(error.code()), "a file code on opening");
    Require(error.path() == dosPath, "the error names the path");
    return 0;
  }
  struct stat st;
  Require(stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode), "only files are read");
  std::ifstream in(host, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string content = bytes.str();
  LineScanner scanner(content);
  std::vector<std::string> scanned;
  while (!scanner.AtEnd()) scanned.push_back(scanner.Next());
  Require(lines == scanned, "the lines of the file's bytes");
  return 0;
}
