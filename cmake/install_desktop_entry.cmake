# Install step: writes P/share/applications/zelkor.desktop from the template, its
# Exec line naming P/bin/zelkor_win32 by its absolute path (quoted as desktop
# entries quote arguments when the path needs it). Run by cmake --install, which
# sets CMAKE_INSTALL_PREFIX to the --prefix given; ZELKOR_DESKTOP_TEMPLATE names
# the template.
get_filename_component(zelkor_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(zelkor_exec "${zelkor_prefix}/bin/zelkor_win32")
if(zelkor_exec MATCHES "\n")
  message(FATAL_ERROR "The install prefix holds a line break: ${zelkor_prefix}")
endif()
if(zelkor_exec MATCHES "[^A-Za-z0-9/._+-]")
  # Argument quoting: a backslash before \ " ` and $, the whole in double quotes;
  # then the value's own escapes double every backslash, and % is written %%.
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" zelkor_exec "${zelkor_exec}")
  string(REPLACE "\\" "\\\\" zelkor_exec "${zelkor_exec}")
  string(REPLACE "%" "%%" zelkor_exec "${zelkor_exec}")
  set(zelkor_exec "\"${zelkor_exec}\"")
endif()
file(READ "${ZELKOR_DESKTOP_TEMPLATE}" zelkor_entry)
string(REGEX MATCH "\nExec=[^\n]*" zelkor_exec_line "${zelkor_entry}")
string(REPLACE "${zelkor_exec_line}" "\nExec=${zelkor_exec} %f" zelkor_entry "${zelkor_entry}")
set(zelkor_target "$ENV{DESTDIR}${zelkor_prefix}/share/applications/zelkor.desktop")
message(STATUS "Installing: ${zelkor_target}")
file(WRITE "${zelkor_target}" "${zelkor_entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${zelkor_target}")
