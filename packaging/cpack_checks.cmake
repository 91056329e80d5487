# Read by cpack as it makes a package. Without dpkg-shlibdeps CPack would
# quietly make a Debian package without its library dependencies.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(NUMBO_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT NUMBO_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "The Debian package needs dpkg-shlibdeps to find its library dependencies: apt-get install dpkg-dev")
  endif()
endif()
