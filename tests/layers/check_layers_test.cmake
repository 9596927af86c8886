# The layer check on small trees: a clean one must pass, and each breach below, added to the
# clean tree on its own, must fail the check with the offending file named.
#   cmake -DCHECK=<cmake/check_layers.cmake> [-DWORK_DIR=<scratch folder>] -P check_layers_test.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT CHECK)
  set(CHECK ${CMAKE_CURRENT_LIST_DIR}/../../cmake/check_layers.cmake)
endif()
if(NOT WORK_DIR)
  set(WORK_DIR ${CMAKE_CURRENT_BINARY_DIR}/layers-fixtures)
endif()

# name|path under src/|content. Every form a layer may use: an own-layer header without a
# folder, a lower layer's header, the standard library, the header-only libraries in cli/ (the
# JSON one in profile/ too), the system in port/, wx and the pictures in window/, wx's
# resources in app/, the stations' layer in window/ (the production window).
set(p8_clean
    "protocol_header|protocol/frames.h|#include <cstdint>\n#include <vector>"
    "own_layer|protocol/frames.cpp|#include \"frames.h\"\n#include <cstring>\n#include <stdint.h>"
    "lower_layer|engine/engine.h|#include \"protocol/frames.h\"\n#include <string>"
    "json|cli/json_line.h|#include <nlohmann/json.hpp>"
    "profile|profile/profile.cpp|#include <nlohmann/json.hpp>\n#include \"protocol/frames.h\"\n#include \"platform/replace_file.h\""
    "window_profile|window/main_frame_profile.cpp|#include \"profile/profile.h\"\n#include <wx/dnd.h>"
    "stations|stations/station.cpp|#include \"engine/engine.h\"\n#include \"port/serial_port.h\"\n#include <nlohmann/json.hpp>\n#include <thread>"
    "window_stations|window/production_frame.cpp|#include \"stations/station_run.h\"\n#include <wx/frame.h>"
    "cli_main|cli/main.cpp|#include \"stations/station.h\"\n#include \"engine/engine.h\"\n#include <CLI/CLI.hpp>\n#include <vector>"
    "system_in_port|port/serial_port_posix.cpp|#include <unistd.h>\n#include <sys/ioctl.h>\n#include \"protocol/frames.h\""
    "window|window/main_frame.h|#include <wx/frame.h>\n#include \"engine/engine.h\""
    "picture|window/pictures.cpp|#include \"resources/logo.xpm\"\n#include \"main_frame.h\""
    "logo|resources/logo.xpm|static const char* logo_xpm[] = {\"1 1 1 1\"};"
    "resource_script|app/program.rc|#include \"wx/msw/wx.rc\"")

# One breach each.
set(p8_breaches
    "angle_project_include|protocol/frames_io.cpp|#include <cli/production.h>"
    "relative_include|protocol/config_block.cpp|#include \"../engine/engine.h\""
    "relative_include_backslash|protocol/config_values.cpp|#include \"..\\engine\\engine.h\""
    "eventfd_in_engine|engine/engine.cpp|#include <vector>\n#include <sys/eventfd.h>"
    "pthread_in_protocol|protocol/traffic_log.cpp|#include <pthread.h>"
    "signal_in_engine|engine/engine_stop.cpp|#include <csignal>"
    "quoted_system_header|protocol/delay_modes.cpp|#include \"unistd.h\""
    "c_file_system_call|engine/crc.c|#include <fcntl.h>"
    "hpp_reaches_window|protocol/frames_view.hpp|#include \"window/main_frame.h\""
    "wx_quoted_in_engine|engine/pass_pacer.h|#include \"wx/string.h\""
    "json_outside_cli|engine/engine_config.cpp|#include <nlohmann/json.hpp>"
    "json_in_window|window/main_frame_log.cpp|#include <nlohmann/json.hpp>"
    "arguments_in_profile|profile/profile_args.cpp|#include <CLI/CLI.hpp>"
    "engine_in_profile|profile/profile_run.cpp|#include \"engine/engine.h\""
    "system_in_profile|profile/profile_file.cpp|#include <fcntl.h>"
    "macro_include|engine/engine_firmware.cpp|#define P8_HEADER <pthread.h>\n#include P8_HEADER"
    "stations_in_engine|engine/engine_run.cpp|#include \"stations/station.h\""
    "stations_in_port|port/port_slots.cpp|#include \"stations/setup.h\""
    "window_in_stations|stations/station_view.cpp|#include \"window/main_frame.h\""
    "cli_in_window|window/production_view.cpp|#include \"cli/production.h\""
    "system_in_stations|stations/station_wait.cpp|#include <unistd.h>"
    "arguments_in_stations|stations/setup_args.cpp|#include <CLI/CLI.hpp>"
    "no_layer_folder|tools/helper.cpp|#include <vector>")

function(p8_write_tree root)
  foreach(entry IN LISTS ARGN)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 1 path)
    list(GET parts 2 content)
    file(WRITE ${root}/src/${path} "${content}\n")
  endforeach()
endfunction()

function(p8_run_check root)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(result ${result} PARENT_SCOPE)
  set(output "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(p8_failures "")

p8_write_tree(${WORK_DIR}/clean ${p8_clean})
p8_run_check(${WORK_DIR}/clean)
if(NOT result EQUAL 0)
  string(APPEND p8_failures "clean: the check failed on a tree that keeps to its layers:\n${output}\n")
endif()

foreach(entry IN LISTS p8_breaches)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  set(root ${WORK_DIR}/${name})
  p8_write_tree(${root} ${p8_clean} "${entry}")
  p8_run_check(${root})
  string(FIND "${output}" "src/${path}:" named)
  if(result EQUAL 0)
    string(APPEND p8_failures "${name}: the check passed src/${path}\n")
  elseif(named EQUAL -1)
    string(APPEND p8_failures "${name}: the check failed without naming src/${path}:\n${output}\n")
  endif()
endforeach()

if(p8_failures)
  message(FATAL_ERROR "The layer check missed:\n${p8_failures}")
endif()
message(STATUS "the layer check passes the clean tree and fails every breach")
