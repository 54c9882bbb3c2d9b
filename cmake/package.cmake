# The Debian package of the reader, made with "cpack -G DEB" in a build directory. Build it with
# scripts/package.sh, which configures the build as Debian builds its own packages (hardening
# flags, the system's shared ncurses rather than a copy linked in). The package holds what
# "cmake --install" puts under the prefix /usr, with the manual page and the changelog compressed.

set(MANUAL_PACKAGE_MAINTAINER "manual maintainers <manual@example.org>"
    CACHE STRING "Maintainer of the Debian package, as: Name <address>")
set(MANUAL_PACKAGE_HOMEPAGE "" CACHE STRING "Home page named by the Debian package (none if empty)")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME manual)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${MANUAL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The long description, in lines of at most 80 characters as Debian wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "manual shows the text file MANUAL.TXT of the current directory on an 80 by 25\n"
  "colour text screen, in a framed window with scroll bars and a help line, in any\n"
  "terminal: xterm, tmux, the Linux console or over ssh. It searches the text\n"
  "without regard to case, and it prints the manual, or the order form\n"
  "ORDERFRM.TXT, with page numbers through the CUPS print spooler.\n"
  "\n"
  "A sample manual and order form come with the package in /usr/share/doc/manual.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(MANUAL_PACKAGE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MANUAL_PACKAGE_HOMEPAGE})
endif()
# Depends: the shared libraries the reader is linked with, as dpkg-shlibdeps finds them. Packed
# relocations need the C library's loader of 2.36 or later, which dpkg-shlibdeps does not see (it
# goes by symbols): that is said here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(MANUAL_LINKER_PACKS_RELOCATIONS AND NOT MANUAL_SANITIZE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.36)")
endif()
# The spooler library is loaded only when something is printed, so the reader runs without it:
# recommended, with the spooler itself suggested for a machine that prints through its own.
# ncurses-base (essential) has the descriptions of xterm, tmux, screen and the Linux console;
# ncurses-term has those of most other terminals (alacritty, konsole, putty, st and more), without
# which the reader does not start in them.
if(MANUAL_CUPS_INCLUDE_DIR)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2, ncurses-term")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
else()
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ncurses-term")
endif()

# Debian wants manual pages and changelogs compressed (gzip -9n) and programs without the
# compiler's notes; that is done in the package's staging directory, so that "cmake --install"
# leaves the files as they are.
set(CPACK_MANUAL_COMPRESS "${CMAKE_INSTALL_MANDIR}/man1/manual.1;${CMAKE_INSTALL_DOCDIR}/changelog")
set(CPACK_MANUAL_PROGRAMS "${CMAKE_INSTALL_BINDIR}/manual")
set(CPACK_MANUAL_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/prepare_package_files.cmake)

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git" "/build[^/]*/" "/\\\\.cache/")

include(CPack)
