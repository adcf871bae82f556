/*
 * Maps a whole regular file for reading and unmaps it when the last shared owner lets go. Where
 * mmap is not available, Open always returns null.
 */
#include "engine/MappedFile.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define MS3D_CAN_MAP 1
#endif

namespace Engine {

std::shared_ptr<const MappedFile> MappedFile::Open(const std::filesystem::path& path) {
#ifdef MS3D_CAN_MAP
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info {};
  void* data = MAP_FAILED;
  // mmap refuses a length of zero, so an empty file, like a directory, ends as null.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    data = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);  // the mapping keeps the file
  if (data == MAP_FAILED) return nullptr;
  return std::shared_ptr<const MappedFile>(new MappedFile(data, static_cast<size_t>(info.st_size)));
#else
  (void)path;
  return nullptr;
#endif
}

MappedFile::~MappedFile() {
#ifdef MS3D_CAN_MAP
  ::munmap(data_, size_);
#endif
}

}  // namespace Engine
