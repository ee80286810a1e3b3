/*
 * Makes a uniquely named scratch directory, resolves the helpers' relative paths inside it and
 * removes the tree at the end. Setup and file helpers throw on failure, while the destructor
 * passes an error code to its file system calls so that cleaning up does not throw.
 */
#include "testing/temp_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace sgpt {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "sgpt-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so `pattern` must be a writable string and holds
  // the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken away permissions; give them back so that the
  // whole tree can go.
  for (auto it = fs::recursive_directory_iterator(path_, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Done before the increment, which is what opens this directory to descend into it.
    if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, ec);
  }
  fs::permissions(path_, fs::perms::owner_all, ec);
  fs::remove_all(path_, ec);
}

std::string TempDir::PathOf(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempDir::MakeDir(std::string_view relative) const {
  fs::create_directories(PathOf(relative));
}

void TempDir::WriteFile(std::string_view relative, std::string_view bytes) const {
  fs::path file = PathOf(relative);
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream's buffer, so a write that fails only then is still seen by the
  // check below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string TempDir::ReadFile(std::string_view relative) const {
  std::string file = PathOf(relative);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file);
  return std::string(std::istreambuf_iterator<char>(in),
                     std::istreambuf_iterator<char>());
}

bool TempDir::Exists(std::string_view relative) const {
  std::error_code ec;
  // Looks at the link itself, so a symbolic link whose target is gone still exists.
  return fs::exists(fs::symlink_status(PathOf(relative), ec));
}

std::vector<std::string> TempDir::Names(std::string_view relative) const {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(PathOf(relative)))
    names.push_back(entry.path().filename().string());
  // Directory iteration has no set order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sgpt
