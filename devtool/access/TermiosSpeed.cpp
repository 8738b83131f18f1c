// termios2 lives in the kernel's headers, which clash with <termios.h>: this file includes only
// the kernel's.
#include "devtool/access/TermiosPort.h"

#include <cerrno>

#if __has_include(<asm/termbits.h>)
#include <asm/ioctls.h>
#include <asm/termbits.h>
#endif

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

int SetCustomSpeed(int fd, std::uint32_t speed) {
#if defined(TCGETS2) && defined(BOTHER)
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return -1;
  tio.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = speed;
  tio.c_ospeed = speed;
  return ioctl(fd, TCSETS2, &tio);
#else
  (void)fd;
  (void)speed;
  errno = ENOSYS;
  return -1;
#endif
}
