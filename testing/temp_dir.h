#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sgpt {

// A scratch directory for one test, removed with everything in it when the
// object goes. Helpers take paths relative to it and fail by throwing, so a
// broken fixture stops the test instead of letting it check the wrong files.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory's absolute host path, without a trailing "/".
  const std::string& path() const { return path_; }
  // The host path of `relative` inside the directory.
  std::string PathOf(std::string_view relative) const;

  // Creates the directory `relative` and any missing parents.
  void MakeDir(std::string_view relative) const;
  // Writes `bytes` to the file `relative` (parents created), replacing it.
  void WriteFile(std::string_view relative, std::string_view bytes) const;
  // The whole content of the file `relative`.
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // The names in the directory `relative`, in byte order.
  std::vector<std::string> Names(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace sgpt
