# Checks that every source file under src/, the Windows resource script too, includes only
# what its layer may use:
#   cmake -DSOURCE_DIR=<checkout> -P cmake/check_layers.cmake
# A project header ("folder/name.h") must come from the file's own layer or one that its
# library links, directly or through another (the table below, the same as the
# target_link_libraries of src/*/CMakeLists.txt); wx headers only in window/ and app/; and the
# layers below the port, protocol/ and engine/, include no system interface. Each breach is
# named with its file and line, and the check fails.

cmake_minimum_required(VERSION 3.25)

# layer: the layers it may include from (its own, and everything it links, transitively)
set(p8_allowed_protocol protocol)
set(p8_allowed_port port protocol)
set(p8_allowed_platform platform)
set(p8_allowed_engine engine protocol)
set(p8_allowed_window window engine port platform protocol resources)
set(p8_allowed_cli cli engine port platform protocol)
set(p8_allowed_app app window engine port platform protocol)
set(p8_allowed_resources resources)
set(p8_layers protocol port platform engine window cli app)
set(p8_wx_layers window app)
# System interfaces: the serial port and the rest of the system are the port's and platform's.
set(p8_system_free_layers protocol engine)
set(p8_system_headers windows.h io.h shellapi.h unistd.h fcntl.h termios.h poll.h pty.h
    sys/ioctl.h sys/file.h sys/stat.h sys/types.h asm/termbits.h csignal signal.h)

set(p8_breaches "")
file(GLOB p8_folders RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
foreach(folder IN LISTS p8_folders)
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    continue()
  endif()
  if(NOT folder IN_LIST p8_layers AND NOT folder STREQUAL "resources")
    string(APPEND p8_breaches "src/${folder}/: a folder that is no layer (add it to cmake/check_layers.cmake)\n")
    continue()
  endif()
  file(GLOB_RECURSE p8_files ${SOURCE_DIR}/src/${folder}/*.h ${SOURCE_DIR}/src/${folder}/*.cpp
       ${SOURCE_DIR}/src/${folder}/*.rc)
  foreach(path IN LISTS p8_files)
    file(RELATIVE_PATH name ${SOURCE_DIR} ${path})
    file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*[<\"]wx/")
        if(NOT folder IN_LIST p8_wx_layers)
          string(APPEND p8_breaches "${name}: ${line} (wx only in ${p8_wx_layers})\n")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
        set(used ${CMAKE_MATCH_1})
        if(NOT used IN_LIST p8_allowed_${folder})
          string(APPEND p8_breaches "${name}: ${line} (${folder}/ may use: ${p8_allowed_${folder}})\n")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
        if(folder IN_LIST p8_system_free_layers AND CMAKE_MATCH_1 IN_LIST p8_system_headers)
          string(APPEND p8_breaches "${name}: ${line} (${folder}/ uses no system interface)\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

if(p8_breaches)
  message(FATAL_ERROR "Includes across the layers:\n${p8_breaches}")
endif()
message(STATUS "every include under src/ keeps to its layer")
