# The Debian package, `cpack -G DEB` in a build folder. Besides what the main
# CMakeLists.txt installs it carries what Debian asks of every package: the
# copyright file, the changelog and a manual page for every program, the
# latter two compressed with gzip -9n (no name, no time stamp, best
# compression). tests/package/lintian.sh checks the result.
#
# Manual pages: packaging/man/NAME.SECTION is installed when NAME is a program
# of this build, a target or a script in packaging/. A new program brings its
# page by adding that file; this file must be included after every program is
# defined.

set(NUMBO_PACKAGE_MAINTAINER "Numbo developers <numbo@numbo.example.org>"
    CACHE STRING "Maintainer of the Debian package: name <address>")

set(numbo_packaging_out ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${numbo_packaging_out}/man)
set(numbo_compressed)

# `source` compressed as `output`, rebuilt when the source changes.
function(numbo_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  set(numbo_compressed ${numbo_compressed} ${output} PARENT_SCOPE)
endfunction()

file(GLOB numbo_man_pages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/man/*.[1-9])
foreach(page ${numbo_man_pages})
  get_filename_component(page_file ${page} NAME)
  string(REGEX MATCH "^(.+)\\.([1-9])$" page_parts ${page_file})
  set(program ${CMAKE_MATCH_1})
  set(section ${CMAKE_MATCH_2})
  if(TARGET ${program} OR EXISTS ${CMAKE_SOURCE_DIR}/packaging/${program})
    numbo_gzip(${page} ${numbo_packaging_out}/man/${page_file}.gz)
    install(FILES ${numbo_packaging_out}/man/${page_file}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
  endif()
endforeach()

# A native package (its version has no Debian revision), so the changelog is
# changelog.gz. Its newest entry names the version being packaged.
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog numbo_changelog_top LIMIT_COUNT 1)
if(NOT numbo_changelog_top MATCHES "^numbo \\(${PROJECT_VERSION}\\) ")
  message(WARNING "packaging/changelog has no entry for version ${PROJECT_VERSION}: add one before packaging")
endif()
numbo_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${numbo_packaging_out}/changelog.gz)
install(FILES ${numbo_packaging_out}/changelog.gz ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/numbo)

add_custom_target(numbo_package_documents ALL DEPENDS ${numbo_compressed})

set(CPACK_PACKAGE_NAME numbo)
set(CPACK_PACKAGE_VENDOR "the Numbo developers")
set(CPACK_PACKAGE_CONTACT "${NUMBO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arithmetic drill for the classroom, with a teacher's profile editor")
set(CPACK_PACKAGE_DESCRIPTION
    "Numbo drills the four operations of arithmetic in the look and feel of an
early-1990s PC program, in a 640 x 480, 16-colour window.

numbo-drill is for the pupils: a pupil signs on by name, picks Addition,
Subtraction, Multiplication, Division or one of three mixes, and answers every
problem against a timer bar. A wrong answer brings up a picture of counted
dots and the same problem again; speaker sounds reward and censure, and every
drill ends with the problems done, the errors and the time.

numbo-setup is the teacher's full-screen editor of the pupils' profiles:
number ranges, number of problems, order, timer pace and sound for each
operation, and the colours of the drill's screens. numbo-report turns the log
of the drills into a web page with charts for the teacher.

The programs keep their files in a classroom folder, which can be shared by
every machine of a school. numbo-server serves both programs as web pages to
the browsers of a class and keeps one classroom folder for all of them, with
the teacher's pages behind a password.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY numbo)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The libraries the programs link come from dpkg-shlibdeps (package dpkg-dev);
# only what it cannot see is named here: the launcher opens the report with
# xdg-open and says why there is none with notify-send when it is there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/packaging/cpack_checks.cmake)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libnotify-bin")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
